/*
 * Finds a wired Ethernet hardware address. GetAdaptersInfo is looked up in iphlpapi.dll once per
 * process and called into a stack buffer, or, if that is too small, into a heap buffer of the size
 * it reports. The resulting linked list is scanned for the first Ethernet adapter with a nonzero
 * address.
 */
#include "report/mac_address.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "support/system_library.h"

namespace lumora {

int chooseEthernetMac(const IP_ADAPTER_INFO* list, unsigned char address[6], char text[18]) {
    for (const IP_ADAPTER_INFO* adapter = list; adapter; adapter = adapter->Next) {
        if (adapter->Type != MIB_IF_TYPE_ETHERNET) continue;
        std::memcpy(address, adapter->Address, 6);
        std::snprintf(text, 18, "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1], address[2], address[3],
                      address[4], address[5]);
        // The formatted text is compared, so an all-zero address is skipped and the scan goes on
        // to the next adapter.
        if (std::strcmp(text, "00-00-00-00-00-00") != 0) return 0;
    }
    return -1;
}

int findEthernetMacWith(GetAdaptersInfoFn getAdaptersInfo, unsigned char address[6], char text[18]) {
    if (!getAdaptersInfo) return -1;
    // Aligned so the buffer can be read as the IP_ADAPTER_INFO list the call writes into it.
    alignas(IP_ADAPTER_INFO) unsigned char stackBuffer[8192];
    ULONG size = sizeof stackBuffer;
    auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(stackBuffer);
    ULONG result = getAdaptersInfo(list, &size);
    std::unique_ptr<unsigned char[]> heapBuffer;
    if (result == ERROR_BUFFER_OVERFLOW) {
        heapBuffer.reset(new (std::nothrow) unsigned char[size]);
        if (!heapBuffer) return -1;
        list = reinterpret_cast<IP_ADAPTER_INFO*>(heapBuffer.get());
        result = getAdaptersInfo(list, &size);
    }
    // Any result other than ERROR_SUCCESS, from the first call or the retry, gives -1.
    if (result != ERROR_SUCCESS) return -1;
    return chooseEthernetMac(list, address, text);
}

int findEthernetMac(unsigned char address[6], char text[18]) {
    // Function-local static: the library is loaded on the first call and kept; if GetAdaptersInfo
    // is not found, findEthernetMacWith gets null and returns -1.
    static const SystemLibrary iphlpapi(L"iphlpapi.dll");
    return findEthernetMacWith(iphlpapi.proc<GetAdaptersInfoFn>("GetAdaptersInfo"), address, text);
}

}  // namespace lumora
