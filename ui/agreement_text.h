// The licence agreement shown on the agreement page: resource "REGCONTENT"
// 136 of a module, GBK text without a terminator, decoded with the system
// ANSI code page.
#pragma once

#include <windows.h>

#include <string>

namespace lumora {

// Reads and decodes the agreement of `module`. Returns false, leaving `text`
// untouched, when the resource is missing, empty or cannot be decoded.
bool loadAgreementText(HMODULE module, std::wstring& text);

}  // namespace lumora
