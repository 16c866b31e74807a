// What the EDF library exports, as the host's dynamic linker sees it: the
// public members of CEDFExport and CEDFImport and nothing else of ours.

#include "plugins/edf/CEDFExport.h"
#include "plugins/edf/CEDFImport.h"
#include "plugins/edf/EdfTypes.h"
#include "plugins/edf/core/EDF_ChannelPara.h"
#include "plugins/edf/tests/CEdfTestSupport.h"

#include <gtest/gtest.h>

namespace QEL::VY7::EDF::Test {
namespace {

TEST(EdfAbi, LibraryExportsExactlyThePublicMembersOfItsTwoClasses) {
    const std::set<std::string> expected{
        "QEL::VY7::EDF::CEDFExport::CEDFExport(wchar_t const*)",
        "QEL::VY7::EDF::CEDFExport::~CEDFExport()",
        "QEL::VY7::EDF::CEDFExport::Export_GetAllChnInfo(int&, int (*)(void*, int, int, long), void*)",
        "QEL::VY7::EDF::CEDFExport::Export_EDFFile(wchar_t const*, int, int const*, int)",
        "QEL::VY7::EDF::CEDFImport::CEDFImport(wchar_t const*)",
        "QEL::VY7::EDF::CEDFImport::~CEDFImport()",
        "QEL::VY7::EDF::CEDFImport::Import_GetEDFInfo(int (*)(void*, int, int, long), void*)",
        "QEL::VY7::EDF::CEDFImport::Import_EDFFile(wchar_t const*, int, unsigned long const*, int)"};
    EXPECT_EQ(DefinedDynamicSymbols(EDF_LIBRARY_FILE), expected);
}

TEST(EdfAbi, RecordsAndObjectsKeepTheirDocumentedSizes) {
    // Hosts that bind the classes by name give each object one pointer of storage.
    EXPECT_EQ(sizeof(CEDFExport), sizeof(void*));
    EXPECT_EQ(sizeof(CEDFImport), sizeof(void*));
    EXPECT_EQ(sizeof(EDF_ChannelInfo), 32u);
    EXPECT_EQ(sizeof(EDF_BasicInfo), 48u);
    EXPECT_EQ(sizeof(edf_param_struct), 232u);
    EXPECT_EQ(sizeof(EDF_ChannelPara), 240u);
}

} // namespace
} // namespace QEL::VY7::EDF::Test
