/*
 * Tests signRequestPathAt and signRequestPath. The cases show the path's leading slash dropped,
 * appid and timestamp added unless the query already has them, and any incoming sign discarded.
 * Parameters come out ordered by key, and the sign parameter carries the MD5 of that ordered text
 * with a secret key appended. The result is appended to the base URL. Values are signed exactly as
 * encoded in the path, and the timestamp is written as a signed 32-bit number.
 */
#include "report/request_signing.h"

#include <gtest/gtest.h>

#include <ctime>

namespace lumora {
namespace {

const std::string kBase = "http://stats.example:80/";

// Expected digests are MD5s of the signed texts computed with Python's hashlib,
// e.g. hashlib.md5(b"v1/frag/install?appid=02342&channel=_&mac=AAAAAAAA"
//                  b"&timestamp=1700000000&version=2.7.9.8&key=5d6a...c646").
TEST(SignRequestPathTest, OrdersParametersAndAppendsTheSign) {
    struct Case {
        const char* what;
        const char* path;
        int32_t timestamp;
        const char* url;  // after the base URL
    } const cases[] = {
        {"install report, channel \"_\"", "/v1/frag/install?channel=_&version=2.7.9.8&mac=AAAAAAAA", 1700000000,
         "v1/frag/install?appid=02342&channel=_&mac=AAAAAAAA&timestamp=1700000000&version=2.7.9.8"
         "&sign=6cbe7e9f7b5d55fc7d419bd4540422a0"},
        {"encoded values are signed as sent", "/v1/frag/install?channel=a+b%E4%B8%AD&version=2.7.9.8&mac=ab%2Bc%2Fd%3D",
         1700000000,
         "v1/frag/install?appid=02342&channel=a+b%E4%B8%AD&mac=ab%2Bc%2Fd%3D&timestamp=1700000000&version=2.7.9.8"
         "&sign=bd02f57dd7f723adcca7bce14677397f"},
        {"query's own appid and timestamp kept, its sign dropped",
         "/v1/frag/install?timestamp=5&sign=zzz&appid=99&channel=x&version=2.7.9.8", 1700000000,
         "v1/frag/install?appid=99&channel=x&timestamp=5&version=2.7.9.8&sign=83b32a6b1e35f980547304d2dd3e11cb"},
        {"timestamp written as a signed 32-bit value", "/p?", -1,
         "p?appid=02342&timestamp=-1&sign=ce054f5c6869d08bd7f3c89b5942393b"},
        {"piece without \"=\" dropped; a prefix key sorts first", "/v1/x?a=1&junk", 1700000000,
         "v1/x?a=1&appid=02342&timestamp=1700000000&sign=92c9cc3507269426b3fdfec895d1729e"},
    };
    // The base URL is prefixed unchanged to each signed path.
    for (const auto& c : cases) EXPECT_EQ(signRequestPathAt(kBase, c.path, c.timestamp), kBase + c.url) << c.what;
}

TEST(SignRequestPathTest, TheKeyIsNeverSent) {
    std::string url = signRequestPathAt(kBase, "/v1/frag/install?channel=_&version=2.7.9.8&mac=AAAAAAAA", 1);
    // The key enters only the hashed text; neither its value nor a key= parameter may appear in
    // the URL.
    EXPECT_EQ(url.find("5d6a9d00d4e93e45c50b8d24b1c3c646"), std::string::npos);
    EXPECT_EQ(url.find("key="), std::string::npos);
}

TEST(SignRequestPathTest, UsesTheCurrentTime) {
    int32_t before = static_cast<int32_t>(std::time(nullptr));
    std::string url = signRequestPath(kBase, "/p?");
    int32_t after = static_cast<int32_t>(std::time(nullptr));
    // 10 is the length of "timestamp="; the value ends at the next "&", which precedes sign.
    size_t start = url.find("timestamp=") + 10;
    int32_t stamp = std::stoi(url.substr(start, url.find('&', start) - start));
    // Readings taken before and after the call allow for the clock ticking over while the call
    // runs.
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

}  // namespace
}  // namespace lumora
