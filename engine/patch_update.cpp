#include "engine/patch_update.h"

#include "engine/install_steps.h"
#include "engine/install_transaction.h"
#include "engine/patch_apply.h"
#include "engine/patch_manifest.h"
#include "engine/payload_files.h"
#include "support/install_log.h"
#include "support/text.h"

namespace lumora {
namespace {

void logLine(const std::wstring& text) {
    writeInstallLog("%s", wideToAnsi(L"\n---" + text + L"---\n").c_str());
}

std::wstring widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

void show(InstallContext& context, DisplayRequest::Kind kind, const wchar_t* text = L"", int value = 0) {
    DisplayRequest request;
    request.kind = kind;
    request.text = text;
    request.value = value;
    context.display.post(context.window, std::move(request));
}

void fail(InstallContext& context, int exitCode) {
    context.exitCode = exitCode;
    show(context, DisplayRequest::Kind::ShowFailure, L"更新失败");
    show(context, DisplayRequest::Kind::EnableCloseButton);
}

void postEntryDone(void* argument, uint32_t done, uint32_t total) {
    auto* context = static_cast<InstallContext*>(argument);
    if (context->window) ::PostMessageW(context->window, MSG_CLIENT_ENTRY, done - 1, total);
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
    show(context, DisplayRequest::Kind::ShowStartState, L"正在更新1%...");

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

    context.exitCode = kPatchRolledBack;  // from here on, a process ended early may have begun changes
    InstallTransaction transaction(context.installDir);
    PatchProgress progress;
    progress.entryDone = &postEntryDone;
    progress.argument = &context;
    progress.stop = &context.stopRequested;
    const PatchApplied applied = applyPatch(manifest, context.installDir, transaction, check, progress);
    if (!applied.ok || !transaction.commit()) {
        if (!transaction.rollBack()) logLine(L"InstallRollback: 未能完全还原");
        logLine(L"PatchApply: 更新失败, 已还原: " + (applied.ok ? std::wstring(L"(提交)") : applied.path) + L" (" +
                widen(applied.reason) + L")");
        fail(context, kPatchRolledBack);
        return;
    }
    context.exitCode = 0;
    logLine(L"PatchApply: 已从 " + manifest.fromVersion + L" 更新到 " + manifest.toVersion);
    show(context, DisplayRequest::Kind::ShowPercent, L"", 100);
    if (context.finishSteps.finishInstall) context.finishSteps.finishInstall(context);
    if (context.finishSteps.registerUrlProtocol) context.finishSteps.registerUrlProtocol(context);
}

}  // namespace lumora
