#include "report/machine_id.h"

#include <cstring>

#include "report/mac_address.h"
#include "support/api/win32/rkm_base64.h"

namespace lumora {
namespace {

constexpr size_t kTextBytes = 20;
// Largest value whose base64 text and terminator fit the text buffer.
constexpr size_t kMaxValueBytes = 12;

char machineIdTextBuffer[kTextBytes] = {};

bool fitsTextBuffer(const std::string& value) {
    return !value.empty() && value.size() <= kMaxValueBytes;
}

}  // namespace

std::string machineMacProducer() {
    unsigned char address[6] = {};
    char text[18] = {};
    findEthernetMac(address, text);  // on a miss the address stays all zero, which is sent as such
    return std::string(reinterpret_cast<const char*>(address), sizeof address);
}

bool computeMachineIdText(char (&text)[20], const wchar_t* valueName, const rkm_producer& producer) {
    std::memset(text, 0, sizeof text);
    std::string value = rkm_read_withcache(valueName, valueName, producer, fitsTextBuffer);
    if (!fitsTextBuffer(value)) return false;
    rkm_base64_encode(text, reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
    return true;
}

const char* machineIdText() {
    if (machineIdTextBuffer[0] == '\0') computeMachineIdText(machineIdTextBuffer, L"mid0", machineMacProducer);
    return machineIdTextBuffer;
}

}  // namespace lumora
