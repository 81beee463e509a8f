/*
 * Fans log messages out to up to four callbacks kept in a fixed table shared by all callers.
 * Adding a sink that is already present succeeds without taking a second slot, and adding one to a
 * full table fails. Each message is formatted once into a 1024-byte buffer, cut short if longer,
 * and assertion reports go out at level 5.
 */
#include "support/api/win32/rkm_log.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kMaxSinks = 4;
rkm_log_sink sinks[kMaxSinks] = {};

bool anySink() {
    for (rkm_log_sink sink : sinks)
        if (sink) return true;
    return false;
}

}  // namespace

bool rkm_log_add_sink(rkm_log_sink sink) {
    if (!sink) return false;
    for (rkm_log_sink installed : sinks)
        if (installed == sink) return true;
    for (rkm_log_sink& slot : sinks) {
        if (!slot) {
            slot = sink;
            return true;
        }
    }
    return false;
}

void rkm_log_remove_sink(rkm_log_sink sink) {
    for (rkm_log_sink& slot : sinks)
        if (slot == sink) slot = nullptr;
}

void rkm_log(int level, const char* function, const char* source, int line, const char* format, ...) {
    // Formatting costs something; skip it when nobody listens.
    if (!anySink() || !format) return;
    char message[1024];
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // On a formatting error the sinks still receive an empty message.
    if (written < 0) message[0] = '\0';
    for (rkm_log_sink sink : sinks)
        if (sink) sink(level, function, source, line, message);
}

void rkm_report_assertion(const char* function, const char* source, int line, const char* expression) {
    rkm_log(5, function, source, line, "{%s:%d} assertion failed for '%s'", source, line, expression);
}
