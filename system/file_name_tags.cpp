/*
 * Splits a file name at underscores and takes the second and third pieces as tags, cutting the
 * third before a parenthesis or before its extension.
 */
#include "system/file_name_tags.h"

#include <vector>

#include "engine/site_folder.h"

namespace lumora {
namespace {

std::vector<std::wstring> splitAtUnderscores(const std::wstring& text) {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Example: "a_b_" gives "a" and "b" with no empty last piece, while "a__b" gives "a", ""
        // and "b".
        if (text[i] != L'_') continue;
        pieces.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::wstring cutReferralTag(const std::wstring& piece) {
    const size_t parenthesis = piece.find(L'(');
    if (parenthesis != std::wstring::npos) return piece.substr(0, parenthesis);
    const size_t dot = piece.rfind(L'.');
    // dot >= 1 keeps a piece such as ".x" whole instead of cutting it to nothing; "77(2).exe" is
    // cut at the parenthesis and "77.exe" at the dot, both giving "77".
    if (dot != std::wstring::npos && dot >= 1) return piece.substr(0, dot);
    return piece;
}

}  // namespace

FileNameTags cutFileNameTags(const std::wstring& fileName) {
    const std::vector<std::wstring> pieces = splitAtUnderscores(fileName);
    FileNameTags tags;
    if (pieces.size() >= 2) tags.tuipartner = pieces[1];
    if (pieces.size() >= 3) tags.intronum = cutReferralTag(pieces[2]);
    return tags;
}

FileNameTags installerFileNameTags() {
    return cutFileNameTags(ownModuleFileName());
}

}  // namespace lumora
