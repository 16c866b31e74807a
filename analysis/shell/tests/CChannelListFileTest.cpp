// The channel list of a recording folder as the new-analysis steps read it.

#include "analysis/shell/CChannelListFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace QEL::VY7::Analysis;
namespace fs = std::filesystem;

TEST(ChannelListFileTest, ReadsEveryChannelAndTakesScaleOneForAZeroZoom) {
    const fs::path file =
        fs::temp_directory_path() / ("channel-list-" + std::to_string(::getpid()) + ".kxft");
    {
        std::ofstream out(file);
        out << "<?xml version=\"1.0\"?>\n<channels>\n"
               "  <channel dataID=\"21\" dataName=\"SpO2\" convertCoef=\"0.500000\" zoom=\"4.000000\" "
               "frequency=\"10\" fileName=\"Signal1.dat\"/>\n"
               "  <!-- a comment is no channel -->\n"
               "  <channel dataID=\"770\" convertCoef=\"0.25\" zoom=\"0\" frequency=\"512\"/>\n"
               "</channels>\n";
    }
    // The three entries present beforehand show that a read replaces the contents of the vector:
    // the size must be 2 afterwards, not 5.
    std::vector<xmlInfo> channels(3);
    ASSERT_TRUE(CChannelListFile::GetXMLInfo(file, channels));
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].dataID, 21);
    EXPECT_EQ(channels[0].frequency, 10);
    // The expected scale equals convertCoef times zoom: 0.5 * 4 = 2.
    EXPECT_FLOAT_EQ(channels[0].fK, 2.0f);
    EXPECT_EQ(channels[1].dataID, 770);
    // The zoom keeps the 0 of the file; only the scale becomes 1, where the product 0.25 * 0 would
    // be 0.
    EXPECT_FLOAT_EQ(channels[1].zoom, 0.0f);
    EXPECT_FLOAT_EQ(channels[1].fK, 1.0f);
    fs::remove(file);
    // With the file gone the read fails, yet it still clears the two channels left from the first
    // read.
    EXPECT_FALSE(CChannelListFile::GetXMLInfo(file, channels));
    EXPECT_TRUE(channels.empty());
}
