// The uninstaller's command line.
//
//   /S            silent: no window and no prompt (any letter case)
//   /_from=<path> internal: this process is the working copy (self_copy.h)
//                 and <path> is the uninstaller it was copied from, whose
//                 place decides what is removed
// Other arguments are ignored. Arguments are split as the system splits
// them (CommandLineToArgvW), so a quoted path keeps its spaces.
#pragma once

#include <string>

namespace lumora {

struct UninstallArguments {
    bool silent = false;
    std::wstring from;  // empty: not the working copy
};

UninstallArguments parseUninstallArguments(const std::wstring& arguments);

// The argument string the working copy is started with.
std::wstring workingCopyArguments(const UninstallArguments& original, const std::wstring& from);

}  // namespace lumora
