#include "studydesk/RecordFolderSearch.h"
#include "studydesk/tests/DeskFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace QEL::VY7::StudyDesk;

namespace {

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// `records` ordered by the entry of `folder` they are at or below, in the
// order the file system lists `folder`.
std::vector<fs::path> GroupedByListing(const fs::path& folder, const std::vector<fs::path>& records) {
    std::vector<fs::path> out;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        for (const fs::path& record : records) {
            if (record == entry.path() || record.string().rfind(entry.path().string() + "/", 0) == 0) {
                out.push_back(record);
            }
        }
    }
    return out;
}

} // namespace

TEST(RecordFolderSearch, BracedUpperCaseGuidsOnly) {
    struct Case {
        const char* name;
        bool guid;
    } cases[] = {
        {"{11111111-2222-3333-4444-555555555555}", true},
        {"{ABCDEF01-2345-6789-ABCD-EF0123456789}", true},
        {"{abcdef01-2345-6789-abcd-ef0123456789}", false},
        {"11111111-2222-3333-4444-555555555555", false},
        {"{11111111-2222-3333-4444-55555555555}", false},
        {"{11111111-2222-3333-4444-5555555555555}", false},
        {"{11111111_2222-3333-4444-555555555555}", false},
        {"{G1111111-2222-3333-4444-555555555555}", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsBracedGuid(c.name), c.guid) << c.name;
    }
}

TEST(RecordFolderSearch, FindsRecordFoldersOfANestedTreeAndNothingBelowThem) {
    DeskTest::CScratch scratch("search");
    const fs::path root = scratch.Root() / "tree";
    const fs::path a = root / "{AAAAAAAA-0000-0000-0000-000000000001}";
    const fs::path b = root / "site" / "night" / "{BBBBBBBB-0000-0000-0000-000000000002}";
    const fs::path c = root / "site" / "{CCCCCCCC-0000-0000-0000-000000000003}";
    Touch(a / "PersonalDB");
    Touch(b / "PersonalDB");
    Touch(c / "PersonalDB");
    // A record inside a record folder is not looked for.
    Touch(a / "{DDDDDDDD-0000-0000-0000-000000000004}" / "PersonalDB");
    // A GUID folder without the database is neither a record nor searched.
    Touch(root / "{EEEEEEEE-0000-0000-0000-000000000005}" / "{FFFFFFFF-0000-0000-0000-000000000006}" /
          "PersonalDB");
    // Lower case and missing braces are ordinary folders, searched.
    const fs::path d =
        root / "{abcdef01-2345-6789-abcd-ef0123456789}" / "{DDDDDDDD-1111-1111-1111-111111111111}";
    Touch(d / "PersonalDB");
    Touch(root / "plain" / "PersonalDB");
    // A link to a record elsewhere is not followed.
    const fs::path outside = scratch.Root() / "outside" / "{99999999-0000-0000-0000-000000000009}";
    Touch(outside / "PersonalDB");
    fs::create_directory_symlink(outside.parent_path(), root / "link");

    const std::vector<fs::path> found = FindRecordFolders(root);
    ASSERT_EQ(found.size(), 4u);
    std::vector<fs::path> sorted = found;
    std::sort(sorted.begin(), sorted.end());
    std::vector<fs::path> expected = {a, b, c, d};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    // Listing order, at the top and inside "site".
    EXPECT_EQ(found, GroupedByListing(root, found));
    std::vector<fs::path> inSite;
    for (const fs::path& record : found) {
        if (record == b || record == c) {
            inSite.push_back(record);
        }
    }
    EXPECT_EQ(inSite, GroupedByListing(root / "site", {b, c}));
}

TEST(RecordFolderSearch, AChosenRecordFolderIsThatRecordAlone) {
    DeskTest::CScratch scratch("search-self");
    const fs::path record = scratch.Root() / "{AAAAAAAA-0000-0000-0000-000000000001}";
    Touch(record / "PersonalDB");
    Touch(record / "{BBBBBBBB-0000-0000-0000-000000000002}" / "PersonalDB");
    EXPECT_EQ(FindRecordFolders(record), std::vector<fs::path>{record});
    // A trailing slash names the same folder.
    EXPECT_EQ(FindRecordFolders(record.string() + "/"), std::vector<fs::path>{record});
    // A GUID folder without the database gives nothing.
    const fs::path empty = scratch.Root() / "{CCCCCCCC-0000-0000-0000-000000000003}";
    Touch(empty / "{DDDDDDDD-0000-0000-0000-000000000004}" / "PersonalDB");
    EXPECT_TRUE(FindRecordFolders(empty).empty());
    EXPECT_TRUE(FindRecordFolders(scratch.Root() / "missing").empty());
}
