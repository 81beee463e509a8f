// Query parameters of a request path, ordered for signing.
#pragma once

#include <map>
#include <string>

namespace lumora {

// Orders keys byte by byte as unsigned bytes; a prefix sorts first.
struct ByteWiseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

// Parameter name -> value, both narrow byte strings as they appear in the
// query (not decoded). Use insertParameter: a key already present keeps its
// first value.
using QueryMap = std::map<std::string, std::string, ByteWiseLess>;

// Adds key=value unless `key` is present already; returns true when added.
bool insertParameter(QueryMap& map, const std::string& key, const std::string& value);

struct ParsedQuery {
    std::string prefix;  // path after the first "/", up to and including the last "?"
    QueryMap parameters;
};

// Splits "<anything>/<path>?<query>": drops everything up to and including
// the first "/", then cuts at the last "?". Without a "/" or without a "?",
// prefix and parameters are both empty. The query splits at "&" into
// key=value pieces (key before the first "="); pieces without "=" are
// dropped; the first occurrence of a key wins.
ParsedQuery parseQueryString(const std::string& pathAndQuery);

}  // namespace lumora
