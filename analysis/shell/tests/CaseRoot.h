#pragma once
// A data root on disk for the study-choice tests: the suite's folders under a
// fresh temporary folder, a system database, and cases made to order, each
// with its personal database and a small recording (every channel at 1 Hz,
// as many seconds as asked) in the folder its data source names.

#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/CAppPath.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct CaseSpec {
    // The model text stored in the patient row.
    std::string model = "J8";
    // The model whose default channels the recording holds.
    unsigned recordedType = kDeviceJ8;
    int dataSource = 1;
    int seconds = 60;
    // The duration stored in the patient row; the recording's when unset.
    std::optional<std::uint32_t> storedDuration;
    // Channels left out of the recording, and channels added to it.
    std::vector<std::uint32_t> without;
    std::vector<std::uint32_t> extra;
    // Only these channels (when not empty), instead of the model's.
    std::vector<std::uint32_t> only;
    bool timeFile = true;
    // A ventilator recording (channels 65 to 67) in "Vtlt_RawData".
    bool ventilator = false;
    // Technician markers placed while recording (IDs 1, 2, ...), times in ms.
    std::vector<int> markerTimes;
};

class CaseRoot {
public:
    CaseRoot();
    ~CaseRoot();
    CaseRoot(const CaseRoot&) = delete;
    CaseRoot& operator=(const CaseRoot&) = delete;

    QEL::VY7::Common::CAppPath& AppPath() { return m_appPath; }
    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path SysDb() const { return m_appPath.GetSysDBPath(); }
    std::filesystem::path DataRoot() const { return m_appPath.GetDefaultRecordDataDir(); }

    // Adds a case (GUIDs count up from 1); returns its patient row as stored.
    QEL::VY7::Entity::Patient AddCase(const CaseSpec& spec);
    // The analysis "Default" as a finished recording leaves it: folder,
    // database of the model and its row in the analysis list.
    void AddDefaultAnalysis(const QEL::VY7::Entity::Patient& patient, unsigned deviceType);
    // The case as the case list hands it on (repaired and trimmed).
    QEL::VY7::Entity::Patient Chosen(const std::string& guid);
    static std::filesystem::path RecordFolder(const QEL::VY7::Entity::Patient& patient);
    static std::filesystem::path RecordingFolder(const QEL::VY7::Entity::Patient& patient);

    // Writes a recording of `seconds` seconds with these channels at 1 Hz.
    static void WriteRecording(const std::filesystem::path& folder,
                               const std::vector<std::uint32_t>& channels, int seconds);
    // The channel codes of a model's default channel table.
    static std::vector<std::uint32_t> ModelChannels(const std::filesystem::path& sysDb, unsigned deviceType);

private:
    std::filesystem::path m_root;
    QEL::VY7::Common::CAppPath m_appPath;
    int m_cases = 0;
};
