#include "engine/entry_output.h"

#include <windows.h>

#include "engine/file_attributes.h"
#include "engine/sevenzip_archive.h"

namespace lumora {

OutputResult writeWholeFile(const wchar_t* path, const uint8_t* data, size_t size) {
    SevenZipOutputFile output;
    if (unsigned long error = output.open(path)) return {OutputStage::Create, error};
    if (unsigned long error = output.write(data, size)) return {OutputStage::Write, error};
    if (unsigned long error = output.close()) return {OutputStage::Close, error};
    return {};
}

OutputResult PlainEntryOutput::createFolder(const wchar_t* path) {
    ::CreateDirectoryW(path, nullptr);
    return {};
}

OutputResult PlainEntryOutput::writeFile(const OutputFile& file) {
    OutputResult result = writeWholeFile(file.path, file.data, file.size);
    uint32_t attributes = 0;
    if (result.ok() && file.hasAttributes && attributesToApply(file.attributes, attributes))
        ::SetFileAttributesW(file.path, attributes);
    return result;
}

}  // namespace lumora
