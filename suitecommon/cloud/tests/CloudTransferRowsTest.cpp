// The transfer rows of a case in either GUID form, at every step of a transfer.
#include "suitecommon/cloud/tests/CloudTransferTest.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace CloudTest;

namespace {

// Rows hold the GUID bare; an earlier version wrote them in braces, and
// another installation's system database holds them bare. Either way each
// step of a transfer finds the case's row, updates it (leaving it bare) or
// removes it, and never adds a second one.
struct RowFormCase {
    const char* name;
    bool braced; // the planted rows' GUIDs in braces
    friend void PrintTo(const RowFormCase& c, std::ostream* os) { *os << c.name; }
};

class RowForm : public CloudTransferTest, public ::testing::WithParamInterface<RowFormCase> {
protected:
    std::string Stored(const char* guid) const { return GetParam().braced ? Braced(guid) : guid; }
};

TEST_P(RowForm, IsTheCasesOwnAtEveryStep) {
    MakeLocalStudy(kGuid);
    // Packed before: the row at -1 and the archive; the upload goes on from there.
    PlantRow(true, Stored(kGuid), -1, 0);
    WriteFile(Archive(kGuid), "packed before");
    const _CloudPatientFile file = CaseOf(kGuid);
    ASSERT_EQ(Handle().UploadFile(&file), TransferResult::Started);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"upload " + Braced(kGuid) + ".7z"});
    EXPECT_FALSE(Handle().HasJob(kGuid)) << "packed again";
    Handle().OnGetCaseId(77, kGuid);
    Handle().OnUploadFileResult(77);
    EXPECT_EQ(Rows(true), std::vector<std::string>{std::string(kGuid) + "|1|77"});
    EXPECT_FALSE(fs::exists(Archive(kGuid)));
    m_client.calls.clear();
    EXPECT_EQ(Handle().UploadFile(&file), TransferResult::Nothing);
    // Cancelled, its row goes.
    PlantRow(true, Stored(kOtherGuid), -1, 0);
    const _CloudPatientFile other = CaseOf(kOtherGuid, 91);
    Handle().EndUploadFile(&other, 1);
    EXPECT_EQ(Rows(true), std::vector<std::string>{std::string(kGuid) + "|1|77"});

    // A download asked for before resumes on its row; cancelled, the row goes.
    PlantRow(false, Stored(kOtherGuid), 0, 91);
    ASSERT_EQ(Handle().DownloadFile(&other), TransferResult::Started);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"download " + Braced(kOtherGuid) + ".7z"});
    EXPECT_EQ(Rows(false), std::vector<std::string>{Stored(kOtherGuid) + "|0|91"});
    Handle().EndDownloadFile(&other, 1);
    EXPECT_TRUE(Rows(false).empty());

    // A download done whose study is here: nothing. One whose study was
    // deleted since, its row left behind: downloaded again on that row.
    PlantRow(false, Stored(kGuid), 2, 55);
    m_client.calls.clear();
    const _CloudPatientFile here = CaseOf(kGuid, 55);
    EXPECT_EQ(Handle().DownloadFile(&here), TransferResult::Nothing);
    PlantRow(false, Stored(kOtherGuid), 2, 91);
    EXPECT_TRUE(m_client.calls.empty());
    ASSERT_EQ(Handle().DownloadFile(&other), TransferResult::Started);
    EXPECT_EQ(m_client.calls, std::vector<std::string>{"download " + Braced(kOtherGuid) + ".7z"});
    std::vector<std::string> expected{Stored(kGuid) + "|2|55", std::string(kOtherGuid) + "|0|91"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Rows(false), expected);
    Handle().EndAllJobs();
}

INSTANTIATE_TEST_SUITE_P(CloudTransfer, RowForm,
                         ::testing::Values(RowFormCase{"Bare", false}, RowFormCase{"InBraces", true}),
                         [](const ::testing::TestParamInfo<RowFormCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
