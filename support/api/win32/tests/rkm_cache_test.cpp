// rkm_read_withcache against the real registry and DPAPI of the test prefix.
#include "support/api/win32/rkm_winapi.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

#include "support/api/win32/rkm_base64.h"
#include "support/api/win32/rkm_log.h"

namespace {

// One registry value as the test sees it; present is false when the cache key or the value is
// missing, and type and text then keep their defaults.
struct StoredValue {
    bool present = false;
    DWORD type = 0;
    std::wstring text;
};

StoredValue readValue(const std::wstring& name) {
    StoredValue result;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, rkm_cache_key, 0, KEY_READ, &key) != ERROR_SUCCESS) return result;
    wchar_t buffer[4096] = {};
    // One unit less than the buffer is offered, so the zero-filled last unit ends the text even
    // when the stored data has no terminator of its own.
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &result.type, reinterpret_cast<BYTE*>(buffer), &bytes) ==
        ERROR_SUCCESS) {
        result.present = true;
        result.text = buffer;
    }
    ::RegCloseKey(key);
    return result;
}

// Writes text under any registry type, terminator counted in the size, so tests can plant values
// the code under test must reject, such as a REG_BINARY holding base64.
void writeValue(const std::wstring& name, DWORD type, const std::wstring& text) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, rkm_cache_key, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

void deleteValue(const std::wstring& name) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, rkm_cache_key, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    ::RegDeleteValueW(key, name.c_str());
    ::RegCloseKey(key);
}

// Unprotects a stored text independently of the code under test.
bool unprotectStored(const std::wstring& text, std::string& value, std::wstring& description) {
    // Base64 is ASCII, so converting each unit to a char gives the same characters.
    std::string narrow(text.begin(), text.end());
    std::vector<unsigned char> bytes(2048);
    int count = rkm_base64_decode(narrow.data(), static_cast<int>(narrow.size()), bytes.data(), bytes.size());
    if (count <= 0) return false;
    DATA_BLOB in{static_cast<DWORD>(count), bytes.data()};
    DATA_BLOB out{};
    LPWSTR describedAs = nullptr;
    // Flags 0 and a requested description: the description given at protection comes back here,
    // which lets the first test check that the caller's text reached DPAPI.
    if (!::CryptUnprotectData(&in, &describedAs, nullptr, nullptr, nullptr, 0, &out)) return false;
    value.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    description = describedAs ? describedAs : L"";
    ::LocalFree(out.pbData);
    ::LocalFree(describedAs);
    return true;
}

// Produces text in the cache's own stored format, for planting values that decode but hold chosen
// bytes.
std::wstring base64Of(const std::string& bytes) {
    std::string text(rkm_base64_encoded_length(bytes.size()), '\0');
    rkm_base64_encode(text.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      static_cast<int>(bytes.size()));
    return std::wstring(text.begin(), text.end());
}

class RkmCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string testName = info->name();
        // The process id and test name keep the value apart from other tests and runs under the
        // same user key; deleting first drops anything a crashed earlier run left behind.
        name_ = L"rkm_test_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
                std::wstring(testName.begin(), testName.end());
        deleteValue(name_);
    }
    void TearDown() override { deleteValue(name_); }

    // A producer that counts its calls and gives `value`.
    rkm_producer producer(std::string value) {
        // Captures the value by copy and the fixture by pointer; calls_ staying unchanged after a
        // read is how the tests tell a cache hit from a fresh production.
        return [this, value] {
            ++calls_;
            return value;
        };
    }
    std::string read(const std::string& produced) {
        return rkm_read_withcache(name_.c_str(), L"desc", producer(produced));
    }

    std::wstring name_;
    int calls_ = 0;
};

TEST_F(RkmCacheTest, FirstCallProducesAndStoresSecondReadsBack) {
    // A zero byte and high bytes check that the value passes through protection and base64 without
    // being cut or changed.
    const std::string value("\x00\x11\x22\x33\xFE\xFF", 6);
    EXPECT_EQ(read(value), value);
    EXPECT_EQ(calls_, 1);

    StoredValue stored = readValue(name_);
    ASSERT_TRUE(stored.present);
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    std::string unprotected;
    std::wstring description;
    ASSERT_TRUE(unprotectStored(stored.text, unprotected, description)) << "stored text is not protected base64";
    EXPECT_EQ(unprotected, value);
    EXPECT_EQ(description, L"desc");

    // The second call returns the stored value; its producer would give another one.
    EXPECT_EQ(read("other"), value);
    EXPECT_EQ(calls_, 1);
}

TEST_F(RkmCacheTest, UnreadableStoredValuesAreProducedAndStoredAgain) {
    struct Case {
        const char* what;
        DWORD type;
        std::wstring text;
    };
    const Case cases[] = {
        {"ends mid-group without padding", REG_SZ, L"QUJDREVGRw"},
        {"empty text (failed protection)", REG_SZ, L""},
        // Valid base64, but bytes that no user of this machine protected.
        {"protected elsewhere", REG_SZ,
         base64Of(std::string("\x01\x00\x00\x00\xD0\x8C\x9D\xDF") + std::string(60, 'z'))},
        {"not a string", REG_BINARY, L"QUJD"},
    };
    // Each case starts from its planted value with calls_ reset and ends by deleting what was
    // stored, so no case sees another's value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeValue(name_, c.type, c.text);
        calls_ = 0;
        EXPECT_EQ(read("fresh"), "fresh");
        EXPECT_EQ(calls_, 1);
        // Stored again, so the next call reads it back.
        EXPECT_EQ(read("unused"), "fresh");
        EXPECT_EQ(calls_, 1);
        deleteValue(name_);
    }
}

TEST_F(RkmCacheTest, StoredValueTooLongForTheReadBufferIsProducedAgain) {
    // 3000 units plus the terminator exceed the library's 1024-unit read buffer, so its registry
    // query fails and the value counts as absent.
    writeValue(name_, REG_SZ, std::wstring(3000, L'A'));
    EXPECT_EQ(read("fresh"), "fresh");
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(read("unused"), "fresh");
    EXPECT_EQ(calls_, 1);
}

TEST_F(RkmCacheTest, EmptyProducedValueTouchesNothing) {
    EXPECT_EQ(read(""), "");
    EXPECT_EQ(calls_, 1);
    EXPECT_FALSE(readValue(name_).present);

    // An unreadable value already there is left as it is.
    writeValue(name_, REG_SZ, L"QUJDREVGRw");
    // The producer runs and gives nothing, so the library returns before storing and the planted
    // text survives.
    EXPECT_EQ(read(""), "");
    EXPECT_EQ(readValue(name_).text, L"QUJDREVGRw");
}

TEST_F(RkmCacheTest, CachedValueRejectedByTheCallerIsReplaced) {
    // The first call stores a 20-byte value; shortOnly rejects it because 20 > 12, so the second
    // call produces "short", which replaces it and passes the check on the third call.
    EXPECT_EQ(read("far too long a value"), "far too long a value");
    auto shortOnly = [](const std::string& v) { return v.size() <= 12; };
    EXPECT_EQ(rkm_read_withcache(name_.c_str(), L"desc", producer("short"), shortOnly), "short");
    EXPECT_EQ(calls_, 2);
    EXPECT_EQ(rkm_read_withcache(name_.c_str(), L"desc", producer("unused"), shortOnly), "short");
    EXPECT_EQ(calls_, 2);
}

// What the cache passed to DPAPI, recorded on the way to the real calls.
struct DpapiCall {
    DWORD flags;
    bool prompt;
};
// Globals because the recorders are plain WINAPI function pointers that cannot capture state.
std::vector<DpapiCall> protectCalls, unprotectCalls;
BOOL WINAPI recordProtect(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID reserved,
                          CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out) {
    protectCalls.push_back({flags, prompt != nullptr});
    return ::CryptProtectData(in, description, entropy, reserved, prompt, flags, out);
}
BOOL WINAPI recordUnprotect(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID reserved,
                            CRYPTPROTECT_PROMPTSTRUCT* prompt, DWORD flags, DATA_BLOB* out) {
    unprotectCalls.push_back({flags, prompt != nullptr});
    return ::CryptUnprotectData(in, description, entropy, reserved, prompt, flags, out);
}

// Wine's DPAPI ignores prompts and these flags, so the flags are recorded. On
// Windows, a stored blob protected with "prompt on unprotect" would otherwise
// open a dialog from the elevated installer; with UI forbidden it fails to
// unprotect and the value is produced again.
TEST_F(RkmCacheTest, UnprotectingNeverShowsUi) {
    protectCalls.clear();
    unprotectCalls.clear();
    // Fields in declaration order: protect first, unprotect second.
    const rkm_dpapi_calls recording{recordProtect, recordUnprotect};
    EXPECT_EQ(rkm_read_withcache_using(recording, name_.c_str(), L"desc", producer("value")), "value");
    EXPECT_EQ(rkm_read_withcache_using(recording, name_.c_str(), L"desc", producer("unused")), "value");
    EXPECT_EQ(calls_, 1);
    // The first call finds no stored value, so it never unprotects and protects once; only the
    // second call unprotects, giving exactly one call of each.
    ASSERT_EQ(unprotectCalls.size(), 1u);
    EXPECT_EQ(unprotectCalls[0].flags, static_cast<DWORD>(CRYPTPROTECT_UI_FORBIDDEN));
    EXPECT_FALSE(unprotectCalls[0].prompt);
    // Protection is unchanged (flags 0, no prompt), so stored values stay readable by every user of the cache.
    ASSERT_EQ(protectCalls.size(), 1u);
    EXPECT_EQ(protectCalls[0].flags, 0u);
    EXPECT_FALSE(protectCalls[0].prompt);
}

// Global because the sink is a plain function pointer; each record is flattened into one
// '|'-joined line so a single comparison checks every field.
std::vector<std::string> reports;
void collectReport(int level, const char* function, const char* source, int line, const char* message) {
    reports.push_back(std::to_string(level) + "|" + function + "|" + source + "|" + std::to_string(line) + "|" +
                      message);
}

TEST_F(RkmCacheTest, FailedValueWriteIsReportedAndTheValueStillReturned) {
    // A value name longer than the registry allows cannot be written.
    std::wstring longName(20000, L'n');
    reports.clear();
    // Fails if the log's sink table is already full.
    ASSERT_TRUE(rkm_log_add_sink(collectReport));
    int calls = 0;
    std::string value = rkm_read_withcache(longName.c_str(), L"desc", [&] {
        ++calls;
        return std::string("abc");
    });
    // Removed straight after the call, so only this call's records are collected and the sink is
    // not left installed for later tests.
    rkm_log_remove_sink(collectReport);
    EXPECT_EQ(value, "abc");
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0],
              "5|rkm_read_withcache|api\\win32\\rkm_winapi|109|"
              "{api\\win32\\rkm_winapi:109} assertion failed for 'ERROR_SUCCESS == ret'");
}

}  // namespace
