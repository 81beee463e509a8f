/*
 * Loads resource 136 of type REGCONTENT from a module and decodes its bytes through the ANSI code
 * page into a wide string. The caller's string is written only on success.
 */
#include "ui/agreement_text.h"

#include <vector>

namespace lumora {

bool loadAgreementText(HMODULE module, std::wstring& text) {
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(136), L"REGCONTENT");
    if (!resource) return false;
    const DWORD size = ::SizeofResource(module, resource);
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes || size == 0) return false;

    // The resource has no terminator: copy it into a zero-filled buffer one byte longer.
    std::vector<char> ansi(size + 1, 0);
    memcpy(ansi.data(), bytes, size);
    // This sizing pass has no output buffer, so it returns the wide length. Passing size rather
    // than -1 keeps the added zero byte out of the result.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(size), nullptr, 0);
    if (length <= 0) return false;
    std::wstring decoded(length, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(size), &decoded[0], length);
    text = std::move(decoded);
    return true;
}

}  // namespace lumora
