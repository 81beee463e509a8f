/*
 * Converts the uninstaller's command line to UninstallArguments and back. workingCopyArguments
 * builds a string that parseUninstallArguments reads back to the same silent flag and origin.
 */
#include "uninstall/uninstall_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

constexpr wchar_t kFromSwitch[] = L"/_from=";

}  // namespace

UninstallArguments parseUninstallArguments(const std::wstring& arguments) {
    UninstallArguments parsed;
    if (arguments.empty()) return parsed;
    // A program name first, so that the arguments are split as arguments.
    const std::wstring line = L"x " + arguments;
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(line.c_str(), &count);
    const UniqueLocalMemory owner(reinterpret_cast<HLOCAL>(words));
    if (!words) return parsed;
    const size_t fromLength = wcslen(kFromSwitch);
    for (int i = 1; i < count; ++i) {
        const std::wstring word = words[i];
        if (equalsNoCase(word, L"/S"))
            parsed.silent = true;
        else if (word.size() > fromLength && equalsNoCase(word.substr(0, fromLength), kFromSwitch))
            parsed.from = word.substr(fromLength);
    }
    return parsed;
}

std::wstring workingCopyArguments(const UninstallArguments& original, const std::wstring& from) {
    // The switch and the path are quoted together, so spaces survive the split. For example,
    // silent gives /S "/_from=C:\a b\UnInstall.exe".
    return std::wstring(original.silent ? L"/S " : L"") + L"\"" + kFromSwitch + from + L"\"";
}

}  // namespace lumora
