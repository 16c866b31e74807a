#pragma once
// A scratch folder per test with a "Protocol.xml" written from text, and one
// system database per test program holding the J8 family's channel tables,
// made by the definitions' own classes.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace QEL::VY7::Montage::Test {

class ProtocolFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `xml` as Protocol.xml of the scratch folder and returns its path.
    std::filesystem::path WriteProtocol(std::string_view xml) const;
    std::filesystem::path ProtocolPath() const;
    std::string ReadProtocol() const;
    const std::filesystem::path& Dir() const { return m_dir; }
    // Messages of the WARN and ERROR entries logged during the test.
    const std::vector<std::string>& LoggedWarnings() const { return *m_warnings; }

    // The shared system database (created on first use).
    static const std::filesystem::path& SysDB();

    // A file with one device element per J8 model and a few montages.
    static std::string FamilyProtocolXml();

private:
    std::filesystem::path m_dir;
    std::shared_ptr<std::vector<std::string>> m_warnings = std::make_shared<std::vector<std::string>>();
};

} // namespace QEL::VY7::Montage::Test
