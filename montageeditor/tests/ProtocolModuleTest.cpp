/*
 * Tests the installation of a shipped Protocol.xml into a protocol folder and the module set-up
 * that triggers it. The fixture builds an app folder holding the shipped file and an empty target
 * folder inside the test's scratch folder. The two files get different contents, so a test can
 * tell from the text alone which one is in place.
 */
#include "montageeditor/ProtocolModule.h"

#include "ProtocolFixture.h"
#include "suitecommon/CAppPath.h"

#include <fstream>

#include <gtest/gtest.h>

namespace QEL::VY7::Montage::Test {

namespace fs = std::filesystem;

namespace {

class InstallTest : public ProtocolFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because everything below is created under Dir().
        ProtocolFixture::SetUp();
        fs::create_directories(Dir() / "app" / "protocol");
        fs::create_directories(Dir() / "folder");
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before a test copies it.
        std::ofstream(Shipped()) << "<Devices/>";
    }
    fs::path Shipped() const { return Dir() / "app" / "protocol" / "Protocol.xml"; }
    fs::path Installed() const { return Dir() / "folder" / "Protocol.xml"; }
    std::string Read(const fs::path& file) const {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(InstallTest, CopiesTheSuitesFileIntoAFolderWithoutOne) {
    EXPECT_EQ(InstallProtocolFile(Shipped(), Dir() / "folder"), 1);
    EXPECT_EQ(Read(Installed()), "<Devices/>");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Dir() / "folder"))
        ++entries;
    // One entry means that the copy left nothing else beside Protocol.xml.
    EXPECT_EQ(entries, 1);
}

TEST_F(InstallTest, NeverReplacesAnExistingFile) {
    std::ofstream(Installed()) << "<Mine/>";
    // An existing file counts as success, so only the content check below shows that nothing was
    // copied.
    EXPECT_EQ(InstallProtocolFile(Shipped(), Dir() / "folder"), 1);
    EXPECT_EQ(Read(Installed()), "<Mine/>");
}

TEST_F(InstallTest, ReportsAMissingShippedFile) {
    fs::remove(Shipped());
    EXPECT_EQ(InstallProtocolFile(Shipped(), Dir() / "folder"), 0);
    EXPECT_FALSE(fs::exists(Installed()));
}

TEST_F(InstallTest, InitProtocolModuleInstallsAndNamesTheFileOfTheProtocolFolder) {
    QEL::VY7::Common::CAppPath paths(Dir() / "app", "Acquisition", Dir() / "data", Dir() / "docs", true);
    fs::create_directories(paths.GetProtocolDir());
    InitProtocolModule(nullptr, &paths);
    EXPECT_EQ(GetProtocolFilePath(), paths.GetProtocolDir() / "Protocol.xml");
    EXPECT_EQ(GetProtocolSysDBPath(), paths.GetSysDBPath());
    EXPECT_EQ(Read(GetProtocolFilePath()), "<Devices/>");
    // Null paths clear the module-wide file path, so it no longer points into this test's scratch
    // folder.
    InitProtocolModule(nullptr, nullptr);
    EXPECT_TRUE(GetProtocolFilePath().empty());
}

} // namespace

} // namespace QEL::VY7::Montage::Test
