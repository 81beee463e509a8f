#include "report/query_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumora {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairsOf(const QueryMap& map) {
    return Pairs(map.begin(), map.end());
}

TEST(QueryMapTest, OrdersKeysByUnsignedBytesWithPrefixesFirst) {
    QueryMap map;
    for (const char* key : {"version", "\xE4", "a", "timestamp", "B", "appid", "ab", "mac", "~"})
        insertParameter(map, key, "");
    std::vector<std::string> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "appid", "mac", "timestamp", "version", "~", "\xE4"}));
}

TEST(QueryMapTest, FirstInsertWins) {
    QueryMap map;
    EXPECT_TRUE(insertParameter(map, "appid", "first"));
    EXPECT_FALSE(insertParameter(map, "appid", "second"));
    EXPECT_EQ(map.at("appid"), "first");
}

TEST(ParseQueryStringTest, SplitsPrefixAndParameters) {
    struct Case {
        const char* input;
        const char* prefix;
        Pairs parameters;
    } const cases[] = {
        {"no-slash?a=1", "", {}},
        {"/no-question-mark", "", {}},
        {"", "", {}},
        {"/v1/frag/install?channel=_&version=2.7.9.8&mac=AAAAAAAA",
         "v1/frag/install?",
         {{"channel", "_"}, {"mac", "AAAAAAAA"}, {"version", "2.7.9.8"}}},
        // Only up to the first "/" is dropped; the last "?" starts the query.
        {"http://h/a?b?c=1&d=2", "/h/a?b?", {{"c", "1"}, {"d", "2"}}},
        // A piece without "=" is dropped; a repeated key keeps its first value.
        {"/p?a=1&flag&b=&a=2", "p?", {{"a", "1"}, {"b", ""}}},
        // The key ends at the first "="; the value keeps the rest.
        {"/p?x=1=2&=v&&", "p?", {{"", "v"}, {"x", "1=2"}}},
        {"/p?", "p?", {}},
    };
    for (const auto& c : cases) {
        ParsedQuery parsed = parseQueryString(c.input);
        EXPECT_EQ(parsed.prefix, c.prefix) << c.input;
        EXPECT_EQ(pairsOf(parsed.parameters), c.parameters) << c.input;
    }
}

}  // namespace
}  // namespace lumora
