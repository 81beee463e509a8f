/*
 * Reports update mode when "/D=" occurs anywhere in the arguments.
 */
#include "app/command_line.h"

namespace lumora {

bool hasUpdateSwitch(const std::wstring& arguments) {
    return arguments.find(L"/D=") != std::wstring::npos;
}

}  // namespace lumora
