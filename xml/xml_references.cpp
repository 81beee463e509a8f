#include "xml/xml_document.h"
#include "xml/xml_entities.h"

namespace lumora {
namespace {

// The ';' must come within the nine characters after '&', so a reference
// body ("amp", "#x1F600", "thetasym") is at most eight characters long.
constexpr size_t kMaxReferenceBody = 8;

int hexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Value of "#65" or "#x41" / "#X41"; 0 when it is not a number or not a
// character (0, a surrogate, above U+10FFFF). The short body cannot overflow.
unsigned long numericReferenceValue(const std::wstring& body) {
    const bool hex = body.size() > 1 && (body[1] == L'x' || body[1] == L'X');
    const size_t first = hex ? 2 : 1;
    if (body.size() <= first) return 0;
    unsigned long value = 0;
    for (size_t i = first; i < body.size(); ++i) {
        const int digit = hex ? hexDigitValue(body[i]) : (body[i] >= L'0' && body[i] <= L'9' ? body[i] - L'0' : -1);
        if (digit < 0) return 0;
        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return value;
}

void appendCodePoint(std::wstring& out, unsigned long value) {
    if (value <= 0xFFFF) {
        out += static_cast<wchar_t>(value);
        return;
    }
    value -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (value >> 10));
    out += static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
}

// Decodes the reference whose '&' is at `amp`; false leaves it as written.
bool decodeReferenceAt(const std::wstring& raw, size_t amp, std::wstring& out, size_t* consumed) {
    size_t semicolon = amp + 1;
    while (semicolon < raw.size() && semicolon - (amp + 1) <= kMaxReferenceBody && raw[semicolon] != L';') {
        if (raw[semicolon] >= 0x80) return false;
        ++semicolon;
    }
    if (semicolon >= raw.size() || raw[semicolon] != L';') return false;
    if (semicolon - (amp + 1) > kMaxReferenceBody) return false;
    const std::wstring body = raw.substr(amp + 1, semicolon - amp - 1);
    if (body.empty()) return false;
    if (body[0] == L'#') {
        const unsigned long value = numericReferenceValue(body);
        if (value == 0) return false;
        appendCodePoint(out, value);
    } else {
        const wchar_t value = lookupNamedEntity(body);
        if (value == 0) return false;
        out += value;
    }
    *consumed = semicolon - amp + 1;
    return true;
}

}  // namespace

std::wstring decodeXmlReferences(const std::wstring& raw) {
    std::wstring out;
    out.reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
        size_t consumed = 0;
        if (raw[i] == L'&' && decodeReferenceAt(raw, i, out, &consumed)) {
            i += consumed;
        } else {
            out += raw[i++];
        }
    }
    return out;
}

}  // namespace lumora
