// Signing of statistics API requests.
#pragma once

#include <cstdint>
#include <string>

namespace lumora {

// The request URL for `pathAndQuery` (for example
// "/v1/frag/install?channel=_&version=2.7.9.8&mac=AAAAAAAA"): parses it with
// parseQueryString, adds appid and timestamp (a key the query already carries
// keeps its value), drops any "sign" parameter, orders the parameters
// byte-wise and appends "sign=" with the MD5 of the signed text
// "<prefix><k1>=<v1>&...&key=<signing key>". Returns
// baseUrl + "<prefix><k1>=<v1>&...&sign=<32 lowercase hex>".
// `timestamp` is seconds since 1970-01-01 UTC.
std::string signRequestPathAt(const std::string& baseUrl, const std::string& pathAndQuery, int32_t timestamp);

// As signRequestPathAt with the current time.
std::string signRequestPath(const std::string& baseUrl, const std::string& pathAndQuery);

// The current time as whole seconds since 1970-01-01 UTC, as a signed 32-bit value.
int32_t currentUnixTimestamp();

}  // namespace lumora
