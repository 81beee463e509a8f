// Named character entities: the five XML ones and the 252 of HTML 4.
#pragma once

#include <cstddef>
#include <string>

namespace lumora {

// The UTF-16 character of a named entity, or 0 when the name is unknown.
// Matching: the exact name first (HTML has pairs such as "Eacute"/"eacute"),
// then the name in lower case ("AMP" is "amp", "EACUTE" is "eacute"), then any
// entry equal without case.
wchar_t lookupNamedEntity(const std::wstring& name);

// Number of names in the table: the 252 of HTML 4 plus "apos".
size_t namedEntityCount();

}  // namespace lumora
