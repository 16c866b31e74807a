#pragma once
// The download module: the device-data dialog of the programs (EDF output of
// a recording, import of a recorder card) and its set-up. The plug-ins it
// drives (EDF, SdCardReader, TfCardReader) are loaded by file name at run
// time, never linked. What a program must do with a converted card record
// (a record folder, its registration) is the program's: it hands the module
// a CIDownloadHost.
//
//   InitDownloadModule(&langPack, &appPath);   // once at start-up
//   SetDownloadHost(std::make_shared<MyHost>());
//   QEL::Download::CDeviceDataDownloadDlg dlg(7, recordingFolder, nullptr);
//   dlg.exec();

#include "platform/download/download_export.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QEL::LANGPACK {
class CQelLangPack;
}
namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::Download {

enum class CardKind { Sd, Tf };

// One record of a card's index.
struct CardRecord {
    CardKind kind = CardKind::Sd;
    int number = 0;
    // Start as an OLE date (days since 1899-12-30); valid only when startValid.
    double startDate = 0.0;
    bool startValid = false;
    int seconds = 0;
    // The patient text of the index (SD cards), as stored.
    std::string patientText;
    // False when the record's data are no longer on the card.
    bool available = true;
    // A damaged index entry (no record marker): listed, never available.
    bool damaged = false;
};

// What the card says of its recorder.
struct CardIdentity {
    int deviceCode = 0;
    std::string deviceText;
};

// The program's part of a card download.
class CIDownloadHost {
public:
    virtual ~CIDownloadHost() = default;
    // A new record for the card record; returns the folder the recording is
    // converted into (it must not exist yet), or empty with `error` set.
    virtual std::filesystem::path PrepareRecord(const CardRecord& record, const CardIdentity& identity,
                                                std::string& error) = 0;
    // After a complete conversion: registers the record as an import does.
    virtual bool RegisterRecord(const std::filesystem::path& recordingFolder, const CardRecord& record,
                                const CardIdentity& identity, std::string& error) = 0;
    // Removes everything PrepareRecord made (a failed or stopped conversion).
    virtual void DiscardRecord(const std::filesystem::path& recordingFolder) = 0;
};

// Keeps both pointers for the life of the process (texts come from the
// current language object).
DOWNLOAD_EXPORT void InitDownloadModule(QEL::LANGPACK::CQelLangPack* langPack,
                                        QEL::VY7::Common::CAppPath* appPath);
DOWNLOAD_EXPORT QEL::LANGPACK::CQelLangPack* GetDownloadLangPack();
DOWNLOAD_EXPORT QEL::VY7::Common::CAppPath* GetDownloadAppPath();

// The program's card-download part; null: the card download reports that it
// is not available here.
DOWNLOAD_EXPORT void SetDownloadHost(std::shared_ptr<CIDownloadHost> host);
DOWNLOAD_EXPORT std::shared_ptr<CIDownloadHost> GetDownloadHost();

// Where the plug-in libraries lie; empty (default): beside the program.
DOWNLOAD_EXPORT void SetDownloadPluginFolder(std::filesystem::path folder);
DOWNLOAD_EXPORT std::filesystem::path GetDownloadPluginFolder();

} // namespace QEL::Download

// The set-up call under the name the programs know.
using QEL::Download::InitDownloadModule;
