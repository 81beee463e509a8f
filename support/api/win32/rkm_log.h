// The rkm library's leveled log.
//
// rkm_log formats one record and hands it to every installed sink; with no sink
// installed (the installer's case) a call has no effect at all. Sinks are
// installed and removed while no other thread logs (at start-up, in tests):
// the sink table has no lock.
#pragma once

// One formatted record: level, reporting function, source tag, line, text.
typedef void (*rkm_log_sink)(int level, const char* function, const char* source, int line, const char* message);

// Adds a sink (at most 4; a sink already installed is not added twice).
// Returns false when the table is full or `sink` is null.
bool rkm_log_add_sink(rkm_log_sink sink);

// Removes a sink; unknown sinks are ignored.
void rkm_log_remove_sink(rkm_log_sink sink);

// printf-style. The message is cut at 1023 bytes.
void rkm_log(int level, const char* function, const char* source, int line, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 5, 6)))
#endif
    ;

// The library's assertion report: a level-5 record reading
// "{<source>:<line>} assertion failed for '<expression>'". It only reports;
// the caller carries on.
void rkm_report_assertion(const char* function, const char* source, int line, const char* expression);
