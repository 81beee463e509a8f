// A minimal asynchronous HTTP GET over WinINet.
//
// The caller makes an HttpRequestRecord on the heap, fills `url` (and
// optionally `notifyWindow`/`notifyMessage`) and starts httpRequestThread on it
// as a thread of its own (startHttpRequest does exactly that). The thread
// fetches the URL, stores the status and, for a 200 answer with a
// Content-Length, the body. Then:
//   - with a `notifyWindow`: posts `notifyMessage` to it, WPARAM = the record,
//     LPARAM = 0; from then on the record (and its body) belong to that window,
//     which deletes it;
//   - without one (or when the window is gone and the post fails): the thread
//     deletes the record itself.
// Either way the starter must not touch the record after the thread starts.
//
// wininet.dll is loaded from System32 at run time, never imported, and stays
// loaded for the rest of the process once the first request has run.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <memory>
#include <string>

namespace lumora {

struct HttpRequestRecord {
    std::wstring url;                       // absolute URL; empty: nothing is fetched
    HWND notifyWindow = nullptr;            // receives the completion message; null: none
    unsigned notifyMessage = 0;             // message number posted on completion
    unsigned statusCode = 404;              // HTTP status; 404 also means "no answer"
    std::unique_ptr<unsigned char[]> body;  // exactly bodyLength bytes, or null
    unsigned bodyLength = 0;                // bytes received: the Content-Length, or fewer when
                                            // the connection ended early; 0 when there is no body
    std::wstring auxText;                   // not used by the transfer
    int auxValue1 = 0;                      // not used by the transfer
    int auxValue2 = 0;                      // not used by the transfer
};

// Thread procedure; `param` is an HttpRequestRecord* (null: returns at once).
// Always returns 0.
DWORD WINAPI httpRequestThread(void* param);

// Starts httpRequestThread on `record` (default security and stack, running
// at once) and closes the thread handle without waiting. Returns false, and
// deletes the record, when no thread could be started.
bool startHttpRequest(std::unique_ptr<HttpRequestRecord> record);

// Number of threads started by startHttpRequest that have not finished yet.
// The installer polls it so that an update closing itself gives an in-flight
// report a few seconds before the process ends.
int httpRequestsInFlight();

// The WinINet entry points the transfer uses. httpRequestThread fills them
// from wininet.dll; tests pass their own to observe or replace the calls.
struct WinInetCalls {
    HINTERNET(WINAPI* internetOpenW)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD) = nullptr;
    HINTERNET(WINAPI* internetOpenUrlW)(HINTERNET, LPCWSTR, LPCWSTR, DWORD, DWORD, DWORD_PTR) = nullptr;
    BOOL(WINAPI* httpQueryInfoW)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD) = nullptr;
    BOOL(WINAPI* internetReadFile)(HINTERNET, LPVOID, DWORD, LPDWORD) = nullptr;
    BOOL(WINAPI* internetCloseHandle)(HINTERNET) = nullptr;
    bool complete() const {
        return internetOpenW && internetOpenUrlW && httpQueryInfoW && internetReadFile && internetCloseHandle;
    }
};

// The body of httpRequestThread with the given entry points (null or
// incomplete `calls`: treated as an internet handle that cannot be opened).
// Completes and hands over or deletes the record as described above.
void runHttpRequest(HttpRequestRecord* record, const WinInetCalls* calls);

}  // namespace lumora
