#include <windows.h>

#include "engine/client_termination.h"
#include "system/finish_actions.h"
#include "system/registry.h"

namespace lumora {

void registerUrlProtocol(InstallContext& context) {
    const std::wstring client = context.installDir + L"\\bin\\Lumora.exe";

    // Each key: open its parent, create it. A parent that does not open lets
    // the steps go on (their writes then fail silently); a key that cannot be
    // created under an open parent ends the registration, except the icon.
    if (!regCreateSubkey(HKEY_CLASSES_ROOT, L"", L"lumora")) return;
    regSetString(HKEY_CLASSES_ROOT, L"lumora", nullptr, L"URL:Lumora\x534f\x8bae");  // URL:Lumora协议
    regSetString(HKEY_CLASSES_ROOT, L"lumora", L"URL Protocol", L"");

    if (regCreateSubkey(HKEY_CLASSES_ROOT, L"lumora", L"DefaultIcon"))
        regSetString(HKEY_CLASSES_ROOT, L"lumora\\DefaultIcon", nullptr, client);

    if (!regCreateSubkey(HKEY_CLASSES_ROOT, L"lumora", L"Shell")) return;
    if (!regCreateSubkey(HKEY_CLASSES_ROOT, L"lumora\\Shell", L"open")) return;
    if (regCreateSubkey(HKEY_CLASSES_ROOT, L"lumora\\Shell\\open", L"Command"))
        regSetString(HKEY_CLASSES_ROOT, L"lumora\\Shell\\open\\Command", nullptr, L"\"" + client + L"\" -x \"%1\"");
}

void unregisterUrlProtocol(const std::wstring& installDir) {
    const std::wstring command = regGetString(HKEY_CLASSES_ROOT, L"lumora\\Shell\\open\\Command", nullptr);
    // "<client>" -x "%1": the program is the first quoted part.
    const size_t close = command.find(L'"', 1);
    if (command.empty() || command[0] != L'"' || close == std::wstring::npos ||
        !isSamePath(command.substr(1, close - 1), installDir + L"\\bin\\Lumora.exe"))
        return;
    regDeleteTree(HKEY_CLASSES_ROOT, L"lumora");
}

}  // namespace lumora
