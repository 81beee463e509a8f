// SkinSource: where a window's skin files are read from: a zip held in a
// resource of type "ZIPRES" of a module, a zip file, or a folder.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace uifw {

class SkinSource {
public:
    virtual ~SkinSource() = default;
    // Reads one file whole; false when missing or damaged.
    virtual bool Read(const wchar_t* name, std::vector<unsigned char>& data) const = 0;

    // The zip in resource "ZIPRES" id of module; null when the resource is
    // missing or is not a readable zip. The module must stay loaded.
    static std::unique_ptr<SkinSource> FromZipResource(HMODULE module, UINT id);
    // A zip file read whole; null when unreadable.
    static std::unique_ptr<SkinSource> FromZipFile(const std::wstring& path);
    // Files under a folder (a trailing '\' is added when missing).
    static std::unique_ptr<SkinSource> FromFolder(const std::wstring& folder);
    // A zip already in memory (copied); null when not a readable zip.
    static std::unique_ptr<SkinSource> FromZipBytes(std::vector<unsigned char> bytes);
};

}  // namespace uifw
