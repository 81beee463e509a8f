#include "engine/payload_files.h"

#include <cstring>

#include "support/unique_resource.h"

namespace lumora {

PayloadView FindPayloadResource(HMODULE module, int resourceId) {
    if (!module) module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"INSTALLSOFT");
    if (!found) return {};
    HGLOBAL loaded = ::LoadResource(module, found);
    DWORD size = ::SizeofResource(module, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data || size == 0) return {};
    return {data, size};
}

PayloadBuffer LoadPayloadResource(HMODULE module, int resourceId) {
    PayloadView view = FindPayloadResource(module, resourceId);
    if (!view) return {};
    auto* copy = static_cast<uint8_t*>(std::malloc(view.size));
    if (!copy) return {};
    std::memcpy(copy, view.data, view.size);
    return PayloadBuffer(copy, view.size);
}

std::string MakeTempWorkDir(const char* name) {
    char temp[MAX_PATH + 1] = {};
    DWORD length = ::GetTempPathA(MAX_PATH + 1, temp);
    if (length > MAX_PATH) length = 0;
    std::string folder = std::string(temp, length) + name;
    for (size_t i = 0; i < folder.size(); ++i) {
        if (folder[i] == '\\' && i > 0) ::CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
    }
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

int WriteBufferToFile(const std::wstring& path, const void* data, size_t size) {
    UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 1;
    DWORD written = 0;
    if (!::WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) || written != size) return 1;
    return 0;
}

}  // namespace lumora
