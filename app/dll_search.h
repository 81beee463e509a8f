// Restricts this process's DLL search to System32.
//
// The elevated installer is usually started from a download folder, where a
// planted DLL would be found first. Called first thing in the entry point;
// DLLs outside the KnownDLLs set are never in our import table (see
// support/system_library.h), and the few system DLLs that other system DLLs
// pull in by name are loaded from System32 up front.
#pragma once

namespace lumora {

void restrictDllSearchToSystem32();

}  // namespace lumora
