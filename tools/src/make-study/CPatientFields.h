#pragma once
// --patient FIELD=VALUE: columns of the record folder's patient row set after
// the study is written, the same way for a synthetic night and a scripted study.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace QEL::Tools::MakeStudy {

class CPatientFields {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // 1 when FIELD names a column that takes VALUE (checked before anything is written).
    static int IsValid(const std::string& field, const std::string& value);
    // 1 when every field was set in the one patient row of `personalDb`; `error` says why not.
    static int Apply(const std::filesystem::path& personalDb, const Fields& fields, std::string& error);
};

} // namespace QEL::Tools::MakeStudy
