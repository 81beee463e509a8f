// Programs registered under App Paths, read as full paths.
//
// Starting a program by a bare name ("IEXPLORE") makes Windows search the
// installer's own folder, the current folder and the PATH before App Paths,
// so a program planted in a download folder would be started. Instead the
// name is looked up here and the program started by its full path.
#pragma once

#include <string>

namespace lumora {

// The default value of the key
// HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\<keyName>
// when it names an existing file by an absolute path on a drive letter
// ("X:\..."), surrounding quotes removed; otherwise empty. Only REG_SZ,
// and REG_EXPAND_SZ without a variable in it, are read: variables would be
// expanded from this process's environment, which the user sets.
std::wstring appPathsProgram(const wchar_t* keyName);

// The browser program "IEXPLORE": App Paths\IEXPLORE.EXE (what Windows
// reads), then App Paths\IEXPLORE (Wine's shell looks the name up as given).
// Empty when neither names an existing program.
std::wstring iexploreProgram();

}  // namespace lumora
