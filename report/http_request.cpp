#include "report/http_request.h"

#include <atomic>
#include <cstring>
#include <new>

#include "support/system_library.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

std::atomic<int> requestsInFlight{0};

// httpRequestThread, counted while it runs.
DWORD WINAPI countedHttpRequestThread(void* param) {
    httpRequestThread(param);
    --requestsInFlight;
    return 0;
}

// Owns one WinINet handle; closes it with the entry point it came with.
class InternetHandle {
public:
    InternetHandle(HINTERNET handle, BOOL(WINAPI* close)(HINTERNET)) : handle_(handle), close_(close) {}
    ~InternetHandle() { reset(); }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void reset() {
        if (handle_) close_(handle_);
        handle_ = nullptr;
    }

private:
    HINTERNET handle_;
    BOOL(WINAPI* close_)(HINTERNET);
};

// Reads up to `record.bodyLength` bytes. When the connection ends early the
// body is what arrived: bodyLength becomes the number of bytes read and the
// buffer is cut to it (none when nothing arrived).
void readBody(HttpRequestRecord& record, HINTERNET request, const WinInetCalls& calls) {
    // A length the process cannot allocate (say 4 GB) leaves no body and a
    // zero length rather than ending the thread.
    record.body.reset(new (std::nothrow) unsigned char[record.bodyLength]);
    if (!record.body) {
        record.bodyLength = 0;
        return;
    }
    DWORD received = 0;
    while (received < record.bodyLength) {
        DWORD delivered = 0;
        const DWORD missing = record.bodyLength - received;
        if (!calls.internetReadFile(request, record.body.get() + received, missing, &delivered) || delivered == 0)
            break;
        received += delivered < missing ? delivered : missing;
    }
    if (received == record.bodyLength) return;
    std::unique_ptr<unsigned char[]> arrived;
    if (received > 0) {
        arrived.reset(new (std::nothrow) unsigned char[received]);
        if (arrived) std::memcpy(arrived.get(), record.body.get(), received);
    }
    record.body = std::move(arrived);
    record.bodyLength = record.body ? received : 0;
}

void fetch(HttpRequestRecord& record, const WinInetCalls& calls) {
    record.statusCode = 404;
    InternetHandle internet(calls.internetOpenW(L"nqchat", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0),
                            calls.internetCloseHandle);
    if (!internet) return;
    InternetHandle request(
        calls.internetOpenUrlW(internet.get(), record.url.c_str(), nullptr, 0, INTERNET_FLAG_NO_UI, 0),
        calls.internetCloseHandle);
    if (!request) return;

    DWORD status = 0;
    DWORD size = sizeof status;
    if (calls.httpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        record.statusCode = status;
    if (record.statusCode == 200) {
        DWORD length = 0;
        size = sizeof length;
        if (calls.httpQueryInfoW(request.get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size,
                                 nullptr)) {
            record.bodyLength = length;
            if (length > 0) readBody(record, request.get(), calls);
        } else {
            ::GetLastError();  // no usable Content-Length: no body
        }
    }
    // Locals end in reverse order: the request handle closes before the internet handle.
}

}  // namespace

void runHttpRequest(HttpRequestRecord* record, const WinInetCalls* calls) {
    if (!record) return;
    if (!record->url.empty()) {
        if (calls && calls->complete())
            fetch(*record, *calls);
        else
            record->statusCode = 404;
    }
    if (record->notifyWindow &&
        ::PostMessageW(record->notifyWindow, record->notifyMessage, reinterpret_cast<WPARAM>(record), 0))
        return;  // the window owns the record now
    // Nobody will read the record: release it and its body here.
    delete record;
}

DWORD WINAPI httpRequestThread(void* param) {
    auto* record = static_cast<HttpRequestRecord*>(param);
    if (!record) return 0;
    if (record->url.empty()) {
        // Nothing to fetch: complete without loading WinINet or opening a handle.
        runHttpRequest(record, nullptr);
        return 0;
    }
    static const SystemLibrary wininet(L"wininet.dll");
    WinInetCalls calls;
    calls.internetOpenW = wininet.proc<decltype(calls.internetOpenW)>("InternetOpenW");
    calls.internetOpenUrlW = wininet.proc<decltype(calls.internetOpenUrlW)>("InternetOpenUrlW");
    calls.httpQueryInfoW = wininet.proc<decltype(calls.httpQueryInfoW)>("HttpQueryInfoW");
    calls.internetReadFile = wininet.proc<decltype(calls.internetReadFile)>("InternetReadFile");
    calls.internetCloseHandle = wininet.proc<decltype(calls.internetCloseHandle)>("InternetCloseHandle");
    runHttpRequest(record, &calls);
    return 0;
}

bool startHttpRequest(std::unique_ptr<HttpRequestRecord> record) {
    if (!record) return false;
    ++requestsInFlight;
    UniqueHandle thread(::CreateThread(nullptr, 0, countedHttpRequestThread, record.get(), 0, nullptr));
    if (!thread) {
        --requestsInFlight;
        return false;  // the record is deleted on the way out
    }
    record.release();  // the thread owns it now; its handle closes here
    return true;
}

int httpRequestsInFlight() {
    return requestsInFlight.load();
}

}  // namespace lumora
