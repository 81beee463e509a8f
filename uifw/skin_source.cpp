/*
 * Builds the SkinSource variants: ZipSkin reads entries through a ZipReader, and FolderSkin joins
 * names onto a folder path and reads from disk. A ZipSkin reads either its own byte buffer or
 * resource memory in place. The zip factories return null when the reader cannot open the bytes,
 * so a failed open is never handed out. FromZipFile reuses FolderSkin's whole-file reader and
 * passes the bytes to FromZipBytes.
 */
#include "uifw/skin_source.h"

#include "uifw/handle_owner.h"
#include "uifw/zip_reader.h"

namespace uifw {

namespace {

// Skin file names are ASCII; anything else cannot be in the archive.
bool toAsciiName(const wchar_t* name, std::string& out) {
    // Cleared first, so a rejected name leaves out empty.
    out.clear();
    if (!name) return false;
    for (; *name; ++name) {
        // Any character above 0x7F rejects the whole name.
        if (*name > 0x7F) return false;
        out += static_cast<char>(*name);
    }
    // Empty names are rejected too.
    return !out.empty();
}

class ZipSkin : public SkinSource {
public:
    // bytes: owned copy (may be empty when data points into a loaded module).
    ZipSkin(std::vector<unsigned char> owned, const unsigned char* data, size_t size) : owned_(std::move(owned)) {
        // Given its own bytes, the object reads from owned_, which lives as long as the object;
        // otherwise it reads from the caller's pointer.
        if (!owned_.empty()) {
            data = owned_.data();
            size = owned_.size();
        }
        ok_ = reader_.Open(data, size);
    }
    bool ok() const { return ok_; }
    bool Read(const wchar_t* name, std::vector<unsigned char>& data) const override {
        std::string ascii;
        if (!toAsciiName(name, ascii)) {
            data.clear();
            return false;
        }
        return reader_.Read(ascii, data);
    }

private:
    std::vector<unsigned char> owned_;
    ZipReader reader_;
    bool ok_ = false;
};

class FolderSkin : public SkinSource {
public:
    explicit FolderSkin(std::wstring folder) : folder_(std::move(folder)) {
        // The separator lets folder_ + name form a path. An empty folder stays empty, so names are
        // used as given.
        if (!folder_.empty() && folder_.back() != L'\\' && folder_.back() != L'/') folder_ += L'\\';
    }
    bool Read(const wchar_t* name, std::vector<unsigned char>& data) const override {
        data.clear();
        // data is cleared first, so false always leaves it empty.
        return name && ReadWholeFile(folder_ + name, data);
    }

    static bool ReadWholeFile(const std::wstring& path, std::vector<unsigned char>& data) {
        data.clear();
        UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) return false;
        bool ok = false;
        LARGE_INTEGER size;
        // Files of 256 MiB or more are refused, which also keeps the size within ReadFile's DWORD.
        if (::GetFileSizeEx(file.get(), &size) && size.QuadPart >= 0 && size.QuadPart < 256LL * 1024 * 1024) {
            data.resize(static_cast<size_t>(size.QuadPart));
            DWORD read = 0;
            ok =
                data.empty() || (::ReadFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &read, nullptr) &&
                                 read == data.size());
        }
        if (!ok) data.clear();
        return ok;
    }

private:
    std::wstring folder_;
};

}  // namespace

std::unique_ptr<SkinSource> SkinSource::FromZipResource(HMODULE module, UINT id) {
    HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"ZIPRES");
    if (!info) return nullptr;
    HGLOBAL handle = ::LoadResource(module, info);
    const DWORD size = ::SizeofResource(module, info);
    const void* data = handle ? ::LockResource(handle) : nullptr;
    // A zero size or a failed lock gives no source.
    if (!data || size == 0) return nullptr;
    // Resource memory lives as long as the module: read it in place.
    auto skin = std::make_unique<ZipSkin>(std::vector<unsigned char>(), static_cast<const unsigned char*>(data), size);
    if (!skin->ok()) return nullptr;
    return skin;
}

std::unique_ptr<SkinSource> SkinSource::FromZipFile(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    if (!FolderSkin::ReadWholeFile(path, bytes)) return nullptr;
    return FromZipBytes(std::move(bytes));
}

std::unique_ptr<SkinSource> SkinSource::FromFolder(const std::wstring& folder) {
    // Never null; a missing folder shows up only as failed reads.
    return std::make_unique<FolderSkin>(folder);
}

std::unique_ptr<SkinSource> SkinSource::FromZipBytes(std::vector<unsigned char> bytes) {
    // Rejected here because ZipSkin treats empty owned bytes as "use the pointer", which would be
    // null.
    if (bytes.empty()) return nullptr;
    auto skin = std::make_unique<ZipSkin>(std::move(bytes), nullptr, 0);
    if (!skin->ok()) return nullptr;
    return skin;
}

}  // namespace uifw
