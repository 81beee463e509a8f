// WinINet, IP Helper and crypt32 are loaded at run time and then stay loaded
// for the process (support/system_library.h). Only WinINet's case shows under
// Wine: once used, Wine's own DLLs keep iphlpapi and crypt32 loaded whether or
// not our code frees them. CTest runs each test in a process of its own, so
// the library is not loaded before the operation runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "report/http_request.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

TEST(RuntimeLibrariesTest, WininetStaysLoadedAfterARequest) {
    if (::GetModuleHandleW(L"wininet.dll")) GTEST_SKIP() << "already loaded in this process; run this test on its own";
    auto record = std::make_unique<HttpRequestRecord>();
    record->url = L"http://127.0.0.1:1/nothing-listens-here";
    // A thread of its own, as the report runs it; it deletes the record.
    UniqueHandle thread(::CreateThread(nullptr, 0, httpRequestThread, record.release(), 0, nullptr));
    ASSERT_TRUE(thread);
    ASSERT_EQ(::WaitForSingleObject(thread.get(), 60000), WAIT_OBJECT_0);
    EXPECT_NE(::GetModuleHandleW(L"wininet.dll"), nullptr);
}

}  // namespace
}  // namespace lumora
