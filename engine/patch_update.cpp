#include "engine/patch_update.h"

#include <unordered_map>
#include <vector>

#include "engine/install_record.h"
#include "engine/install_steps.h"
#include "engine/install_transaction.h"
#include "engine/patch_apply.h"
#include "engine/patch_manifest.h"
#include "engine/payload_files.h"
#include "engine/recording_output.h"
#include "engine/update_removal.h"
#include "support/install_log.h"
#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

std::wstring upper(std::wstring text) {
    if (!text.empty()) ::CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

void logLine(const std::wstring& text) {
    writeInstallLog("%s", wideToAnsi(L"\n---" + text + L"---\n").c_str());
}

std::wstring widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

void fail(InstallContext& context, int exitCode) {
    context.exitCode = exitCode;
    postDisplay(context, DisplayRequest::Kind::ShowFailure, L"更新失败");
    postDisplay(context, DisplayRequest::Kind::EnableCloseButton);
}

void postEntryDone(void* argument, uint32_t done, uint32_t total) {
    auto* context = static_cast<InstallContext*>(argument);
    if (context->window) ::PostMessageW(context->window, MSG_CLIENT_ENTRY, done - 1, total);
}

// CRC-32 and size of a file as it is on disk; false when it cannot be read.
bool crcOfFile(const std::wstring& path, uint64_t& size, uint32_t& crc) {
    const HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    UniqueHandle file(opened);
    return crc32OfOpenFile(file.get(), size, crc);
}

// The files the patch leaves as they are (unchanged, or the new ones
// already) go into the new record as a full update would list them: with
// the size and CRC-32 the earlier record gives when it names the file with
// that size, else as read from disk.
bool keepUnwrittenFiles(const PatchManifest& manifest, const PatchCheck& check, const InstallRecord& previous,
                        const std::wstring& installDir, RecordingOutput& recording, std::wstring& failedPath) {
    std::unordered_map<std::wstring, const RecordEntry*> earlier;
    for (const RecordEntry& entry : previous.entries)
        if (!entry.folder) earlier.emplace(upper(entry.path), &entry);
    for (size_t i = 0; i < manifest.entries.size(); ++i) {
        const PatchEntry& entry = manifest.entries[i];
        const bool same = entry.operation == PatchOperation::Same;
        if (!same && !check.alreadyNew[i]) continue;
        RecordEntry kept{entry.path, false, entry.newSize, 0};
        const auto found = earlier.find(upper(entry.path));
        if (same && found != earlier.end() && found->second->size == entry.newSize) {
            kept.crc32 = found->second->crc32;
        } else if (!crcOfFile(installDir + L"\\" + entry.path, kept.size, kept.crc32)) {
            failedPath = entry.path;
            return false;
        }
        recording.keep(kept);
    }
    return true;
}

}  // namespace

bool HasPatchResource(HMODULE module) {
    return static_cast<bool>(FindPayloadResource(module, kPatchResource));
}

uint32_t PatchEntryCount(HMODULE module) {
    const PayloadView patch = FindPayloadResource(module, kPatchResource);
    if (!patch || patch.size < kPatchHeaderSize) return 0;
    const auto* count = static_cast<const uint8_t*>(patch.data) + 12;
    return uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 | uint32_t(count[3]) << 24;
}

void RunPatchUpdate(InstallContext& context) {
    postDisplay(context, DisplayRequest::Kind::ShowStartState, L"正在更新1%...");

    const PayloadView resource = FindPayloadResource(context.resourceModule, kPatchResource);
    PatchManifest manifest;
    std::string error;
    if (!parsePatch(static_cast<const uint8_t*>(resource.data), resource.size, manifest, error)) {
        logLine(L"PatchLoad: 补丁无效, 未作任何更改: " + widen(error));
        fail(context, kPatchNotApplied);
        return;
    }
    if (!RecoverEarlierRun(context.installDir)) {
        logLine(L"PatchCheck: 安装目录未能恢复, 未作任何更改");
        fail(context, kPatchNotApplied);
        return;
    }
    const PatchCheck check = checkInstalledFiles(manifest, context.installDir);
    if (!check.ok) {
        logLine(L"PatchCheck: 文件与版本 " + manifest.fromVersion + L" 不符, 未作任何更改: " + check.path + L" (" +
                widen(check.reason) + L")");
        fail(context, kPatchNotApplied);
        return;
    }

    // The record the earlier install left; the new one is written before the
    // commit, through the transaction, as a full update writes it.
    InstallRecord previous;
    const bool havePrevious = readInstallRecord(context.installDir + L"\\bin\\" + kRecordFileName, previous);

    context.exitCode = kPatchRolledBack;  // from here on, a process ended early may have begun changes
    InstallTransaction transaction(context.installDir);
    RecordingOutput recording(context.installDir, transaction);
    PatchProgress progress;
    progress.entryDone = &postEntryDone;
    progress.argument = &context;
    progress.stop = &context.stopRequested;
    PatchApplied applied = applyPatch(manifest, context.installDir, transaction, check, progress, &recording);
    std::wstring unreadable;
    if (applied.ok && !keepUnwrittenFiles(manifest, check, previous, context.installDir, recording, unreadable)) {
        applied.ok = false;
        applied.path = unreadable;
        applied.reason = "cannot be read for the install record";
    }
    if (applied.ok && !recording.writeRecords().ok()) {
        applied.ok = false;
        applied.path = L"bin\\install.rec";
        applied.reason = "the install record cannot be written";
    }
    // The kept copies go after the finish steps, as a full update's do.
    if (!applied.ok || !transaction.commit(/*cleanUpNow=*/false)) {
        if (!transaction.rollBack()) logLine(L"InstallRollback: 未能完全还原");
        logLine(L"PatchApply: 更新失败, 已还原: " + (applied.ok ? std::wstring(L"(提交)") : applied.path) + L" (" +
                widen(applied.reason) + L")");
        fail(context, kPatchRolledBack);
        return;
    }
    context.exitCode = 0;
    // Folders of the earlier install that the new version has not and that
    // the removals left empty (nothing to undo: the update stands).
    if (havePrevious) removeDroppedFolders(context.installDir, previous, recording);
    logLine(L"PatchApply: 已从 " + manifest.fromVersion + L" 更新到 " + manifest.toVersion);
    postDisplay(context, DisplayRequest::Kind::ShowPercent, L"", 100);
    if (context.finishSteps.finishInstall) context.finishSteps.finishInstall(context);
    if (context.finishSteps.registerUrlProtocol) context.finishSteps.registerUrlProtocol(context);
    transaction.cleanUpAfterCommit();
}

}  // namespace lumora
