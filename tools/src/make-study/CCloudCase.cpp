/*
 * Turns a finished study folder into a case with a chosen GUID, extra analyses and an entry in a
 * system database, each only if its option is given. The patient row read from the study's
 * PersonalDB carries through all steps: the GUID step changes it, the analyses take their times
 * from it, and the system database receives it last. That order keeps both databases on the same
 * GUID. A failing step ends the work with 0 and an error text, and what earlier steps wrote stays
 * in place.
 */
#include "tools/src/make-study/CCloudCase.h"

#include "studystore/CAnalysisDataDao.h"
#include "studystore/CPatientDao.h"
#include "studystore/entity/AnalysisData.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/CInitDatabase.h"

#include <system_error>
#include <vector>

namespace QEL::Tools::MakeStudy {

namespace fs = std::filesystem;
using namespace QEL::VY7;

// The main analysis name is not tested, because naming it alone asks for nothing beyond the
// ordinary study.
bool CCloudCase::IsAsked(const MakeStudyOptions& options) {
    return !options.guid.empty() || !options.sysDb.empty() || !options.moreAnalyses.empty();
}

int CCloudCase::Apply(const MakeStudyOptions& options, std::string& report, std::string& error) {
    std::error_code code;
    // Made absolute because the parent folder is stored below: the parent of a bare "case1" would
    // be an empty path.
    const fs::path record = fs::absolute(options.root, code);
    const fs::path personalDb = record / "PersonalDB";
    DAL::CPatientDao personal(personalDb);
    std::vector<Entity::Patient> patients;
    // Exactly one patient is required, since the row is taken without asking which one is meant.
    if (!personal.GetAllPatient(patients) || patients.size() != 1) {
        error = "the personal database " + personalDb.string() + " does not hold one patient";
        return 0;
    }
    Entity::Patient patient = patients.front();
    if (!options.guid.empty()) {
        const std::string old = patient.GUID;
        // Stored with braces but reported without: option "12AB" becomes "{12AB}" in the row and
        // "guid=12AB" in the report.
        patient.GUID = "{" + options.guid + "}";
        patient.FilePath = record.parent_path().string();
        // The old row is found by its old GUID, so that is kept before the change. If the deletion
        // fails, the new row is not added.
        if (!personal.DeletePatient(old) || !personal.AddPatient(patient)) {
            error = "cannot rewrite the patient row of " + personalDb.string();
            return 0;
        }
        report += "guid=" + options.guid + "\n";
    }

    // Every analysis has its folder and its row, as a recording program leaves them.
    DAL::CAnalysisDataDao analyses(personalDb);
    // The main analysis comes first; it is the source of the copies and is not copied itself, but
    // its row is checked like the others.
    std::vector<std::string> names{options.analysis};
    names.insert(names.end(), options.moreAnalyses.begin(), options.moreAnalyses.end());
    for (const std::string& name : names) {
        if (name != options.analysis) {
            // No overwrite option is set, so a file already present in the target makes the copy
            // fail instead of being replaced.
            fs::copy(record / options.analysis, record / name, fs::copy_options::recursive, code);
            if (code) {
                error = "cannot copy the analysis " + options.analysis + " to " + name;
                return 0;
            }
        }
        int count = 0;
        if (!analyses.IsAnaNameExist(name, count)) {
            error = "cannot read the analyses of " + personalDb.string();
            return 0;
        }
        Entity::AnalysisData row;
        row.DataSource = "1";
        row.AnalysisName = name;
        row.CreateDate = patient.StartTime;
        row.StartTimeExceptAbandon = patient.StartTime;
        // A row is added only if the name has none, so an analysis already registered keeps its
        // row and is still reported.
        if (count == 0 && !analyses.AddAnaData(row)) {
            error = "cannot register the analysis " + name + " in " + personalDb.string();
            return 0;
        }
        report += "analysis=" + name + "\n";
    }

    if (!options.sysDb.empty()) {
        const fs::path sysDb = fs::absolute(options.sysDb, code);
        // An existing database is kept and extended; only a missing one is created.
        if (!fs::exists(sysDb, code) && !Common::CInitDatabase::InitSysDB(sysDb)) {
            error = "cannot create the system database " + sysDb.string();
            return 0;
        }
        DAL::CPatientDao system(sysDb);
        // Looks for the GUID as stored, braces included, so a second run with the same GUID stops
        // here instead of adding the patient twice.
        if (system.IsDataExistByGUID(patient.GUID)) {
            error = "the system database " + sysDb.string() + " holds " + patient.GUID + " already";
            return 0;
        }
        if (!system.AddPatient(patient)) {
            error = "cannot register the patient in " + sysDb.string();
            return 0;
        }
        report += "sysdb=" + sysDb.string() + "\n";
    }
    return 1;
}

} // namespace QEL::Tools::MakeStudy
