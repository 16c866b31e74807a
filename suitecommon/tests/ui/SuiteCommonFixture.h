#pragma once
// A program's set-up in a temporary folder: folders of a CAppPath, a fresh
// system database, the English texts, both registered with
// InitCommonModule; message boxes answered and recorded.

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/CAppPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QEL::VY7::Common::Test {

class SuiteCommonFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path SysDB() const { return m_appPath->GetSysDBPath(); }
    // An existing data folder.
    std::filesystem::path DataDir() const { return m_root / "data"; }
    // A patient with every field set.
    static Entity::Patient SamplePatient(const std::string& name, const std::string& guid);
    void AddPatients(const std::vector<Entity::Patient>& patients);

    std::vector<UI::MessageBoxRequest> m_messages;

private:
    std::filesystem::path m_root;
    std::unique_ptr<CAppPath> m_appPath;
    LANGPACK::CQelLangPack m_english;
};

} // namespace QEL::VY7::Common::Test
