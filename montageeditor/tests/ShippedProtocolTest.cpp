// The suite's own "Protocol.xml": every model of the J8 family has a default
// montage whose labels all name channels of the model.

#include "montageeditor/CProtocolConfig.h"
#include "montageeditor/CProtocolEditor.h"

#include "ProtocolFixture.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/CChannelInfoDao.h"

#include <gmock/gmock.h>

namespace QEL::VY7::Montage::Test {

namespace fs = std::filesystem;

namespace {

// Taken from the source tree through a build macro, so the test reads the file in the repository
// and not an installed copy.
const fs::path kShippedFile = fs::path(SUITE_SOURCE_DIR) / "resources" / "protocol" / "Protocol.xml";

class ShippedMontages : public ProtocolFixture, public ::testing::WithParamInterface<unsigned int> {};

TEST_P(ShippedMontages, HaveADefaultWhoseCodesAreAllChannelsOfTheModel) {
    const unsigned int model = GetParam();
    CProtocolEditor editor(model, kShippedFile);
    editor.Open();
    std::vector<std::string> defaults;
    for (const ProtocolRow& row : editor.GetProtocolRows()) {
        // Icon 0 marks the default montage of the model.
        if (row.icon == 0)
            defaults.push_back(row.name);
    }
    // Stops the test unless there is exactly one default; none and two are both refused.
    ASSERT_EQ(defaults.size(), 1u);

    auto dao = QEL::VY7::DAL::CChannelInfoDao::GetChannelInfoDao(model);
    ASSERT_TRUE(dao && dao->Open(SysDB()));
    QEL::VY7::Entity::ChannelInfoMap table;
    // Without the table every code below would look unknown, so a failed read ends the test here.
    ASSERT_EQ(dao->GetAllChnnelInfo(table), 1);

    CProtocolConfig config(kShippedFile, SysDB());
    for (const ProtocolRow& row : editor.GetProtocolRows()) {
        std::vector<std::uint32_t> codes;
        ASSERT_EQ(config.GetChannels(model, row.name, codes), 1);
        // At least six channels must resolve; with an empty list the loop below would pass without
        // checking anything.
        EXPECT_GT(codes.size(), 5u) << row.name;
        for (std::uint32_t code : codes)
            EXPECT_TRUE(table.count(static_cast<int>(code))) << row.name << ": " << code;
    }
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(LoggedWarnings().empty()) << LoggedWarnings().front();
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedMontages,
                         ::testing::Values(kDeviceJ8, kDeviceJ8Plus, kDeviceJ8Elite, kDeviceJ8Pro),
                         [](const ::testing::TestParamInfo<unsigned int>& info) {
                             std::string name = GetDeviceName(info.param);
                             // GoogleTest allows no spaces in parameter names, so a name like "A
                             // B" becomes "AB".
                             std::erase(name, ' ');
                             return name;
                         });

} // namespace

} // namespace QEL::VY7::Montage::Test
