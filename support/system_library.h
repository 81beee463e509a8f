// Loads a Windows system DLL from System32 only, at run time.
//
// The installer runs elevated from folders such as Downloads, where a planted
// DLL would win the normal search. Every DLL that is not a KnownDLL is kept out
// of the import table and reached through this class instead, which asks the
// loader for System32 and nothing else.
#pragma once

#include "support/unique_resource.h"

namespace lumora {

class SystemLibrary {
public:
    explicit SystemLibrary(const wchar_t* name)
        : module_(::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}

    bool loaded() const { return module_.valid(); }

    // The exported function `name` as a pointer of type F, or null.
    template <typename F>
    F proc(const char* name) const {
        if (!module_) return nullptr;
        return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module_.get(), name)));
    }

private:
    UniqueLibrary module_;
};

}  // namespace lumora
