/*
 * Opens the site and client archives from the module's resources and, when both open, builds one
 * block pipeline over them, with the site archive at index 0 and the client at 1. archive() pairs
 * the matching reader with that shared pipeline, and startWriting() passes the release on to it.
 */
#include "engine/payload_decoding.h"

#include <new>
#include <vector>

#include "engine/payload_files.h"

namespace lumora {

namespace {

bool openPayload(HMODULE module, int resourceId, SevenZipArchive& reader) {
    const PayloadView view = FindPayloadResource(module, resourceId);
    return view && reader.open(view.data, view.size) == 0;
}

}  // namespace

PayloadDecoding::PayloadDecoding(HMODULE module) {
    // A failed open or a failed nothrow allocation leaves pipeline_ null, so ready() is false and
    // archive() returns empty.
    if (!openPayload(module, kSiteArchiveResource, site_) || !openPayload(module, kClientArchiveResource, client_))
        return;
    // Site package first: it is written first.
    const std::vector<const SevenZipArchive*> archives = {&site_, &client_};
    pipeline_.reset(new (std::nothrow)
                        BlockPipeline(archives, BlockPipeline::defaultSettings(archives, /*writerWaits=*/true)));
}

PreparedArchive PayloadDecoding::archive(int resourceId) {
    PreparedArchive prepared;
    if (!pipeline_) return prepared;
    prepared.pipeline = pipeline_.get();
    if (resourceId == kSiteArchiveResource) {
        prepared.reader = &site_;
        prepared.index = 0;
    } else if (resourceId == kClientArchiveResource) {
        prepared.reader = &client_;
        prepared.index = 1;
    }
    return prepared;
}

void PayloadDecoding::startWriting() {
    if (pipeline_) pipeline_->startWriting();
}

}  // namespace lumora
