/*
 * Builds the install report's request. The channel, installer version and machine identifier are
 * form-encoded into the path template. That path is signed against a base URL and wrapped in a
 * request record, which goes to a detached request thread. sendInstallReport only supplies the
 * build's base URL to sendInstallReportTo.
 */
#include "report/install_report.h"

#include <cstdio>

#include "report/form_encode.h"
#include "report/install_report_request.h"
#include "report/machine_id.h"
#include "report/report_constants.h"
#include "report/request_signing.h"
#include "support/text.h"

#ifndef LUMORA_STATS_BASE_URL
#error "LUMORA_STATS_BASE_URL must be set by the build"
#endif

namespace lumora {

std::string installReportPath(const std::string& channelUtf8, const std::string& version,
                              const std::string& machineId) {
    std::string channel = formEncode(channelUtf8);
    std::string encodedVersion = formEncode(version);
    std::string mac = formEncode(machineId);
    // Sized from the values rather than a fixed 260 bytes: a long channel gives
    // a long path, never a cut or overrun one.
    int length =
        std::snprintf(nullptr, 0, kInstallReportPathTemplate, channel.c_str(), encodedVersion.c_str(), mac.c_str());
    // std::snprintf with a null buffer returns the length the text would need, without the
    // terminator; a negative value (an encoding failure) gives an empty path.
    if (length <= 0) return {};
    // One extra byte for the terminator snprintf writes; the resize below drops it again so the
    // string's size is the text's length.
    std::string path(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(path.data(), path.size(), kInstallReportPathTemplate, channel.c_str(), encodedVersion.c_str(),
                  mac.c_str());
    path.resize(static_cast<size_t>(length));
    return path;
}

std::unique_ptr<HttpRequestRecord> makeInstallReportRecord(const std::string& baseUrl, const std::string& ansiChannel,
                                                           const std::string& machineId, int32_t timestamp) {
    // The channel goes ANSI to wide to UTF-8 so that formEncode percent-encodes UTF-8 bytes rather
    // than code-page bytes.
    std::string channelUtf8 = wideToUtf8(ansiToWide(ansiChannel));
    std::string path = installReportPath(channelUtf8, kInstallerVersion, machineId);
    auto record = std::make_unique<HttpRequestRecord>();
    record->url = ansiToWide(signRequestPathAt(baseUrl, path, timestamp));
    record->notifyWindow = nullptr;
    record->notifyMessage = kInstallReportMessage;
    record->statusCode = 404;
    return record;
}

void sendInstallReportTo(const std::string& baseUrl, const std::string& ansiChannel) {
    // The result of startHttpRequest is not checked: when no thread starts, the record is deleted
    // there and no report is sent.
    startHttpRequest(makeInstallReportRecord(baseUrl, ansiChannel, machineIdText(), currentUnixTimestamp()));
}

void sendInstallReport(const std::string& channel) {
    sendInstallReportTo(LUMORA_STATS_BASE_URL, channel);
}

}  // namespace lumora
