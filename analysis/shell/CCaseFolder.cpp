#include "analysis/shell/CCaseFolder.h"

#include "analysis/shell/AnalysisContext.h"

#include <algorithm>
#include <cctype>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;

bool CCaseFolder::IsValidGuid(std::string_view guid) {
    // ^\{[0-9A-Fa-f-]{36}\}$
    constexpr std::size_t kLength = 38;
    return guid.size() == kLength && guid.front() == '{' && guid.back() == '}' &&
           std::all_of(guid.begin() + 1, guid.end() - 1,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '-'; });
}

fs::path CCaseFolder::RecordFolder(const Entity::Patient& patient) {
    const fs::path dataRoot = patient.FilePath;
    if (!IsValidGuid(patient.GUID) || !dataRoot.is_absolute())
        return {};
    return dataRoot / patient.GUID;
}

fs::path CCaseFolder::RecordingFolder(const Entity::Patient& patient) {
    const fs::path record = RecordFolder(patient);
    return record.empty() ? record : AnalysisContext::RawDataFolderOf(record, patient.DataSource);
}

} // namespace QEL::VY7::Analysis
