// Restricts this process's DLL search to System32.
//
// The elevated installer is usually started from a download folder, where a
// planted DLL would be found first. Called first thing in the entry point;
// DLLs outside the KnownDLLs set are never in our import table (see
// support/system_library.h), and the few system DLLs that other system DLLs
// pull in by name are loaded from System32 up front.
//
// SetDefaultDllDirectories and SetSearchPathMode are looked up at run time
// (Windows 7 has them only with its updates); where they are missing the
// process still starts and System32 DLLs are loaded by their full path.
// Returns whether the default search was restricted.
#pragma once

namespace lumora {

bool restrictDllSearchToSystem32();

}  // namespace lumora
