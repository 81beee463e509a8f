// The command line that opens a page with a browser association, built from
// the association's command template (the default value of
// <scheme>\shell\open\command), for a process that starts it itself.
//
// browserCommand: the template's program is its first item, in double quotes
// or up to the first space, and must be a full path on a drive ("X:\...");
// the rest follows it as written, with "%1" and "%L" (either case) replaced
// by the URL, "%*" by nothing and "%%" by "%". Without "%1" or "%L" the URL is
// added at the end in double quotes. Any other '%' (an environment variable,
// a parameter that is not given) makes the template unusable: variables would
// come from this process's environment. A URL that is empty or holds a double
// quote, white space or a control character is refused, as it could end its
// argument. Returns false when nothing can be built.
#pragma once

#include <string>

namespace lumora {

struct BrowserCommand {
    std::wstring program;    // the full path, without quotes
    std::wstring arguments;  // what follows it, leading white space dropped
};

bool browserCommand(const std::wstring& command, const std::wstring& url, BrowserCommand& result);

}  // namespace lumora
