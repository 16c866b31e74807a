/*
 * Builds a whole data root, or adds cases to the suite's own folders, one case after another. Run
 * settles the folders and the system database first, since each case is registered there. A case
 * then goes from its GUID to its record folder, personal database and recording, and the length of
 * that recording feeds the patient row stored in both databases. The optional analysis comes next
 * and the night's truth last, because each builds on what the step before has written. The first
 * failure ends the run with 0 and a message, leaving what was written so far in place.
 */
#include "tools/src/make-study/CDataRootMode.h"

#include "tools/src/make-study/CDefaultAnalysis.h"
#include "tools/src/make-study/CNightRecording.h"
#include "tools/src/make-study/CStudyRoot.h"
#include "tools/src/make-study/CTruthImport.h"

#include "analysis/shell/AnalysisContext.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/CPatientDao.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/CInitDatabase.h"

#include <cstdio>
#include <system_error>

namespace QEL::Tools::MakeStudy {

namespace fs = std::filesystem;
using QEL::VY7::Common::CInitDatabase;
using QEL::VY7::Entity::Patient;
using QEL::VY7::Entity::StudyDateTime;

namespace {

// A GUID in braces that depends only on the seed and the case, so the same
// command line always makes the same record folders.
std::string CaseGuid(std::uint64_t seed, int caseIndex) {
    // Mixes the bits as splitmix64 does: each call of next() advances x by a fixed odd step and
    // scrambles a copy. Neighbouring cases start only 1 apart, so without the scrambling their
    // GUIDs would look almost alike. Changing a constant or the order of the calls changes the
    // GUIDs, and --suite would no longer recognise cases made before.
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(caseIndex) + 1;
    const auto next = [&x] {
        x += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    const std::uint64_t a = next();
    const std::uint64_t b = next();
    char text[64];
    // The literal 4 and 8 stand where a random UUID carries its version and variant, so each is
    // followed by three digits of the mixed value instead of four. The text is 38 characters with
    // braces and dashes, well within the buffer.
    std::snprintf(text, sizeof text, "{%08X-%04X-4%03X-8%03X-%012llX}", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                  static_cast<unsigned>((b >> 48) & 0xFFF),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return text;
}

// Expects the night with the case's own seed, not the base seed: with --seed 5 the third case has
// index 2 and seed 7, so its record number is SYN-7-3.
Patient CasePatient(const MakeStudyOptions& options, const SynthNight::SynthOptions& night, int caseIndex,
                    const std::string& guid, const fs::path& dataRoot, int seconds) {
    const SynthNight::SynthOptions& n = night;
    Patient p;
    p.Name = "Synthetic Case " + std::to_string(caseIndex + 1);
    p.GUID = guid;
    p.Gender = caseIndex % 2 == 0 ? 1 : 2;
    p.AdultMarker = 1;
    p.Birth = StudyDateTime::FromParts(1970, 1, 1, 0, 0, 0);
    p.Age = 54;
    p.MedicalRecordNumber = "SYN-" + std::to_string(n.seed) + "-" + std::to_string(caseIndex + 1);
    p.ProtocolName = "Synthetic night";
    p.WatchKeeper = "make-study";
    p.DeviceModel = options.patientModel ? *options.patientModel : std::string(GetDeviceName(n.deviceType));
    p.DeviceNumber = "SYN" + std::to_string(n.seed);
    // The folder that holds the record folders, not the record folder itself; the GUID names the
    // folder below it.
    p.FilePath = dataRoot.string();
    p.StartTime =
        StudyDateTime::FromParts(n.startYear, n.startMonth, n.startDay, n.startHour, n.startMinute, 0);
    p.DownloadTime = p.StartTime;
    // --stored-duration changes this column alone; the recording keeps its real length.
    p.Duration = options.storedDuration ? *options.storedDuration : static_cast<std::uint32_t>(seconds);
    p.DataSource = options.dataSource;
    return p;
}

// A path that cannot be examined counts as not empty, so Run refuses it instead of writing there.
// An existing plain file is refused too.
bool IsEmptyOrMissing(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error))
        return !error;
    return fs::is_directory(folder, error) && fs::is_empty(folder, error);
}

} // namespace

int CDataRootMode::Run(const MakeStudyOptions& options, std::string& report, std::string& error) {
    std::error_code code;
    fs::path root;
    // The suite's own folders, as the programs beside this tool compute them.
    VY7::Common::CAppPath appPath;
    // With --suite the default CAppPath stays in use and the folders may already hold cases. With
    // --root it is replaced by the layout below OUT.
    if (!options.suite) {
        if (!IsEmptyOrMissing(options.root)) {
            error = options.root.string() + " is not an empty folder";
            return 0;
        }
        fs::create_directories(options.root, code);
        // Made absolute because this path ends up in the patient rows and the report, which must
        // hold whatever the working directory is.
        root = fs::absolute(options.root, code);
        appPath = CStudyRoot::AppPathOf(root);
    }
    if (!CStudyRoot::CreateFolders(appPath)) {
        error = "cannot create the folders of " + appPath.GetDefaultRecordDataDir().parent_path().string();
        return 0;
    }
    const fs::path sysDb = appPath.GetSysDBPath();
    if (!CInitDatabase::InitSysDB(sysDb)) {
        error = "cannot create the system database " + sysDb.string();
        return 0;
    }
    report =
        (options.suite ? std::string() : "root=" + root.string() + "\n") + "sysdb=" + sysDb.string() + "\n";

    for (int i = 0; i < options.cases; ++i) {
        SynthNight::SynthOptions night = options.night;
        night.seed = options.night.seed + static_cast<std::uint64_t>(i);
        const std::string guid = CaseGuid(options.night.seed, i);
        // The GUID comes from the base seed and the index, so repeating a --suite command finds
        // its cases here and skips them before anything of theirs is touched.
        if (options.suite && VY7::DAL::CPatientDao(sysDb).IsDataExistByGUID(guid)) {
            report += "guid=" + guid + "\nexists=1\n";
            continue;
        }
        const fs::path record = appPath.GetDefaultRecordDataDir() / guid;
        const fs::path personalDb = record / "PersonalDB";
        const fs::path recording =
            VY7::Analysis::AnalysisContext::RawDataFolderOf(record, options.dataSource);
        fs::create_directories(record, code);
        if (code || !CInitDatabase::InitPersonalDB(personalDb, night.deviceType)) {
            error = "cannot create the personal database " + personalDb.string();
            return 0;
        }
        // Filled in by the write below; the patient row and the default analysis both need it, so
        // the recording has to come first.
        int seconds = 0;
        if (!CNightRecording::Write(night, recording, seconds, error))
            return 0;
        if (options.noTimeFile && !CNightRecording::RemoveTimeFile(recording, error))
            return 0;
        const Patient patient =
            CasePatient(options, night, i, guid, appPath.GetDefaultRecordDataDir(), seconds);
        // The same row goes into both databases, under one GUID. CDefaultAnalysis later marks the
        // case as analysed in each of them by that GUID.
        VY7::DAL::CPatientDao system(sysDb);
        VY7::DAL::CPatientDao personal(personalDb);
        if (!system.AddPatient(patient) || !personal.AddPatient(patient)) {
            error = "cannot store the patient row of case " + guid;
            return 0;
        }
        report += "guid=" + guid + "\nrecord=" + record.string() + "\npersonaldb=" + personalDb.string() +
                  "\nrecording=" + recording.string() + "\n";
        if (options.defaultAnalysis) {
            if (!CDefaultAnalysis::Write(sysDb, record, recording, patient, night.deviceType, seconds, error))
                return 0;
            // Must name the same file that CDefaultAnalysis::Write has just created, as the truth
            // is imported into it.
            const fs::path analysisDb = record / CDefaultAnalysis::kName / "SingleAnalysis";
            report += "analysisdb=" + analysisDb.string() + "\n";
            if (options.importTruth) {
                int events = 0;
                int epochs = 0;
                int dropped = 0;
                int mapped = 0;
                if (!CTruthImport::Import(analysisDb, recording, events, epochs, error, &dropped, &mapped))
                    return 0;
                report += "events=" + std::to_string(events) + "\nepochs=" + std::to_string(epochs) + "\n" +
                          CTruthImport::Counts(mapped, dropped);
            }
        }
    }
    return 1;
}

} // namespace QEL::Tools::MakeStudy
