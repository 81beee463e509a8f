/*
 * Signs statistics requests. The parsed parameters, with appid and timestamp added, are written
 * twice in map order. One copy is the text that is hashed, with the signing key appended. The
 * other is the URL, which carries that hash as "sign".
 */
#include "report/request_signing.h"

#include <ctime>

#include "report/md5.h"
#include "report/query_map.h"
#include "report/report_constants.h"

namespace lumora {
namespace {

bool endsWithAmpersand(const std::string& text) {
    return !text.empty() && text.back() == '&';
}

}  // namespace

int32_t currentUnixTimestamp() {
    // The time_t value is narrowed to 32 bits.
    return static_cast<int32_t>(std::time(nullptr));
}

std::string signRequestPathAt(const std::string& baseUrl, const std::string& pathAndQuery, int32_t timestamp) {
    ParsedQuery parsed = parseQueryString(pathAndQuery);
    insertParameter(parsed.parameters, "appid", kStatsAppId);
    insertParameter(parsed.parameters, "timestamp", std::to_string(timestamp));

    std::string signedText = parsed.prefix;
    std::string sent = parsed.prefix;
    for (auto it = parsed.parameters.begin(); it != parsed.parameters.end(); ++it) {
        // A "sign" from the incoming query is left out of both texts, so it is neither hashed nor
        // sent twice.
        if (it->first == "sign") continue;
        std::string pair = it->first + "=" + it->second;
        signedText += pair;
        sent += pair;
        // The separator goes only between pairs, never after the last one.
        if (std::next(it) != parsed.parameters.end()) {
            signedText += '&';
            sent += '&';
        }
    }
    // Checked so that no "&&" arises when the text already ends with a separator.
    signedText += endsWithAmpersand(signedText) ? "key=" : "&key=";
    signedText += kStatsSigningKey;
    sent += endsWithAmpersand(sent) ? "sign=" : "&sign=";
    sent += md5Hex(signedText);
    return baseUrl + sent;
}

std::string signRequestPath(const std::string& baseUrl, const std::string& pathAndQuery) {
    return signRequestPathAt(baseUrl, pathAndQuery, currentUnixTimestamp());
}

}  // namespace lumora
