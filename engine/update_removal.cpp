#include "engine/update_removal.h"

#include <windows.h>

#include <algorithm>
#include <vector>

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

size_t removeDroppedFolders(const std::wstring& installDir, const InstallRecord& previous,
                            const RecordingOutput& recording) {
    std::vector<std::wstring> dropped;
    for (const RecordEntry& entry : previous.entries)
        if (entry.folder && isPlainRelativePath(entry.path) && !recording.lists(entry.path))
            dropped.push_back(entry.path);
    // Deepest first: a folder's subfolders go before it.
    std::sort(dropped.begin(), dropped.end(),
              [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
    size_t removed = 0;
    for (const std::wstring& relative : dropped) {
        bool plain = true;
        for (size_t i = 0; plain && i <= relative.size(); ++i)
            if (i == relative.size() || relative[i] == L'\\')
                plain = isLinkFree(installDir + L"\\" + relative.substr(0, i));
        if (plain && ::RemoveDirectoryW((installDir + L"\\" + relative).c_str())) ++removed;
    }
    return removed;
}

}  // namespace lumora
