#pragma once
// The texts of the HRV list pane's rows, one per analysed segment.

#include "studystore/entity/EcgHRVInfo.h"
#include "suitecommon/suitecommon_export.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CHrvRows {
public:
    static constexpr int kColumnCount = 12;
    using Texts = std::array<std::string, kColumnCount>;
    static const char* const kColumnKeys[kColumnCount];
    static const int kColumnWidths[kColumnCount];

    // Index, time "%H:%M:%S", the three R-R intervals as whole numbers and
    // the seven measures with two decimals.
    static Texts RowTexts(const Entity::EcgHRVInfo& info);
    // Every row of the analysis database's HRV table in table order; an
    // analysis without the table gives none.
    static std::vector<Entity::EcgHRVInfo> Read(const std::filesystem::path& analysisDb);
};

} // namespace QEL::VY7::Common
