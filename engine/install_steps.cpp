#include "engine/install_steps.h"

#include <windows.h>

#include "engine/archive_extraction.h"
#include "engine/install_recovery.h"
#include "engine/install_transaction.h"
#include "engine/patch_update.h"
#include "engine/payload_decoding.h"
#include "engine/install_record.h"
#include "engine/payload_files.h"
#include "engine/recording_output.h"
#include "engine/update_removal.h"
#include "support/install_log.h"
#include "support/text.h"

namespace lumora {

namespace {

void (*beforeUnpackHook)(InstallContext&, int) = nullptr;

// Install-log messages are ANSI text; ours are written as UTF-16 literals.
void logMessage(const wchar_t* message) {
    writeInstallLog("%s", wideToAnsi(message).c_str());
}

const wchar_t* failureText(const InstallContext& context) {
    return context.updateMode ? L"更新失败" : L"安装失败";
}

// Unpacks one payload resource where the module maps it, into
// `transaction` when one is given. Returns the extraction result, or -1 when
// the resource is missing.
int unpackResource(InstallContext& context, int resourceId, const std::wstring& folder, UINT message,
                   EntryOutput* output, PayloadDecoding* decoding, bool* resourceMissing = nullptr) {
    const PayloadView archive = FindPayloadResource(context.resourceModule, resourceId);
    if (resourceMissing) *resourceMissing = !archive;
    if (!archive) return -1;
    if (beforeUnpackHook) beforeUnpackHook(context, resourceId);
    UnzipOptions options;
    options.output = output;
    options.stop = &context.stopRequested;
    if (decoding) options.prepared = decoding->archive(resourceId);
    return unzip_7z_file(archive, folder, context.window, message, options);
}

// Puts the folder back as it was before this run; logged only when that is
// not possible (what is left stays for the next run to put back).
void rollBack(InstallTransaction* transaction) {
    if (transaction && !transaction->rollBack()) logMessage(L"\n---InstallRollback: 未能完全还原---\n");
}

}  // namespace

bool RecoverEarlierRun(const std::wstring& installDir) {
    std::wstring note;
    switch (RecoverInstallFolder(installDir, WorkFolderOrigin::Found, &note)) {
        case RecoveryResult::Clean:
            return true;
        case RecoveryResult::SetAside:
            logMessage((L"\n---InstallRecover: 工作目录不是本程序的, 未使用, 已移开: " + note + L"---\n").c_str());
            return true;
        case RecoveryResult::RolledBack:
            logMessage(L"\n---InstallRecover: 已还原上次未完成的安装---\n");
            return true;
        case RecoveryResult::Completed:
            return true;
        case RecoveryResult::InUse:
            logMessage(L"\n---InstallRecover: 安装目录正被另一个安装程序使用---\n");
            return false;
        case RecoveryResult::Incomplete:
            logMessage(L"\n---InstallRecover: 未能还原上次未完成的安装---\n");
            return false;
    }
    return false;
}

namespace {

uint32_t countResource(InstallContext& context, int resourceId, bool& found) {
    const PayloadView archive = FindPayloadResource(context.resourceModule, resourceId);
    found = static_cast<bool>(archive);
    return found ? getunzipfilenum(archive) : 0;
}

}  // namespace

void setBeforeUnpackHook(void (*hook)(InstallContext&, int)) {
    beforeUnpackHook = hook;
}

bool PrepareEntryCounts(InstallContext& context) {
    if (HasPatchResource(context.resourceModule)) {
        // A patch's progress runs over its entries alone. Until it has been
        // applied, the process reports it as not applied.
        context.exitCode = kPatchNotApplied;
        const uint32_t entries = PatchEntryCount(context.resourceModule);
        context.siteWeight = 0;
        context.clientWeight = entries ? static_cast<int32_t>(entries) : 1;
        return true;
    }
    bool loaded = false;
    uint32_t siteCount = countResource(context, kSiteArchiveResource, loaded);
    if (!loaded) return false;
    context.siteWeight = siteCount ? static_cast<int32_t>(siteCount) : 1000;

    uint32_t clientCount = countResource(context, kClientArchiveResource, loaded);
    if (!loaded) return false;
    context.clientWeight += clientCount ? static_cast<int32_t>(clientCount) : 1500;
    return true;
}

namespace {

// The site package into `output` (the transaction itself, or what records
// into it); `transaction` is rolled back on failure.
bool installSitePackageInto(InstallContext& context, const std::wstring& folder, InstallTransaction* transaction,
                            EntryOutput* output, PayloadDecoding* decoding) {
    bool missing = false;
    int result = unpackResource(context, kSiteArchiveResource, folder, MSG_SITE_ENTRY, output, decoding, &missing);
    if (missing) return false;
    if (result != 0) {
        rollBack(transaction);
        logMessage(L"\n---nqSiteInstall: 解压失败---\n");
        postDisplay(context, DisplayRequest::Kind::ShowFailureOnBar, failureText(context));
        postDisplay(context, DisplayRequest::Kind::EnableCloseButton);
        return false;
    }
    return true;
}

}  // namespace

bool InstallSitePackage(InstallContext& context, const std::wstring& folder, InstallTransaction* transaction,
                        PayloadDecoding* decoding) {
    return installSitePackageInto(context, folder, transaction, transaction, decoding);
}

void RunInstall(InstallContext& context, PayloadDecoding* decoding) {
    if (HasPatchResource(context.resourceModule)) {
        RunPatchUpdate(context);
        return;
    }
    // The window picks the label (page mode or the small bar) and puts its
    // own shownPercent on the bar; page mode only exists outside update mode.
    postDisplay(context, DisplayRequest::Kind::ShowStartState,
                context.updateMode ? L"正在更新1%..." : L"正在安装1%...");

    // The site package and the client archive are one transaction; what an
    // earlier run left unfinished in the folder is settled before it.
    // What is written is noted, and the record of it (install_record.h) is
    // written through the transaction before its commit.
    InstallTransaction transaction(context.installDir);
    RecordingOutput recording(context.installDir, transaction);
    std::vector<std::wstring> productNames;
    for (int resourceId : {kSiteArchiveResource, kClientArchiveResource}) {
        const std::vector<std::wstring> names = topLevelNames(FindPayloadResource(context.resourceModule, resourceId));
        productNames.insert(productNames.end(), names.begin(), names.end());
    }
    transaction.setProductNames(productNames);
    const bool recovered = RecoverEarlierRun(context.installDir);
    // What the earlier install left (read once its unfinished run is settled).
    InstallRecord previous;
    const bool havePrevious =
        recovered && readInstallRecord(context.installDir + L"\\bin\\" + kRecordFileName, previous);
    if (!recovered || !installSitePackageInto(context, context.installDir, &transaction, &recording, decoding)) {
        rollBack(&transaction);
        logMessage(L"\n---InstallSiteZip: 安装失败---\n");
        postDisplay(context, DisplayRequest::Kind::ShowFailure, failureText(context));
        postDisplay(context, DisplayRequest::Kind::EnableCloseButton);
        return;
    }

    int result =
        unpackResource(context, kClientArchiveResource, context.installDir, MSG_CLIENT_ENTRY, &recording, decoding);
    // Files of the earlier install that this payload no longer has go with
    // this transaction; the record then lists what stands after the commit.
    if (result == 0 && havePrevious)
        removeDroppedFiles(context.installDir, previous, recording, transaction, [](const std::wstring& line) {
            writeInstallLog("\n---InstallRecord: %s---\n", wideToAnsi(line).c_str());
        });
    if (result == 0 && !recording.writeRecords().ok()) result = -1;
    // An update's window closes by itself once the worker has ended: its
    // kept copies are deleted while the finish steps and the window's own
    // closing run, not before them. A first install's finish page waits
    // for the user, who may close it at once: it is cleaned up first.
    if (result == 0 && !transaction.commit(/*cleanUpNow=*/!context.updateMode)) result = -1;
    if (result == 0) {
        if (havePrevious) removeDroppedFolders(context.installDir, previous, recording);
        postDisplay(context, DisplayRequest::Kind::ShowPercent, L"", 100);
        if (context.finishSteps.finishInstall) context.finishSteps.finishInstall(context);
        if (context.finishSteps.registerUrlProtocol) context.finishSteps.registerUrlProtocol(context);
        transaction.cleanUpAfterCommit();
        return;
    }
    rollBack(&transaction);
    logMessage(L"\n---nqInstall: 解压失败---\n");
    postDisplay(context, DisplayRequest::Kind::ShowFailure, failureText(context));
    postDisplay(context, DisplayRequest::Kind::EnableCloseButton);
}

}  // namespace lumora
