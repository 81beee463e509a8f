/*
 * Orders query keys by unsigned byte value and splits a path into its prefix and first-wins
 * parameters, ready for signing.
 */
#include "report/query_map.h"

#include <algorithm>

namespace lumora {

bool ByteWiseLess::operator()(const std::string& a, const std::string& b) const {
    // Cast to unsigned char so bytes of 0x80 and above sort after ASCII even where char is signed.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

bool insertParameter(QueryMap& map, const std::string& key, const std::string& value) {
    // emplace leaves an existing key's value unchanged; .second tells whether it inserted.
    return map.emplace(key, value).second;
}

ParsedQuery parseQueryString(const std::string& pathAndQuery) {
    ParsedQuery result;
    size_t slash = pathAndQuery.find('/');
    if (slash == std::string::npos) return result;
    std::string rest = pathAndQuery.substr(slash + 1);
    size_t question = rest.rfind('?');
    if (question == std::string::npos) return result;
    // Example: "/v1/frag/install?channel=x" gives prefix "v1/frag/install?"; the leading "/" is
    // gone.
    result.prefix = rest.substr(0, question + 1);
    std::string query = rest.substr(question + 1);

    size_t start = 0;
    // The "<=" lets an empty last piece, after a trailing "&" or in an empty query, be visited; it
    // has no "=" and is dropped.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string piece = query.substr(start, end - start);
        size_t equals = piece.find('=');
        if (equals != std::string::npos)
            insertParameter(result.parameters, piece.substr(0, equals), piece.substr(equals + 1));
        start = end + 1;
    }
    return result;
}

}  // namespace lumora
