#include "tools/src/report-docs/ReportToolStudy.h"

#include "buffer/CKXBuffer.h"
#include "reportkit/ReportTexts.h"
#include "studystore/CPatientDao.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace fs = std::filesystem;

namespace ReportTool {

namespace {

bool ParseMs(const char* text, std::uint32_t& out) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || value > 0xFFFFFFFFULL || text[0] == '-')
        return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace

bool ParseStudyOption(int argc, char** argv, int& i, StudyOptions& options, bool& error) {
    const std::string arg = argv[i];
    if (i + 1 >= argc)
        return false;
    if (arg == "--study") {
        options.study = argv[++i];
    } else if (arg == "--analysis") {
        options.analysis = argv[++i];
    } else if (arg == "--start") {
        error = !ParseMs(argv[++i], options.start);
        options.haveStart = true;
    } else if (arg == "--end") {
        error = !ParseMs(argv[++i], options.end);
        options.haveEnd = true;
    } else {
        return false;
    }
    return true;
}

bool LoadStudy(StudyOptions& options, QEL::VY7::Report::CReportInfo& info, const char* tool) {
    std::vector<QEL::VY7::Entity::Patient> patients;
    if (fs::is_regular_file(options.study / "PersonalDB")) {
        QEL::VY7::DAL::CPatientDao dao(options.study / "PersonalDB");
        dao.GetAllPatient(patients);
    }
    if (patients.empty()) {
        std::cerr << tool << ": no patient in " << (options.study / "PersonalDB").string() << "\n";
        return false;
    }
    const QEL::VY7::Entity::Patient& patient = patients.back();
    fs::path raw = options.study / (patient.DataSource == 1 ? "PC_RawData" : "SD_RawData");
    if (!fs::is_directory(raw))
        raw = options.study / (patient.DataSource == 1 ? "SD_RawData" : "PC_RawData");
    std::int64_t seconds = patient.Duration;
    {
        QEL::VY7::Buffer::CKXBuffer recording(3600, 1, 0);
        if (recording.Open(raw, QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0) == 1) {
            int count = 0;
            recording.GetDeviceTime(count);
            seconds = count;
            recording.Close();
        }
    }
    info.SetDeviceType(patient.DeviceModel);
    info.SetLang("English");
    info.SetGuidPath(options.study.string());
    info.SetRawDataPath(raw.string());
    info.SetAnalysisName(options.analysis);
    info.SetSDStartTime(patient.StartTime.ToText());
    info.SetDuration(
        QEL::VY7::Report::DurationText(static_cast<std::uint64_t>(std::max<std::int64_t>(0, seconds))));
    if (!options.haveStart)
        options.start = 0;
    if (!options.haveEnd)
        options.end = static_cast<std::uint32_t>(std::clamp<std::int64_t>(seconds * 1000, 0, 0xFFFFFFFFLL));
    return true;
}

fs::path ProgramFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

} // namespace ReportTool
