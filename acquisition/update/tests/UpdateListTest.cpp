// The list rules without a server: names, paths under their folder, the
// hand-over block, the progress total.

#include "acquisition/update/UpdateList.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <unistd.h>

#include <filesystem>

namespace QEL::DAq::Update::Test {
namespace {

namespace fs = std::filesystem;

// Dots are refused as a whole name, not as a beginning: ".." fails but "..a" passes.
TEST(UpdateList, NamesAreSingleSafeComponents) {
    struct Case {
        const char* name;
        bool safe;
    };
    for (const Case& c : {Case{"a.dll", true}, Case{"Acquisition", true}, Case{"..a", true}, Case{"", false},
                          Case{".", false}, Case{"..", false}, Case{"a/b", false}, Case{"/etc", false},
                          Case{"a\\b", false}, Case{"C:x", false}, Case{"a\nb", false}})
        EXPECT_EQ(IsSafeComponent(c.name), c.safe) << c.name;
}

TEST(UpdateList, PathsMustLieBelowTheirFolderAfterLinksAreResolved) {
    const fs::path root = fs::temp_directory_path() / ("update-list-" + std::to_string(::getpid()));
    fs::create_directories(root / "program/bin");
    fs::create_directories(root / "outside");
    // The link lies inside the program folder but leads out of it, so a comparison of the path's
    // text alone would accept what lies behind it.
    fs::create_symlink(root / "outside", root / "program/link");
    EXPECT_TRUE(LiesUnder(root / "program/bin/a.dll", root / "program"));
    // "new" does not exist yet; a path is judged even when just its first part can be resolved, as
    // a new file's folder may still have to be made.
    EXPECT_TRUE(LiesUnder(root / "program/new/a.dll", root / "program"));
    EXPECT_FALSE(LiesUnder(root / "program/../outside/a.dll", root / "program"));
    EXPECT_FALSE(LiesUnder(root / "program/link/a.dll", root / "program")) << "a link out of the folder";
    // Strictly below: the folder does not lie under itself.
    EXPECT_FALSE(LiesUnder(root / "program", root / "program"));
    fs::remove_all(root);
}

TEST(UpdateList, EverySizeZeroGivesAProgressTotalOfOne) {
    std::vector<UpdateFileItem> items(3);
    EXPECT_EQ(ProgressTotal(items), 1U);
    // More than 4294967295, the largest 32-bit value, so a 32-bit sum would wrap.
    items[1].size = 5000000000ULL;
    EXPECT_EQ(ProgressTotal(items), 5000000000ULL) << "64-bit sums";
    EXPECT_EQ(ProgressTotal({}), 1U);
}

TEST(UpdateList, TheHandoverKeepsTheResultAtEightAndTheFoldersAtForty) {
    Handover handover;
    handover.programDir = "/opt/kestrov";
    handover.downloadDir = "/home/u/Kestrov Files/Download";
    // The space here and the accented letter below show that folder names survive the way through
    // UTF-16 and back.
    handover.tmpDir = "/tmp/k\u00e9";
    handover.xml = "<update version=\"2\"/>";
    handover.sha1Text = std::string(40, 'a');
    handover.signature = std::string(64, 's');
    const std::string block = EncodeHandover(handover);
    EXPECT_EQ(block[0], 1);
    // Two of the four length bytes are enough here: 40 + 26 + 62 + 16 for the header and folders,
    // 21 for the XML and 104 for digest and signature make 269, stored as 13 and 1.
    EXPECT_EQ(static_cast<unsigned char>(block[4]) | (static_cast<unsigned char>(block[5]) << 8),
              block.size());
    EXPECT_EQ(block[8], 0);
    // The length 4 is given because the text contains zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(block.substr(40, 4), std::string("/\0o\0", 4)) << "UTF-16LE from offset 40";
    Handover back;
    ASSERT_TRUE(DecodeHandover(block, back));
    EXPECT_EQ(back.programDir, handover.programDir);
    EXPECT_EQ(back.downloadDir, handover.downloadDir);
    EXPECT_EQ(back.tmpDir, handover.tmpDir);
    EXPECT_EQ(back.xml, handover.xml);
    EXPECT_EQ(back.sha1Text, handover.sha1Text);
    EXPECT_EQ(back.signature, handover.signature);
    EXPECT_FALSE(DecodeHandover(block.substr(0, block.size() - 1), back)) << "the length must match";
    EXPECT_FALSE(DecodeHandover("", back));
}

// The entries fail in turn for a missing SHA-256, one of two digits, and a negative size, which
// must not turn into a huge unsigned number.
TEST(UpdateList, AListMissingItsSizeOrDigestIsRefused) {
    const fs::path root = fs::temp_directory_path() / ("update-walk-" + std::to_string(::getpid()));
    fs::create_directories(root / "p");
    fs::create_directories(root / "d");
    for (const char* xml :
         {"<u version='1'><f size='3'>a</f></u>", "<u version='1'><f sha256='00' size='3'>a</f></u>",
          "<u version='1'><f size='-1' "
          "sha256='0000000000000000000000000000000000000000000000000000000000000000'>a</f></u>"}) {
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(xml));
        std::vector<UpdateFileItem> items;
        EXPECT_EQ(CollectFiles(document, root / "p", root / "d", false, false, items), kListTreeRefused)
            << xml;
        EXPECT_TRUE(items.empty());
    }
    fs::remove_all(root);
}

} // namespace
} // namespace QEL::DAq::Update::Test
