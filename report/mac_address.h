// The hardware address of the machine's first wired Ethernet adapter.
#pragma once

#include <windows.h>
#include <iphlpapi.h>

namespace lumora {

// Asks IP Helper for the adapter list (GetAdaptersInfo into 8192 bytes, again
// into a heap buffer of the reported size when that is too small) and picks
// with chooseEthernetMac. iphlpapi.dll is loaded from System32 at run time and
// stays loaded for the rest of the process.
// Returns 0 when an adapter was chosen, -1 otherwise.
int findEthernetMac(unsigned char address[6], char text[18]);

// As findEthernetMac with the given GetAdaptersInfo (tests pass their own list).
using GetAdaptersInfoFn = ULONG(WINAPI*)(PIP_ADAPTER_INFO, PULONG);
int findEthernetMacWith(GetAdaptersInfoFn getAdaptersInfo, unsigned char address[6], char text[18]);

// Walks the list in order and chooses the first adapter of type
// MIB_IF_TYPE_ETHERNET whose first six address bytes are not all zero (the
// reported address length is not consulted; wireless and other types are
// never chosen). For every Ethernet adapter looked at, `address` receives its
// first six bytes and `text` (at least 18 bytes) "XX-XX-XX-XX-XX-XX" in
// uppercase hex, so after a miss they hold the last one looked at.
// Returns 0 when an adapter was chosen, -1 otherwise.
int chooseEthernetMac(const IP_ADAPTER_INFO* list, unsigned char address[6], char text[18]);

}  // namespace lumora
