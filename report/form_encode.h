// Form encoding of one query value.
#pragma once

#include <string>

namespace lumora {

// ASCII letters, digits and "-_.~" stay; ASCII white space (space, \t, \n, \v,
// \f, \r) becomes "+"; every other byte becomes "%XX" with uppercase hex digits
// ("/" -> %2F, "+" -> %2B, UTF-8 bytes one by one).
std::string formEncode(const std::string& bytes);

}  // namespace lumora
