/*
 * Splits an association's command template into its program and its arguments and substitutes the
 * URL for the placeholders, after checking that the URL holds nothing that could end an argument.
 * The program must start at a drive root and hold no percent sign or quote.
 */
#include "system/browser_command.h"

#include "system/file_checks.h"

namespace lumora {

namespace {

bool usableUrl(const std::wstring& url) {
    if (url.empty()) return false;
    for (wchar_t c : url) {
        // The test at or below space covers white space and control characters; 0x7F is the delete
        // character.
        if (c <= L' ' || c == L'"' || c == 0x7F) return false;
    }
    return true;
}

}  // namespace

bool browserCommand(const std::wstring& command, const std::wstring& url, BrowserCommand& result) {
    if (!usableUrl(url)) return false;
    size_t start = command.find_first_not_of(L" \t");
    if (start == std::wstring::npos) return false;
    std::wstring program;
    size_t rest;
    if (command[start] == L'"') {
        const size_t close = command.find(L'"', start + 1);
        if (close == std::wstring::npos) return false;
        program = command.substr(start + 1, close - start - 1);
        // rest points just past the closing quote, and text from there on is copied as arguments.
        rest = close + 1;
    } else {
        rest = command.find_first_of(L" \t", start);
        if (rest == std::wstring::npos) rest = command.size();
        program = command.substr(start, rest - start);
    }
    if (!startsWithDriveRoot(program) || program.find_first_of(L"%\"") != std::wstring::npos) return false;

    std::wstring arguments;
    bool urlPlaced = false;
    for (size_t i = rest; i < command.size(); ++i) {
        if (command[i] != L'%') {
            arguments += command[i];
            continue;
        }
        // A '%' at the very end sees a null as the next character and is refused.
        const wchar_t next = i + 1 < command.size() ? command[i + 1] : L'\0';
        if (next == L'1' || next == L'L' || next == L'l') {
            arguments += url;
            urlPlaced = true;
        } else if (next == L'%') {
            arguments += L'%';
        } else if (next != L'*') {
            return false;
        }
        // Skips the character after '%', which was handled together with it.
        ++i;
    }
    // Example: for the template "C:\b.exe" -new and URL u, arguments becomes ' -new "u"' before
    // trimming.
    if (!urlPlaced) arguments += L" \"" + url + L"\"";
    result.program = program;
    // find_first_not_of always finds a character here: either a non-empty URL without spaces was
    // placed, or the quoted URL was appended.
    result.arguments = arguments.substr(arguments.find_first_not_of(L" \t"));
    return true;
}

}  // namespace lumora
