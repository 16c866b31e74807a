#pragma once
// The 23 columns of the patient search grid and the texts of one patient's
// cells: dates as "%Y-%m-%d", an age not given (0, or -1 as the patient
// table reads it back) as "-", measures with one
// decimal (the BMI with three) and "-" when not above 0. The sex and adult
// columns show language texts, looked up through the function given.

#include "studystore/entity/Patient.h"
#include "suitecommon/suitecommon_export.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CPatientFindTable {
public:
    struct Column {
        const char* headerKey;
        int width;
    };
    using TextOf = std::function<std::string(std::string_view key)>;

    static constexpr int kColumnCount = 23;

    static const std::vector<Column>& GetColumns();
    static std::vector<std::string> GetCells(const Entity::Patient& patient, const TextOf& text);
    // "%.0Nf" of a value above 0, else "-".
    static std::string FormatValue(float value, int decimals);
};

} // namespace QEL::VY7::Common
