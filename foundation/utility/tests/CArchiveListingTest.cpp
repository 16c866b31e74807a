/*
 * Checks how CArchiveListing::UnpackFault judges the text of an archive listing before anything is
 * unpacked. Small helpers compose the listing from entry blocks, and one parameterized test passes
 * it on with the free space and a fixed ceiling, then compares the answer: an empty string lets
 * the archive through, other text is the refusal. No archive or disk is touched, so sizes far
 * beyond the machine's can be tried.
 */
#include "foundation/utility/internal/CArchiveListing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using QEL::Util::CArchiveListing;

namespace {

// A listing as `7zz l -slt` prints it: the archive's own block, then one block per entry.
std::string Listing(const std::string& entries) {
    // The row of ten dashes divides the archive's own block from the entries. Both kinds of block
    // have a "Path" line, so the archive's must not be taken for an entry; the NoEntriesListed
    // case has no such row.
    return "Listing archive: x.7z\n\n--\nPath = x.7z\nType = 7z\nPhysical Size = 10055\n\n----------\n" +
           entries;
}

// The size is text, so that it can be missing, negative or too large for any integer. `more` lands
// after "Encrypted = -", so the Encrypted case yields a block with both answers and still expects
// a refusal.
std::string File(const std::string& path, const std::string& size, const std::string& more = "") {
    return "Path = " + path + "\nSize = " + size +
           "\nPacked Size = \nAttributes = A -rw-r--r--\nCRC = B2EB30ED\nEncrypted = -\n" + more + "\n";
}

std::string Folder(const std::string& path) {
    return "Path = " + path + "\nSize = 0\nAttributes = D drwxr-xr-x\nCRC = \nEncrypted = -\n\n";
}

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

struct ListingCase {
    const char* name;
    std::string listing;
    std::uint64_t freeBytes;
    const char* fault; // what the refusal says; empty when the archive may be unpacked
};

class ArchiveListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ArchiveListing, RefusesBeforeUnpackingWhatWouldLeaveTheFolderOrTheRoom) {
    const ListingCase& c = GetParam();
    // The ceiling is 1 TiB, or 1099511627776 bytes, in each case; only the free space varies.
    const std::string fault = CArchiveListing::UnpackFault(c.listing, {c.freeBytes, 1024 * kGiB});
    if (std::string(c.fault).empty())
        EXPECT_EQ(fault, "");
    else
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
}

// The first two cases meet at the edge: 1000 + 24576 is exactly the 25576 bytes free, and one byte
// more is refused. Cases with UINT64_MAX free rule out the free-space check, so another rule has
// to answer. Two files of 600000000000 bytes each pass the 1 TiB ceiling only together, and
// 18446744073709551615 + 2 would wrap round to 1 in a plain 64-bit sum.
INSTANTIATE_TEST_SUITE_P(
    CArchiveListing, ArchiveListing,
    ::testing::Values(
        ListingCase{"AStudyThatFits",
                    Listing(Folder("{G}") + Folder("{G}/PC_RawData") +
                            File("{G}/PC_RawData/Signal1.dat", "1000") + File("{G}/PersonalDB", "24576")),
                    25576, ""},
        ListingCase{"OneByteMoreThanIsFree",
                    Listing(File("{G}/PC_RawData/Signal1.dat", "1000") + File("{G}/PersonalDB", "24577")),
                    25576, "declare 25577 bytes, more than the 25576 bytes free"},
        // The download the lab saw: 362 KB of archive, 2 GiB of zeros, a 300-MB disk.
        ListingCase{"TwoGibibytesOfZerosOnASmallDisk", Listing(File("{G}/zeros", "2147483648")),
                    300 * 1024 * 1024, "declare 2147483648 bytes"},
        ListingCase{"MoreThanAnyStudyOnAnEmptyDisk",
                    Listing(File("{G}/a", "600000000000") + File("{G}/b", "600000000000")), UINT64_MAX,
                    "bytes any study of the suite holds"},
        ListingCase{"SizesWhoseSumPassesSixtyFourBits",
                    Listing(File("{G}/a", "18446744073709551615") + File("{G}/b", "2")), UINT64_MAX,
                    "bytes any study of the suite holds"},
        ListingCase{"SizeBeyondSixtyFourBits", Listing(File("{G}/a", "18446744073709551616")), UINT64_MAX,
                    "declares its size as \"18446744073709551616\""},
        ListingCase{"FileWithoutASize", Listing(File("{G}/a", "")), UINT64_MAX, "\"{G}/a\" declares no size"},
        ListingCase{"NegativeSize", Listing(File("{G}/a", "-5")), UINT64_MAX, "declares its size as \"-5\""},
        ListingCase{"AbsolutePath", Listing(File("/etc/passwd", "5")), UINT64_MAX,
                    "outside the target folder"},
        ListingCase{"UpwardPath", Listing(File("{G}/../../x", "5")), UINT64_MAX, "outside the target folder"},
        ListingCase{"Link", Listing(File("{G}/l", "5", "Symbolic Link = /etc\n")), UINT64_MAX, "is a link"},
        ListingCase{"LinkMode",
                    Listing("Path = {G}/l\nSize = 4\nAttributes = A lrwxrwxrwx\nEncrypted = -\n\n"),
                    UINT64_MAX, "is a link"},
        ListingCase{"Encrypted", Listing(File("{G}/a", "5", "Encrypted = +\n")), UINT64_MAX, "is encrypted"},
        ListingCase{"NoEntriesListed", "Listing archive: x.7z\n\nPath = x.7z\n", UINT64_MAX,
                    "holds no entries"}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return std::string(info.param.name); });

} // namespace
