// The machine identifier sent in the install report's "mac" parameter: the
// base64 text of the first wired Ethernet adapter's six address bytes (six
// zero bytes, "AAAAAAAA", without one), taken once per Windows user and kept
// protected in the per-user registry cache (value and description "mid0").
#pragma once

#include <string>

#include "support/api/win32/rkm_winapi.h"

namespace lumora {

// Six bytes: the chosen adapter's address, or zeros. Never empty.
std::string machineMacProducer();

// The process-wide identifier text (a 20-byte buffer), computed on first use
// and then reused. Not locked: the install worker is its only user.
const char* machineIdText();

// Fills `text` (20 bytes) with the base64 of the value cached as `valueName`
// (produced by `producer` when absent). A cached value longer than twelve
// bytes would not fit with its terminator: it is treated as unusable and
// produced (and stored) again. If even the produced value does not fit,
// `text` stays empty. Returns true when `text` was filled.
bool computeMachineIdText(char (&text)[20], const wchar_t* valueName, const rkm_producer& producer);

}  // namespace lumora
