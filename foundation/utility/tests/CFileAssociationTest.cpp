/*
 * Registers a file type for the current user and checks the two files this produces: a MIME
 * package and a desktop entry. The fixture redirects the user's data folder to a temporary one, so
 * the tests read back plain text from there and the real registration stays untouched. The cases
 * cover a first and a repeated registration, the escaping of an awkward program path, and input
 * that is refused before anything is written.
 */
#include "foundation/utility/CFileAssociation.h"

#include "foundation/utility/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using QEL::Util::CFileAssociation;

namespace {

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Points the user's data folder at a temporary folder for the test.
class CFileAssociationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("XDG_DATA_HOME");
        // Copied into a string because the pointer from getenv may become invalid once setenv
        // changes the variable.
        m_saved = previous != nullptr ? previous : "";
        // Tells an unset variable from one set to an empty string, so that TearDown restores
        // exactly the state it found.
        m_hadValue = previous != nullptr;
        ::setenv("XDG_DATA_HOME", m_temp.Path().c_str(), 1);
    }
    void TearDown() override {
        if (m_hadValue)
            ::setenv("XDG_DATA_HOME", m_saved.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    TempFolder m_temp;

private:
    std::string m_saved;
    bool m_hadValue = false;
};

TEST_F(CFileAssociationTest, RegistersUsrFilesOnceForTheRunningProgram) {
    CFileAssociation association;
    // Here 0 means the type was newly registered and 1, below, that it was already there.
    // RegisterFileRelation differs: it gives 1 on success and 0 on refusal.
    EXPECT_EQ(association.RegeditToSystem(), 0);

    const std::string package = ReadFile(m_temp.Path() / "mime/packages/talvexfile.xml");
    EXPECT_NE(package.find("<mime-type type=\"application/x-talvexfile\">"), std::string::npos);
    EXPECT_NE(package.find("<glob pattern=\"*.usr\"/>"), std::string::npos);
    EXPECT_NE(package.find("<comment>Talvex File</comment>"), std::string::npos);

    const std::string entry = ReadFile(m_temp.Path() / "applications/talvexfile.desktop");
    const fs::path program = fs::read_symlink("/proc/self/exe");
    EXPECT_NE(entry.find("Exec=\"" + program.string() + "\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Icon=" + (program.parent_path() / "Image/usr.ico").string() + "\n"),
              std::string::npos);
    EXPECT_NE(entry.find("MimeType=application/x-talvexfile;\n"), std::string::npos);

    EXPECT_EQ(association.RegeditToSystem(), 1);
}

TEST_F(CFileAssociationTest, QuotesTheProgramPathSoItStaysOneWord) {
    CFileAssociation association;
    // The path holds each character that needs care. A quote becomes \" and then \\" in the file,
    // while a single backslash ends up as four. The icon line is not quoted, so there the
    // backslash is only doubled and the percent sign stays single.
    ASSERT_EQ(association.RegisterFileRelation(".usr", "/opt/my tools/a\"b$c`d\\e%f", "TalvexFile", {},
                                               "Talvex File"),
              1);
    const std::string entry = ReadFile(m_temp.Path() / "applications/talvexfile.desktop");
    // Quoting escapes " ` $ \ with a backslash, then the desktop string value
    // doubles every backslash; '%' is doubled so it is no field code.
    EXPECT_NE(entry.find("Exec=\"/opt/my tools/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f\" %f\n"), std::string::npos)
        << entry;
    // Without an icon the program stands for it.
    EXPECT_NE(entry.find("Icon=/opt/my tools/a\"b$c`d\\\\e%f\n"), std::string::npos) << entry;
}

TEST_F(CFileAssociationTest, RefusesNamesAndPathsThatWouldBreakTheEntries) {
    CFileAssociation association;
    EXPECT_EQ(association.RegisterFileRelation(".usr", "/bin/prog", "../evil", {}, "x"), 0);
    EXPECT_EQ(association.RegisterFileRelation(".usr", "/bin/prog", "", {}, "x"), 0);
    // A line break would let the path add a second Exec line of its own to the entry.
    EXPECT_EQ(association.RegisterFileRelation(".usr", "/bin/prog\nExec=/bin/rm", "Type", {}, "x"), 0);
    EXPECT_EQ(association.RegisterFileRelation(".usr", "/bin/prog", "Type", {}, "two\nlines"), 0);
    EXPECT_EQ(association.RegisterFileRelation("./x", "/bin/prog", "Type", {}, "x"), 0);
    // Not even the folder may exist, so refusal has to come before the first step that touches the
    // disk.
    EXPECT_FALSE(fs::exists(m_temp.Path() / "applications"));
}

} // namespace
