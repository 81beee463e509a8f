// The installer's one command-line switch: "/D=" anywhere in the argument
// string (case-sensitive substring) selects update mode. What follows "=" is
// not read.
#pragma once

#include <string>

namespace lumora {

bool hasUpdateSwitch(const std::wstring& arguments);

}  // namespace lumora
