// The pieces of sendInstallReport (install_report.h), open for tests: the
// filled path and the request record, built for any base URL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "report/http_request.h"

namespace lumora {

// "/v1/frag/install?channel=<c>&version=<v>&mac=<m>" with each value
// form-encoded. Built in a buffer that fits whatever the channel's length, so
// a long channel is never cut.
std::string installReportPath(const std::string& channelUtf8, const std::string& version, const std::string& machineId);

// The report's request record: `url` is the signed request URL for `baseUrl`
// (an http URL ending in "/") with the channel (ANSI code page text, turned
// into UTF-8), the installer version and the machine identifier text;
// notifyWindow none, notifyMessage 4031, statusCode 404, no body, aux fields
// empty.
std::unique_ptr<HttpRequestRecord> makeInstallReportRecord(const std::string& baseUrl, const std::string& ansiChannel,
                                                           const std::string& machineId, int32_t timestamp);

// sendInstallReport with another base URL: builds the record with the
// current time and this process's machine identifier and starts it on a
// detached thread (no window named; the thread releases the record).
void sendInstallReportTo(const std::string& baseUrl, const std::string& ansiChannel);

}  // namespace lumora
