// Test helper: writes patch resources (engine/patch_manifest.h) from a list
// of entries, so that tests can make good patches and spoil them one field
// at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/patch_manifest.h"

namespace lumora::test {

struct BuildEntry {
    PatchOperation operation = PatchOperation::Same;
    std::string path;  // UTF-8 as stored
    uint64_t oldSize = 0;
    Sha256Digest oldSha{};
    uint64_t newSize = 0;
    Sha256Digest newSha{};
    std::string data;
    bool hasAttributes = false;
    uint32_t attributes = 0;
    uint8_t rawOperation = 0xff;  // when not 0xff, stored instead of `operation`
};

BuildEntry sameFile(const std::string& path, const std::string& content);
BuildEntry patchedFile(const std::string& path, const std::string& oldContent, const std::string& newContent,
                       const std::string& frame);
BuildEntry addedFile(const std::string& path, const std::string& content, const std::string& frame);
BuildEntry removedFile(const std::string& path, const std::string& content);
BuildEntry folder(const std::string& path);

struct BuildOptions {
    uint32_t formatVersion = kPatchFormatVersion;
    std::string fromVersion = "1.0.0.1";
    std::string toVersion = "1.0.0.2";
    int64_t countAdjust = 0;   // added to the true entry count
    std::string afterEntries;  // bytes after the last entry, inside the manifest
    std::string afterData;     // bytes after the data
};

std::string buildPatch(const std::vector<BuildEntry>& entries, const BuildOptions& options = BuildOptions());

// Recomputes the checksum of a patch whose bytes were changed.
void reseal(std::string& patch);

// A zstd frame of `content` in raw blocks (no compressor needed).
std::string rawFrame(const std::string& content, uint8_t windowExponent = 0xff);

std::string fixtureText(const wchar_t* name);

}  // namespace lumora::test
