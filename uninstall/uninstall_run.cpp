/*
 * Uninstalls either the client or one site, depending on where the original uninstaller sits.
 * runUninstall locates the install folder, refuses unsuitable places, reads the install record and
 * collects the sites. It then ends running clients, removes the recorded files, removes
 * registrations, and removes records and folders. The exit code is set from the removal report.
 * Progress goes to job.progress at 5, 10, 10 to 80, 90 and 100 percent, and each step is logged
 * through logUninstall.
 */
#include "uninstall/uninstall_run.h"

#include <algorithm>
#include <vector>

#include "engine/client_termination.h"
#include "engine/install_context.h"
#include "engine/install_record.h"
#include "engine/recorded_removal.h"
#include "engine/site_config.h"
#include "engine/uninstall_folder.h"
#include "support/install_log.h"
#include "support/plain_path.h"
#include "support/text.h"
#include "support/unique_resource.h"
#include "system/app_entry.h"
#include "system/finish_actions.h"
#include "system/product_keys.h"
#include "system/uninstall_entry.h"
#include "uninstall/self_copy.h"

namespace lumora {
namespace {

struct Site {
    std::wstring folder;
    std::wstring code;
    std::wstring displayName;
};

// A reparse point does not count as a folder, even when it has the directory attribute.
bool isFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Top-level plain folders (not bin\) that hold a site's record and app.xml.
std::vector<std::wstring> siteFoldersIn(const std::wstring& installDir) {
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW found;
    UniqueFindHandle find(::FindFirstFileW((installDir + L"\\*").c_str(), &found));
    if (!find) return folders;
    do {
        const std::wstring name = found.cFileName;
        // The loop skips the dot entries, bin, plain files and reparse points. A remaining folder
        // counts as a site only when its record path is link-free and both the record and app.xml
        // exist. Folder names are returned without the install path.
        if (name == L"." || name == L".." || equalsNoCase(name, L"bin") ||
            !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::wstring folder = installDir + L"\\" + name;
        if (isFolder(folder) && isLinkFree(folder + L"\\" + kRecordFileName) &&
            ::GetFileAttributesW((folder + L"\\" + kRecordFileName).c_str()) != INVALID_FILE_ATTRIBUTES &&
            ::GetFileAttributesW((folder + L"\\app.xml").c_str()) != INVALID_FILE_ATTRIBUTES)
            folders.push_back(name);
    } while (::FindNextFileW(find.get(), &found));
    return folders;
}

Site readSite(const std::wstring& installDir, const std::wstring& folder) {
    // The code and display name stay empty when the config path is not link-free.
    Site site{folder, {}, {}};
    const std::wstring config = installDir + L"\\" + folder + L"\\app.xml";
    if (isLinkFree(config)) ReadSiteConfig(config, site.code, site.displayName);
    return site;
}

void endClients(const std::wstring& folder, const std::wstring& siteFolder) {
    InstallContext context;
    context.installDir = folder;
    context.siteFolder = siteFolder;
    TerminateClientProcesses(context);
}

void removeSiteRegistration(const std::wstring& installDir, const Site& site) {
    const std::wstring siteDir = installDir + L"\\" + site.folder;
    const std::wstring uninstaller = siteDir + L"\\UnInstall.exe";
    // Shortcuts are removed only when the display name is known. The uninstall entry is removed in
    // every case.
    if (!site.displayName.empty())
        AppEntry{siteDir + L"\\" + site.folder + L".exe", site.displayName, site.folder}.removeShortcuts(uninstaller);
    removeUninstallEntry(site.folder, uninstaller);
    // A site key is removed only when the code is known and is not kOwnSiteCode.
    if (!site.code.empty() && !equalsNoCase(site.code, kOwnSiteCode)) removeSiteKey(site.code, installDir);
    logUninstall(L"site " + site.folder + L": shortcuts, uninstall entry and site key removed");
}

void removeClientRegistration(const std::wstring& installDir) {
    const std::wstring client = installDir + L"\\bin\\Lumora.exe";
    const std::wstring uninstaller = installDir + L"\\bin\\UnInstall.exe";
    AppEntry{client, kProductName, kProductName}.removeShortcuts(uninstaller);
    removeUninstallEntry(kProductName, uninstaller);
    removeAutoStart(client);
    unregisterUrlProtocol(installDir);
    removeProductKeys(installDir);
    logUninstall(L"client: shortcuts, uninstall entry, auto-start, URL protocol and product keys removed");
}

bool hasAnything(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!find) return false;
    do {
        // wcscmp returns nonzero for a different name, so any entry other than "." and ".."
        // counts.
        if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L"..")) return true;
    } while (::FindNextFileW(find.get(), &found));
    return false;
}

}  // namespace

void logUninstall(const std::wstring& text) {
    // The text is converted to the ANSI code page and framed by ---UnInstall: --- lines.
    writeInstallLog("\n---UnInstall: %s---\n", wideToAnsi(text).c_str());
}

UninstallOutcome runUninstall(const UninstallJob& job) {
    UninstallOutcome outcome;
    // job.progress is optional: when it is empty, progress reports are dropped.
    auto progress = [&job](int percent) {
        if (job.progress) job.progress(percent);
    };
    UninstallPlace place;
    // Both refusals return kExitFailed before anything on disk or in the registry has changed.
    if (!locateUninstall(job.uninstallerPath, place)) {
        logUninstall(L"refused: cannot tell the install folder from " + job.uninstallerPath);
        outcome.exitCode = kExitFailed;
        return outcome;
    }
    const Refusal refusal = refusalOf(place);
    if (refusal != Refusal::None) {
        logUninstall(L"refused: " + place.installDir + L" is " + refusalText(refusal));
        outcome.exitCode = kExitFailed;
        return outcome;
    }
    logUninstall(std::wstring(place.client ? L"client" : L"site ") + (place.client ? L"" : place.ownFolder) + L" in " +
                 place.installDir);

    const std::wstring ownRecord = place.ownFolder + L"\\" + kRecordFileName;
    InstallRecord record;
    std::vector<size_t> badLines;
    // Record lines that are not plain entries are only logged. Removal goes on with the rest of
    // the record.
    readInstallRecord(place.installDir + L"\\" + ownRecord, record, &badLines);
    for (size_t line : badLines)
        logUninstall(formatWide(L"record line %u is not a plain entry: skipped", unsigned(line)));

    std::vector<Site> sites;
    // A client uninstall takes every site in the install folder with it; a site uninstall takes
    // only its own.
    if (place.client) {
        for (const std::wstring& folder : siteFoldersIn(place.installDir))
            sites.push_back(readSite(place.installDir, folder));
    } else {
        sites.push_back(readSite(place.installDir, place.ownFolder));
    }
    progress(5);

    // Clients are ended before any file is removed. For the client, this covers the client itself
    // and then each site.
    if (place.client) {
        endClients(place.installDir, kProductName);
        for (const Site& site : sites) endClients(place.installDir, site.folder);
    } else {
        // For a site, the install folder handed over is the site's own folder.
        endClients(place.installDir + L"\\" + place.ownFolder, place.ownFolder);
    }
    progress(10);

    RemovalOptions options;
    options.asideFolder = job.asideFolder;
    options.selfPath = job.uninstallerPath;
    options.log = [](const std::wstring& line) { logUninstall(line); };
    // The files are most of the work: 10% to 80% of the bar, in steps of 1%.
    int shown = 10;
    options.progress = [&](size_t handled, size_t files) {
        // For example, 35 of 100 files handled gives 10 + 35*70/100 = 45. The callback fires only
        // when the percentage changes, and zero files gives 10.
        const int percent = 10 + static_cast<int>(files ? handled * 70 / files : 0);
        if (percent != shown) progress(shown = percent);
    };
    RecordedRemoval removal(place.installDir, options);
    removal.removeFiles(record);
    progress(80);

    // Registrations are removed only after the files are gone.
    for (const Site& site : sites) removeSiteRegistration(place.installDir, site);
    if (place.client) removeClientRegistration(place.installDir);
    removeEmptyMakerKeys();
    progress(90);

    // The site records are removed late. A site uninstall removes only its own; the client removes
    // each site's record and then its own.
    for (const Site& site : sites) {
        if (!place.client && !equalsNoCase(site.folder, place.ownFolder)) continue;
        removal.removeFile(site.folder + L"\\" + kRecordFileName);
    }
    if (place.client) removal.removeFile(ownRecord);
    // Folders are removed last, after every file, records included.
    removal.removeFolders(record);
    if (place.client) {
        // The empty path stands for the install folder itself.
        removal.removeFolder(L"");
        // The parent folder is considered only when it is named kMakerFolder, is not refused and
        // is link-free. When it is empty it is removed now; otherwise it is left for restart.
        const size_t slash = place.installDir.rfind(L'\\');
        const std::wstring parent = place.installDir.substr(0, slash);
        if (slash != std::wstring::npos && equalsNoCase(parent.substr(parent.rfind(L'\\') + 1), kMakerFolder) &&
            refusalOfFolder(parent) == Refusal::None && isLinkFree(parent)) {
            if (!hasAnything(parent))
                ::RemoveDirectoryW(parent.c_str());
            else
                removal.leaveForRestart(parent);
        }
    }
    progress(100);

    const RemovalReport& report = removal.report();
    // top is the folder the user knows: the install folder for the client, or the site's folder
    // for a site.
    const std::wstring top = place.client ? place.installDir : place.installDir + L"\\" + place.ownFolder;
    const bool topAtRestart = std::any_of(report.foldersAtRestart.begin(), report.foldersAtRestart.end(),
                                          [&](const std::wstring& folder) { return isSamePath(folder, top); });
    // keptFolder is reported when top still exists and is not already queued for deletion at
    // restart.
    if (::GetFileAttributesW(top.c_str()) != INVALID_FILE_ATTRIBUTES && !topAtRestart) outcome.keptFolder = top;
    // Any failure gives 1603, even when a restart is also needed. Otherwise a restart gives 3010,
    // and 0 means everything is gone.
    outcome.exitCode = !report.failed.empty()   ? kExitFailed
                       : report.restartNeeded() ? kExitRestartNeeded
                                                : kExitRemoved;
    logUninstall(formatWide(L"%u files removed, %u changed and kept, %u skipped, %u at restart, %u failed; exit %lu",
                            unsigned(report.removed), unsigned(report.changed.size()), unsigned(report.skipped.size()),
                            unsigned(report.atRestart.size()), unsigned(report.failed.size()), outcome.exitCode));
    if (!outcome.keptFolder.empty()) logUninstall(L"still holds files: " + outcome.keptFolder);
    return outcome;
}

}  // namespace lumora
