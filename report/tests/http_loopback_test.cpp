// HTTP client and install report against the loopback server that
// loopback_http_test.py starts. It passes the server's port in
// LUMORA_TEST_HTTP_PORT and a port nobody listens on in LUMORA_TEST_REFUSED_PORT;
// after this program ends it checks what the server received.
#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "report/http_request.h"
#include "report/install_report_request.h"

// Every heap block of this program goes through these, so a test can see
// whether the request thread released the record and its body.
namespace {
std::atomic<long> liveBlocks{0};
}
void* operator new(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    ++liveBlocks;
    return p;
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    void* p = std::malloc(size ? size : 1);
    if (p) ++liveBlocks;
    return p;
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    if (!p) return;
    --liveBlocks;
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, size_t) noexcept {
    operator delete(p);
}

namespace lumora {
namespace {

constexpr UINT kDoneMessage = WM_APP + 31;

std::wstring portFrom(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? std::wstring(value, value + std::strlen(value)) : std::wstring();
}
std::wstring serverUrl(const wchar_t* path) {
    return L"http://127.0.0.1:" + portFrom("LUMORA_TEST_HTTP_PORT") + path;
}

// WinINet entry points that forward to the real ones and record what they got.
struct Observed {
    int opens = 0, urlOpens = 0, reads = 0;
    std::wstring agent;
    DWORD accessType = 0, openFlags = ~0u, urlFlags = 0, headersLength = ~0u;
    bool proxyNull = false, bypassNull = false, headersNull = false;
    DWORD_PTR context = ~DWORD_PTR(0);
    bool lengthAnswered = false;
    DWORD contentLength = 0;
    std::vector<HINTERNET> opened, closed;
} observed;

HINTERNET WINAPI openObserved(LPCWSTR agent, DWORD access, LPCWSTR proxy, LPCWSTR bypass, DWORD flags) {
    ++observed.opens;
    observed.agent = agent ? agent : L"";
    observed.accessType = access;
    observed.proxyNull = proxy == nullptr;
    observed.bypassNull = bypass == nullptr;
    observed.openFlags = flags;
    HINTERNET h = ::InternetOpenW(agent, access, proxy, bypass, flags);
    if (h) observed.opened.push_back(h);
    return h;
}
HINTERNET WINAPI openUrlObserved(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD length, DWORD flags,
                                 DWORD_PTR context) {
    ++observed.urlOpens;
    observed.headersNull = headers == nullptr;
    observed.headersLength = length;
    observed.urlFlags = flags;
    observed.context = context;
    HINTERNET h = ::InternetOpenUrlW(internet, url, headers, length, flags, context);
    if (h) observed.opened.push_back(h);
    return h;
}
BOOL WINAPI queryObserved(HINTERNET h, DWORD info, LPVOID buffer, LPDWORD size, LPDWORD index) {
    BOOL ok = ::HttpQueryInfoW(h, info, buffer, size, index);
    if (ok && info == (HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER)) {
        observed.lengthAnswered = true;
        observed.contentLength = *static_cast<DWORD*>(buffer);
    }
    return ok;
}
BOOL WINAPI readObserved(HINTERNET h, LPVOID buffer, DWORD size, LPDWORD read) {
    ++observed.reads;
    return ::InternetReadFile(h, buffer, size, read);
}
BOOL WINAPI closeObserved(HINTERNET h) {
    observed.closed.push_back(h);
    return ::InternetCloseHandle(h);
}

WinInetCalls observedCalls() {
    WinInetCalls calls;
    calls.internetOpenW = openObserved;
    calls.internetOpenUrlW = openUrlObserved;
    calls.httpQueryInfoW = queryObserved;
    calls.internetReadFile = readObserved;
    calls.internetCloseHandle = closeObserved;
    return calls;
}

struct Start {
    HttpRequestRecord* record;
    WinInetCalls calls;
};
DWORD WINAPI observedThread(void* param) {
    Start* start = static_cast<Start*>(param);
    runHttpRequest(start->record, &start->calls);
    return 0;
}

// Runs a request on a thread of its own with a window named, as a window of
// the installer would, and takes the record from the completion message.
class HttpLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(portFrom("LUMORA_TEST_HTTP_PORT").empty()) << "run through loopback_http_test.py";
        window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        observed = Observed();
    }
    void TearDown() override { ::DestroyWindow(window_); }

    std::unique_ptr<HttpRequestRecord> newRecord(const std::wstring& url) {
        auto record = std::make_unique<HttpRequestRecord>();
        record->url = url;
        record->notifyWindow = window_;
        record->notifyMessage = kDoneMessage;
        record->statusCode = 12345;  // the thread sets 404 before fetching
        return record;
    }

    // Through the real thread procedure (wininet.dll loaded from System32).
    std::unique_ptr<HttpRequestRecord> fetch(const std::wstring& url) {
        HANDLE thread = ::CreateThread(nullptr, 0, httpRequestThread, newRecord(url).release(), 0, nullptr);
        ::CloseHandle(thread);
        return awaitCompletion();
    }
    // Through the observing entry points.
    std::unique_ptr<HttpRequestRecord> fetchObserved(const std::wstring& url) {
        Start start{newRecord(url).release(), observedCalls()};
        HANDLE thread = ::CreateThread(nullptr, 0, observedThread, &start, 0, nullptr);
        auto record = awaitCompletion();
        ::WaitForSingleObject(thread, 30000);
        ::CloseHandle(thread);
        return record;
    }

    std::unique_ptr<HttpRequestRecord> awaitCompletion() {
        DWORD deadline = ::GetTickCount() + 30000;
        while (static_cast<LONG>(deadline - ::GetTickCount()) > 0) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == window_ && msg.message == kDoneMessage) {
                    EXPECT_EQ(msg.lParam, 0);
                    return std::unique_ptr<HttpRequestRecord>(reinterpret_cast<HttpRequestRecord*>(msg.wParam));
                }
            }
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
        ADD_FAILURE() << "no completion message";
        return nullptr;
    }

    static std::string bodyOf(const HttpRequestRecord& record) {
        return record.body ? std::string(reinterpret_cast<const char*>(record.body.get()), record.bodyLength) : "";
    }

    HWND window_ = nullptr;
};

// The server writes 5 pieces ("a" x 1000, "b" x 2000, ... "e" x 5000) with a
// pause and a flush after each.
std::string piecesBody() {
    std::string body;
    for (int i = 0; i < 5; ++i) body += std::string(1000 * (i + 1), static_cast<char>('a' + i));
    return body;
}

TEST_F(HttpLoopbackTest, BodyInSeveralPiecesIsStoredInOrder) {
    auto record = fetchObserved(serverUrl(L"/pieces"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->statusCode, 200u);
    EXPECT_EQ(record->bodyLength, piecesBody().size());
    EXPECT_EQ(bodyOf(*record), piecesBody());
    EXPECT_EQ(record->auxText, L"");
    EXPECT_EQ(record->auxValue1, 0);

    // The calls as made: agent, access, flags, no headers, context 0; the
    // request handle closed before the internet handle.
    EXPECT_EQ(observed.opens, 1);
    EXPECT_EQ(observed.urlOpens, 1);
    EXPECT_EQ(observed.agent, L"nqchat");
    EXPECT_EQ(observed.accessType, static_cast<DWORD>(INTERNET_OPEN_TYPE_PRECONFIG));
    EXPECT_TRUE(observed.proxyNull && observed.bypassNull);
    EXPECT_EQ(observed.openFlags, 0u);
    EXPECT_EQ(observed.urlFlags, static_cast<DWORD>(INTERNET_FLAG_NO_UI));
    EXPECT_TRUE(observed.headersNull);
    EXPECT_EQ(observed.headersLength, 0u);
    EXPECT_EQ(observed.context, 0u);
    ASSERT_EQ(observed.opened.size(), 2u);
    EXPECT_EQ(observed.closed, (std::vector<HINTERNET>{observed.opened[1], observed.opened[0]}));
}

TEST_F(HttpLoopbackTest, StatusAndBodyByAnswer) {
    struct Case {
        const wchar_t* path;
        unsigned status;
        const char* body;
    } const cases[] = {
        {L"/ok", 200, "hello"},        {L"/empty", 200, ""},  // 200 of 0 bytes: no body, length 0
        {L"/no-length", 200, ""},                             // 200 without Content-Length: no body read
        {L"/redirect", 302, ""},                              // other statuses keep the status and no body
        {L"/missing", 404, ""},        {L"/error", 500, ""},
        {L"/short", 200, "cut short"},  // 100 bytes announced, 9 sent: the body is what arrived
        {L"/short-empty", 200, ""},     // 100 announced, none sent: no body, length 0
    };
    for (const Case& c : cases) {
        auto record = fetch(serverUrl(c.path));
        ASSERT_TRUE(record);
        std::string path(c.path, c.path + wcslen(c.path));
        EXPECT_EQ(record->statusCode, c.status) << path;
        EXPECT_EQ(bodyOf(*record), c.body) << path;
        EXPECT_EQ(record->bodyLength, std::strlen(c.body)) << path;
        if (!*c.body) {
            EXPECT_EQ(record->body, nullptr) << path;
        }
    }
}

TEST_F(HttpLoopbackTest, UnallocatableContentLengthKeepsTheStatusWithoutBody) {
    // The server announces 4000000000 bytes and sends a few.
    auto record = fetchObserved(serverUrl(L"/huge"));
    ASSERT_TRUE(record);
    EXPECT_TRUE(observed.lengthAnswered);
    EXPECT_EQ(observed.contentLength, 4000000000u);
    EXPECT_EQ(observed.reads, 0);
    EXPECT_EQ(record->statusCode, 200u);
    EXPECT_EQ(record->body, nullptr);
    EXPECT_EQ(record->bodyLength, 0u);
}

TEST_F(HttpLoopbackTest, RefusedConnectionKeeps404) {
    auto record = fetchObserved(L"http://127.0.0.1:" + portFrom("LUMORA_TEST_REFUSED_PORT") + L"/x");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->statusCode, 404u);
    EXPECT_EQ(record->body, nullptr);
    EXPECT_EQ(observed.opens, 1);
    EXPECT_EQ(observed.closed.size(), 1u);  // the internet handle only
}

TEST_F(HttpLoopbackTest, EmptyUrlCompletesAtOnceWithoutOpeningAHandle) {
    auto record = fetchObserved(L"");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->statusCode, 12345u);  // left as it was made
    EXPECT_EQ(observed.opens, 0);
    EXPECT_EQ(observed.urlOpens, 0);
    EXPECT_TRUE(observed.closed.empty());

    // The real thread procedure completes it too (without loading WinINet).
    record = fetch(L"");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->statusCode, 12345u);
}

TEST_F(HttpLoopbackTest, WithoutAWindowTheThreadReleasesRecordAndBody) {
    for (const wchar_t* url : {L"/pieces", L""}) {
        long before = liveBlocks;
        auto record = newRecord(url[0] ? serverUrl(url) : L"");
        record->notifyWindow = nullptr;
        HANDLE thread = ::CreateThread(nullptr, 0, httpRequestThread, record.release(), 0, nullptr);
        ASSERT_EQ(::WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
        ::CloseHandle(thread);
        EXPECT_EQ(liveBlocks, before) << "record or body left behind";
        MSG msg;
        EXPECT_FALSE(::PeekMessageW(&msg, nullptr, kDoneMessage, kDoneMessage, PM_REMOVE)) << "posted without a window";
    }
}

// startHttpRequest counts its threads until they finish (the installer's
// update waits on that count, bounded, before it ends the process).
TEST_F(HttpLoopbackTest, InFlightCountCoversTheRequestThread) {
    const int before = httpRequestsInFlight();
    auto record = newRecord(serverUrl(L"/pieces"));  // answers in pieces over about a second
    record->notifyWindow = nullptr;
    ASSERT_TRUE(startHttpRequest(std::move(record)));
    EXPECT_EQ(httpRequestsInFlight(), before + 1);
    for (int i = 0; i < 300 && httpRequestsInFlight() != before; ++i) ::Sleep(100);
    EXPECT_EQ(httpRequestsInFlight(), before);
}

// The install report through the code path sendInstallReport uses (detached
// thread, no window), with the loopback base URL. The script checks the
// request the server got; here we wait until it has arrived.
TEST_F(HttpLoopbackTest, InstallReportArrives) {
    std::string base = "http://127.0.0.1:" + std::string(std::getenv("LUMORA_TEST_HTTP_PORT")) + "/";
    sendInstallReportTo(base, "_");
    std::string count;
    for (int i = 0; i < 100 && count != "1"; ++i) {
        auto record = fetch(serverUrl(L"/report-count"));
        ASSERT_TRUE(record);
        count = bodyOf(*record);
        if (count != "1") ::Sleep(100);
    }
    EXPECT_EQ(count, "1");
}

}  // namespace
}  // namespace lumora
