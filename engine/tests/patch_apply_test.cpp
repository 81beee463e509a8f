// Checking and applying patches on real files under Wine, through the install
// transaction: a patch that applies leaves exactly the new tree; an installed
// file that is not the version patched from stops it before any change; a
// rebuilt file that is not the new one rolls everything back.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/install_transaction.h"
#include "engine/patch_apply.h"
#include "engine/tests/patch_builder.h"
#include "engine/tests/test_support.h"
#include "support/text.h"

namespace lumora {
namespace {

using Tree = std::map<std::string, std::string>;  // "path" -> contents, "path/" for a folder

// Writes bytes to path after creating each missing parent folder. The search for separators starts
// at index 3, so for a drive path such as C:\a\b\f.bin the first prefix created is C:\a, not the
// drive root. CreateDirectoryW fails without harm on folders that already exist, so its result is
// ignored. Only the file write is asserted, and the path goes into the failure message.
void put(const std::wstring& path, const std::string& bytes) {
    for (size_t cut = path.find(L'\\', 3); cut != std::wstring::npos; cut = path.find(L'\\', cut + 1))
        ::CreateDirectoryW(path.substr(0, cut).c_str(), nullptr);
    ASSERT_TRUE(test::writeFile(path, bytes.data(), bytes.size())) << wideToUtf8(path);
}

// Reads a folder into a Tree so that whole installs compare with one map equality. A folder
// becomes its relative path plus "/" with empty contents, and a file becomes its path with its
// full bytes. A file and a folder of the same name therefore never match, and any extra, missing
// or altered item makes two trees differ.
Tree treeOf(const std::wstring& folder) {
    Tree tree;
    for (const std::wstring& relative : test::listTree(folder)) {
        const std::wstring full = folder + L"\\" + relative;
        if (test::folderExists(full))
            tree[wideToUtf8(relative) + "/"] = "";
        else
            tree[wideToUtf8(relative)] = test::readFile(full);
    }
    return tree;
}

// Does the reverse of treeOf. A key ending in "/" becomes a folder with the slash stripped, and
// any other key becomes a file written through put. Because put also creates the parents, the
// order in which the map hands out keys does not matter.
void plant(const std::wstring& folder, const Tree& tree) {
    for (const auto& [path, contents] : tree) {
        const std::wstring full = folder + L"\\" + utf8ToWide(path);
        if (!path.empty() && path.back() == '/')
            ::CreateDirectoryW(full.substr(0, full.size() - 1).c_str(), nullptr);
        else
            put(full, contents);
    }
}

class PatchApplyTest : public ::testing::Test {
protected:
    // Each test starts from the old install, built from three fixture resources. An empty old
    // program means its fixture could not be loaded, which would make every later tree comparison
    // meaningless.
    void SetUp() override {
        oldBin = test::fixtureText(L"OLD_BIN");
        newBin = test::fixtureText(L"NEW_BIN");
        added = test::fixtureText(L"ADDED_BIN");
        ASSERT_FALSE(oldBin.empty());
        dir = scratch / L"Lumora";
        ::CreateDirectoryW(dir.c_str(), nullptr);
        // This is the installed tree before the patch. gone.dll is present for the patch to
        // remove, and res is empty, so res\sound must be created by the apply.
        before = {{"bin/", ""},
                  {"bin\\Lumora.exe", oldBin},
                  {"bin\\same.dll", "unchanged"},
                  {"bin\\gone.dll", "old only"},
                  {"res/", ""}};
        // This is the expected tree afterwards. gone.dll is absent, res\sound exists only because
        // the added file is written under it, and res\empty comes from its own folder entry.
        after = {{"bin/", ""},       {"bin\\Lumora.exe", newBin}, {"bin\\same.dll", "unchanged"},
                 {"res/", ""},       {"res\\sound/", ""},         {"res\\sound\\new.wav", added},
                 {"res\\empty/", ""}};
        // The order of entries is relied on: index 2 is the patched program and index 4 the added
        // file, and the rollback test swaps them.
        entries = {
            test::folder("bin"),
            test::sameFile("bin\\same.dll", "unchanged"),
            test::patchedFile("bin\\Lumora.exe", oldBin, newBin, test::fixtureText(L"PATCH_ZST")),
            test::removedFile("bin\\gone.dll", "old only"),
            test::addedFile("res\\sound\\new.wav", added, test::fixtureText(L"ADDED_ZST")),
            test::folder("res\\empty"),
        };
        // The planted tree is compared with before so that a failed setup is not mistaken for a
        // failed apply.
        plant(dir, before);
        ASSERT_EQ(treeOf(dir), before);
    }

    // Builds the patch bytes and parses them. The bytes are kept in a member so they outlive the
    // returned manifest, whose entries reach their data through a pointer and a size. EXPECT is
    // used rather than ASSERT because gtest's fatal assertions only compile in functions returning
    // void.
    PatchManifest parsed(const std::vector<test::BuildEntry>& list) {
        patchBytes = test::buildPatch(list);
        PatchManifest manifest;
        std::string error;
        EXPECT_TRUE(parsePatch(reinterpret_cast<const uint8_t*>(patchBytes.data()), patchBytes.size(), manifest, error))
            << error;
        return manifest;
    }

    test::ScratchFolder scratch;
    std::wstring dir;
    std::string oldBin, newBin, added, patchBytes;
    Tree before, after;
    std::vector<test::BuildEntry> entries;
};

TEST_F(PatchApplyTest, AppliedPatchLeavesExactlyTheNewTree) {
    const PatchManifest manifest = parsed(entries);
    const PatchCheck check = checkInstalledFiles(manifest, dir);
    ASSERT_TRUE(check.ok) << wideToUtf8(check.path) << ": " << check.reason;
    InstallTransaction transaction(dir);
    uint32_t calls = 0, lastDone = 0, lastTotal = 0;
    // The progress callback is a plain function taking a void* argument. The lambda therefore
    // captures nothing and reaches the three counters through this struct of pointers.
    struct Counter {
        uint32_t *calls, *done, *total;
    } counter{&calls, &lastDone, &lastTotal};
    PatchProgress progress;
    progress.argument = &counter;
    progress.entryDone = [](void* a, uint32_t done, uint32_t total) {
        auto* c = static_cast<Counter*>(a);
        ++*c->calls;
        *c->done = done;
        *c->total = total;
    };
    const PatchApplied applied = applyPatch(manifest, dir, transaction, check, progress);
    ASSERT_TRUE(applied.ok) << wideToUtf8(applied.path) << ": " << applied.reason;
    ASSERT_TRUE(transaction.commit());
    EXPECT_EQ(treeOf(dir), after);
    // The callback runs once per entry, six times here, with folders and unchanged files included,
    // and its last call reports done equal to total.
    EXPECT_EQ(calls, entries.size());
    EXPECT_EQ(lastDone, entries.size());
    EXPECT_EQ(lastTotal, entries.size());
}

TEST_F(PatchApplyTest, AlreadyPresentNewFilesAndAlreadyRemovedFilesAreFine) {
    // These two edits put the install partly ahead of the patch: new.wav already holds the new
    // bytes and gone.dll is already deleted. The check accepts both states, and the apply still
    // ends at exactly the after tree.
    put(dir + L"\\res\\sound\\new.wav", added);
    ::DeleteFileW((dir + L"\\bin\\gone.dll").c_str());
    const PatchManifest manifest = parsed(entries);
    const PatchCheck check = checkInstalledFiles(manifest, dir);
    ASSERT_TRUE(check.ok);
    InstallTransaction transaction(dir);
    ASSERT_TRUE(applyPatch(manifest, dir, transaction, check).ok);
    ASSERT_TRUE(transaction.commit());
    EXPECT_EQ(treeOf(dir), after);
}

// A run ended after its commit leaves the new version: the same patch then
// passes its check and applies without writing anything.
TEST_F(PatchApplyTest, PatchAppliedTwiceFindsTheNewVersionAndLeavesIt) {
    const PatchManifest manifest = parsed(entries);
    // The second run starts from the after tree, so its check must accept files already at the new
    // version. Both runs must end with the same tree.
    for (int run = 0; run < 2; ++run) {
        const PatchCheck check = checkInstalledFiles(manifest, dir);
        ASSERT_TRUE(check.ok) << "run " << run << ": " << wideToUtf8(check.path) << ": " << check.reason;
        InstallTransaction transaction(dir);
        ASSERT_TRUE(applyPatch(manifest, dir, transaction, check).ok) << "run " << run;
        ASSERT_TRUE(transaction.commit());
        EXPECT_EQ(treeOf(dir), after) << "run " << run;
    }
}

// Each row spoils the installed version; the check names the file and the
// folder stays exactly as it was.
TEST_F(PatchApplyTest, InstalledFilesNotOfTheOldVersionStopThePatchBeforeAnyChange) {
    // Flips the lowest bit of the byte at offset 4321 and keeps the size, so only a content
    // comparison can catch it. The fixture program must be longer than 4321 bytes.
    std::string flipped = oldBin;
    flipped[4321] ^= 1;
    const struct {
        const char* name;
        const char* path;      // planted (or removed when `contents` is null)
        const char* contents;  // or null
        std::string bytes;     // used when contents is "" and bytes given
        const char* named;     // the file the check names
        const char* reason;
    } rows[] = {
        {"one byte of a patched file flipped", "bin\\Lumora.exe", "", flipped, "bin\\Lumora.exe", "content differs"},
        {"a patched file cut short", "bin\\Lumora.exe", "", oldBin.substr(1), "bin\\Lumora.exe", "size differs"},
        {"a patched file missing", "bin\\Lumora.exe", nullptr, "", "bin\\Lumora.exe", "missing"},
        {"a file to remove changed", "bin\\gone.dll", "changed by someone", "", "bin\\gone.dll", "differs"},
        {"an added file present with other bytes", "res\\sound\\new.wav", "other", "", "res\\sound\\new.wav",
         "not the new file"},
        {"an unchanged file missing", "bin\\same.dll", nullptr, "", "bin\\same.dll", "missing"},
        {"an unchanged file of another size", "bin\\same.dll", "unchanged!", "", "bin\\same.dll", "size differs"},
        {"a file where a folder goes", "res\\empty", "a file", "", "res\\empty", "folder"},
    };
    const PatchManifest manifest = parsed(entries);
    // Every row starts from a fresh copy of before, so the spoiled file of one row cannot carry
    // over into the next.
    for (const auto& row : rows) {
        test::removeTree(dir);
        ::CreateDirectoryW(dir.c_str(), nullptr);
        plant(dir, before);
        const std::wstring path = dir + L"\\" + utf8ToWide(row.path);
        // A null contents deletes the file, and an empty contents writes the row's bytes. Any
        // other contents writes that text; for example, "unchanged!" is one byte longer than
        // "unchanged", hence "size differs".
        if (!row.contents)
            ::DeleteFileW(path.c_str());
        else
            put(path, *row.contents ? std::string(row.contents) : row.bytes);
        // The spoiled tree is captured after the edit, so the final comparison shows that the
        // failed check wrote, moved and deleted nothing.
        const Tree spoiled = treeOf(dir);
        const PatchCheck check = checkInstalledFiles(manifest, dir);
        EXPECT_FALSE(check.ok) << row.name;
        EXPECT_EQ(wideToUtf8(check.path), row.named) << row.name;
        EXPECT_NE(check.reason.find(row.reason), std::string::npos) << row.name << ": " << check.reason;
        EXPECT_EQ(treeOf(dir), spoiled) << row.name;
    }
}

// A manifest whose new SHA-256 is not what the frame makes (a patch made
// wrongly): found before the file is written, and the transaction puts
// back what the entries before it changed.
TEST_F(PatchApplyTest, RebuiltFileNotMatchingItsShaRollsBack) {
    std::vector<test::BuildEntry> list = entries;
    // After the swap, the added file and the removal of gone.dll come before the patched program.
    // When the program fails, a written file, a new folder and a deleted file are already there
    // for the rollback to undo.
    std::swap(list[2], list[4]);  // the added file is written before the patched one
    // Only newSha is spoiled. The check compares the installed file against the old size and hash,
    // so it passes, and the mismatch appears only after the frame is decoded.
    list[4].newSha[0] ^= 1;
    const PatchManifest manifest = parsed(list);
    const PatchCheck check = checkInstalledFiles(manifest, dir);
    ASSERT_TRUE(check.ok);
    InstallTransaction transaction(dir);
    const PatchApplied applied = applyPatch(manifest, dir, transaction, check);
    EXPECT_FALSE(applied.ok);
    EXPECT_EQ(wideToUtf8(applied.path), "bin\\Lumora.exe");
    EXPECT_NE(applied.reason.find("SHA-256"), std::string::npos) << applied.reason;
    ASSERT_TRUE(transaction.rollBack());
    EXPECT_EQ(treeOf(dir), before);
}

TEST_F(PatchApplyTest, FrameThatDoesNotDecodeRollsBack) {
    std::vector<test::BuildEntry> list = entries;
    // The patch's frame is replaced by a raw frame of 23 bytes of text, and newSize is set to that
    // length, 23. The sizes agree, but the content cannot hash to the new program's SHA-256.
    list[2].data = test::rawFrame("not the new file at all");
    list[2].newSize = 23;
    const PatchManifest manifest = parsed(list);
    const PatchCheck check = checkInstalledFiles(manifest, dir);
    ASSERT_TRUE(check.ok);
    InstallTransaction transaction(dir);
    const PatchApplied applied = applyPatch(manifest, dir, transaction, check);
    EXPECT_FALSE(applied.ok);
    ASSERT_TRUE(transaction.rollBack());
    EXPECT_EQ(treeOf(dir), before);
}

// The installed file changed after the check (same size, one byte): the
// frame decoded against it does not give the new file, and nothing stays.
TEST_F(PatchApplyTest, InstalledFileChangedAfterTheCheckRollsBack) {
    const PatchManifest manifest = parsed(entries);
    const PatchCheck check = checkInstalledFiles(manifest, dir);
    ASSERT_TRUE(check.ok);
    std::string changed = oldBin;
    // The change lands after the check, at offset 100000, with the size kept. The check result
    // handed to applyPatch is therefore stale, and only decoding against the altered file can
    // reveal it.
    changed[100000] ^= 1;
    put(dir + L"\\bin\\Lumora.exe", changed);
    const Tree changedTree = treeOf(dir);
    InstallTransaction transaction(dir);
    const PatchApplied applied = applyPatch(manifest, dir, transaction, check);
    EXPECT_FALSE(applied.ok);
    EXPECT_EQ(wideToUtf8(applied.path), "bin\\Lumora.exe");
    ASSERT_TRUE(transaction.rollBack());
    // Rollback returns the folder to its state when the transaction began, altered program
    // included, not to before.
    EXPECT_EQ(treeOf(dir), changedTree);
}

TEST_F(PatchApplyTest, ApplyWithoutAPassedCheckIsRefused) {
    const PatchManifest manifest = parsed(entries);
    InstallTransaction transaction(dir);
    // A default PatchCheck and a real check with ok forced off are both refused. A check must have
    // run and succeeded before apply writes anything.
    EXPECT_FALSE(applyPatch(manifest, dir, transaction, PatchCheck()).ok);
    PatchCheck failed = checkInstalledFiles(manifest, dir);
    failed.ok = false;
    EXPECT_FALSE(applyPatch(manifest, dir, transaction, failed).ok);
    ASSERT_TRUE(transaction.rollBack());
    EXPECT_EQ(treeOf(dir), before);
}

TEST_F(PatchApplyTest, StopRequestEndsTheApplyAsAFailure) {
    const PatchManifest manifest = parsed(entries);
    // The stop flag is already set when applyPatch starts, so the apply must end as a failure, and
    // rolling back then leaves exactly before.
    std::atomic<bool> stop{true};
    PatchProgress progress;
    progress.stop = &stop;
    InstallTransaction transaction(dir);
    EXPECT_FALSE(applyPatch(manifest, dir, transaction, checkInstalledFiles(manifest, dir), progress).ok);
    ASSERT_TRUE(transaction.rollBack());
    EXPECT_EQ(treeOf(dir), before);
}

}  // namespace
}  // namespace lumora
