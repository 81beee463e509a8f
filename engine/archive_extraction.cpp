#include "engine/archive_extraction.h"

#include <shlwapi.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/directory_chain.h"
#include "engine/entry_name.h"
#include "engine/sevenzip_archive.h"
#include "support/install_log.h"
#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {

namespace {

constexpr int kNameAllocationFailed = 2;
constexpr int kOutputFileFailed = 11;

// The destination counts as present when a search in it finds a folder (".")
// or an archived file first.
bool destinationPresent(const std::wstring& destination) {
    std::wstring pattern = destination;
    if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
    pattern += L"*.*";
    WIN32_FIND_DATAW found;
    UniqueFindHandle search(::FindFirstFileW(pattern.c_str(), &found));
    if (!search) return false;
    return (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE)) != 0;
}

// Creates every folder above the entry (and turns '/' into '\'): at each
// separator the path is cut there for one creation; existing folders are fine.
void createParentFolders(wchar_t* path) {
    for (wchar_t* p = path; *p; ++p) {
        if (*p != L'/' && *p != L'\\') continue;
        *p = L'\0';
        ::CreateDirectoryW(path, nullptr);
        *p = L'\\';
    }
}

// The UTF-16 name buffer, grown to the longest name met.
class NameBuffer {
public:
    bool reserve(size_t units) {
        if (units <= capacity_) return true;
        buffer_.reset(static_cast<wchar_t*>(std::malloc(units * sizeof(wchar_t))));
        capacity_ = buffer_ ? units : 0;
        return buffer_ != nullptr;
    }
    wchar_t* get() { return buffer_.get(); }

private:
    struct Free {
        void operator()(wchar_t* p) const { std::free(p); }
    };
    std::unique_ptr<wchar_t, Free> buffer_;
    size_t capacity_ = 0;
};

void logLongPath(const std::wstring& destination, std::wstring_view name) {
    std::wstring full = name.empty() ? destination : destination + L"\\" + std::wstring(name);
    writeInstallLog("\n---unzip_7z_file: OutFile_OpenW error, filename : %s ,last error:%lu---\n",
                    wideToAnsi(full).c_str(), static_cast<unsigned long>(ERROR_FILENAME_EXCED_RANGE));
}

// Fills `path` (MAX_PATH units) with destination + name. False when the
// result would not fit; `path` is then unusable.
bool composeEntryPath(wchar_t (&path)[MAX_PATH], const std::wstring& destination, std::wstring_view name) {
    std::memset(path, 0, sizeof path);
    // Room for the destination, one separator, the name and the terminator.
    if (destination.size() + 1 + name.size() + 1 > MAX_PATH) return false;
    std::memcpy(path, destination.data(), destination.size() * sizeof(wchar_t));
    wchar_t more[MAX_PATH] = {};
    std::memcpy(more, name.data(), name.size() * sizeof(wchar_t));
    return ::PathAppendW(path, more) != FALSE;
}

}  // namespace

uint32_t getunzipfilenum(const std::wstring& archivePath, const void* data, size_t size) {
    if (WriteBufferToFile(archivePath, data, size) != 0) return 0;
    SevenZipArchive archive;
    if (archive.openFile(archivePath.c_str()) != 0) {
        writeInstallLog("\n---unzip_7z_file: getunzipfilenum error, filename : %s ---\n",
                        wideToAnsi(archivePath).c_str());
        return 0;
    }
    return archive.openDatabase() == 0 ? archive.entryCount() : 0;
}

int unzip_7z_file(const std::wstring& archivePath, const std::wstring& destination, HWND window, UINT message,
                  const PayloadView* expected) {
    // A destination that leaves no room in the path buffer for a separator and
    // a name is refused before anything is created.
    if (destination.size() + 2 >= MAX_PATH) {
        logLongPath(destination, L"");
        return kOutputFileFailed;
    }
    if (!destinationPresent(destination) && !CreateDirectoryChain(destination)) {
        writeInstallLog("\n---unzip_7z_file: %s create faile ---\n", wideToAnsi(destination).c_str());
        return kUnzipDestinationFailed;
    }

    SevenZipArchive archive;
    bool opened = archive.openFile(archivePath.c_str()) == 0;
    // The file is open without write sharing now: what is checked here is what
    // gets unpacked. Another program may have replaced it since it was written.
    if (opened && expected && !archive.contentEquals(expected->data, expected->size)) opened = false;
    if (!opened) {
        writeInstallLog("\n---unzip_7z_file: OutFile_OpenW error, filename : %s ---\n",
                        wideToAnsi(archivePath).c_str());
        return kUnzipArchiveUnavailable;
    }

    int result = archive.openDatabase();
    const uint32_t count = archive.entryCount();
    NameBuffer name;
    wchar_t path[MAX_PATH];
    for (uint32_t i = 0; i < count; ++i) {
        const bool folder = archive.isFolder(i);
        const size_t nameLength = archive.nameLength(i);
        if (!name.reserve(nameLength)) {
            writeInstallLog("\n---unzip_7z_file: mem error ---\n");
            result = kNameAllocationFailed;
            break;
        }
        archive.copyName(i, name.get());

        const uint8_t* bytes = nullptr;
        size_t byteCount = 0;
        if (!folder) {
            int extracted = archive.extract(i, bytes, byteCount);
            if (extracted != 0) {
                writeInstallLog("\n---unzip_7z_file: SzArEx_Extract error,error code : %d ---\n", extracted);
                result = extracted;
                break;
            }
        }

        const std::wstring_view mapped =
            mapEntryName(nameLength ? std::wstring_view(name.get(), nameLength - 1) : std::wstring_view());
        if (!isSafeEntryName(mapped)) {
            writeInstallLog("\n---unzip_7z_file: unsafe entry name, filename : %s ---\n",
                            wideToAnsi(std::wstring(mapped)).c_str());
            result = kUnzipUnsafeEntryName;
            break;
        }
        if (!composeEntryPath(path, destination, mapped)) {
            logLongPath(destination, mapped);
            result = kOutputFileFailed;
            break;
        }
        createParentFolders(path);

        if (folder) {
            ::CreateDirectoryW(path, nullptr);
        } else {
            SevenZipOutputFile output;
            if (unsigned long error = output.open(path)) {
                writeInstallLog("\n---unzip_7z_file: OutFile_OpenW error, filename : %s ,last error:%lu---\n",
                                wideToAnsi(path).c_str(), error);
                result = kOutputFileFailed;
                break;
            }
            if (output.write(bytes, byteCount) != 0) {
                writeInstallLog("\n---unzip_7z_file: File_Write error --\n");
                result = kOutputFileFailed;
                break;
            }
            if (output.close() != 0) {
                writeInstallLog("\n---unzip_7z_file: File_Close error --\n");
                result = kOutputFileFailed;
                break;
            }
            uint32_t attributes = 0;
            if (archive.attributes(i, attributes)) ::SetFileAttributesW(path, attributes);
        }
        if (window) ::PostMessageW(window, message, i, count);
    }
    return result;
}

}  // namespace lumora
