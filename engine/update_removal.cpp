#include "engine/update_removal.h"

#include "engine/install_transaction.h"
#include "support/plain_path.h"
#include "support/text.h"

namespace lumora {

size_t removeDroppedFiles(const std::wstring& installDir, const InstallRecord& previous, RecordingOutput& recording,
                          InstallTransaction& transaction, const std::function<void(const std::wstring&)>& log) {
    size_t removed = 0;
    for (const RecordEntry& entry : previous.entries) {
        if (entry.folder || !isPlainRelativePath(entry.path) || recording.lists(entry.path)) continue;
        const std::wstring full = installDir + L"\\" + entry.path;
        if (compareWithRecord(full, entry) != FileState::Same) continue;
        const OutputResult result = transaction.removeFile(full);
        if (result.ok()) {
            ++removed;
            continue;
        }
        recording.keep(entry);
        if (log) log(formatWide(L"%ls: not taken away (error %lu), kept", entry.path.c_str(), result.error));
    }
    return removed;
}

}  // namespace lumora
