/*
 * Drives plug-in libraries through bound function pointers to list the records of a card, convert
 * one of them, or write a recording folder as EDF. A job's Work runs through CJobThread, on a
 * worker or in the caller, and Finish publishes its outcome. Meanwhile the plug-in reports to
 * CJobProgress::Callback, whose answer carries a stop request back and whose stored last report
 * and error help decide the outcome. ReadCardFolder comes before a card job, which takes the
 * listing and reads the index again with a new reader object.
 */
#include "platform/download/CPluginJob.h"

#include "platform/download/CPluginLibrary.h"
#include "platform/download/PluginAbi.h"
#include "foundation/utility/CNoFollowFile.h"
#include "platform/download/internal/WideText.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace QEL::Download {

namespace {

// The plug-in libraries stay loaded once bound: their process-wide state
// (listing slots, loggers) must not vanish under a later job.
CPluginLibrary* SharedPlugin(const char* fileName, std::string& error) {
    static std::mutex mutex;
    // The map is never deleted, so no library is closed during static destruction at exit either.
    // The unique_ptr values keep returned pointers valid while the map grows.
    static auto* loaded = new std::map<std::string, std::unique_ptr<CPluginLibrary>>();
    // Held across the load, so two jobs that ask for the same file at once load it a single time.
    std::lock_guard lock(mutex);
    const fs::path file = GetDownloadPluginFolder() / fileName;
    auto found = loaded->find(file.string());
    if (found != loaded->end()) {
        return found->second.get();
    }
    auto library = std::make_unique<CPluginLibrary>();
    // A failed load is not stored, so the next job tries the file again.
    if (!library->Load(file)) {
        error = library->LastError();
        QEL_LOG_ERROR("the plug-in %s does not load: %s", file.string().c_str(), error.c_str());
        return nullptr;
    }
    return loaded->emplace(file.string(), std::move(library)).first->second.get();
}

JobOutcome Failure(std::string key, std::string detail = {}) {
    JobOutcome outcome;
    outcome.messageKey = std::move(key);
    outcome.detail = std::move(detail);
    return outcome;
}

// Removed from its folder as the writers reach it, never through a link
// another user of a shared folder may have put on the way.
void RemoveQuietly(const fs::path& file) {
    std::string ignored;
    QEL::Util::CNoFollowFile::Remove(file, ignored);
}

// One CEDFExport in the host's storage, destroyed through the bound destructor.
class CHostedExport {
public:
    // The plug-in constructs its object in m_storage, so the size and alignment constants in Abi
    // must fit the plug-in's class.
    CHostedExport(Abi::ExportCtor ctor, Abi::ExportDtor dtor, const std::wstring& folder) : m_dtor(dtor) {
        ctor(m_storage, folder.c_str());
    }
    ~CHostedExport() { m_dtor(m_storage); }
    CHostedExport(const CHostedExport&) = delete;
    CHostedExport& operator=(const CHostedExport&) = delete;
    void* Get() { return m_storage; }

private:
    alignas(Abi::kEdfObjectAlign) unsigned char m_storage[Abi::kEdfObjectSize];
    Abi::ExportDtor m_dtor;
};

// Reads a fixed-size field that may lack a terminator: "ab" followed by zeros gives "ab", a field
// without a zero byte gives all size bytes.
std::string Text(const char* bytes, std::size_t size) {
    const std::string text(bytes, size);
    return text.substr(0, text.find('\0'));
}

} // namespace

// Answers 0 to stop the plug-in and 1 to let it go on. A stop is passed on only at a progress
// report; error reports are answered with 1 in any case.
int CJobProgress::Callback(void* user, int code, int sub, long value) {
    auto* self = static_cast<CJobProgress*>(user);
    if (self == nullptr) {
        return 1;
    }
    if (code == Abi::kProgress) {
        long percent = 0;
        // With kPercent in sub the value is a percentage already; any other positive sub is the
        // total, so 3 of 12 gives 25. A sub of zero or less leaves 0 and avoids the division.
        if (sub == Abi::kPercent) {
            percent = value;
        } else if (sub > 0) {
            percent = value * 100 / sub;
        }
        self->m_percent = static_cast<int>(std::clamp(percent, 0L, 100L));
        // Set anew by each progress report: 12 of 12 shows 100 percent but does not count as the
        // end, which takes a kPercent report with 100.
        self->m_complete = sub == Abi::kPercent && value == 100;
        // With m_stopAt 3 the third report sets the stop and is already answered with 0. m_stop is
        // never cleared, so a stopped job object cannot serve for another run.
        if (self->m_stopAt > 0 && ++self->m_reports == self->m_stopAt) {
            self->m_stop = true;
        }
        return self->m_stop ? 0 : 1;
    }
    if (code == Abi::kError) {
        // The code stays until another error replaces it. Clearing m_complete keeps a job that
        // reported 100 and then failed from counting as complete.
        self->m_lastError = sub;
        self->m_complete = false;
    }
    return 1;
}

CJobThread::~CJobThread() {
    Join();
}

void CJobThread::Start(std::function<JobOutcome()> body) {
    // Waits for an earlier run first: assigning to a joinable std::thread would end the process,
    // and the late Finish of that run would set m_finished for the new one.
    Join();
    m_finished = false;
    m_thread = std::thread([this, body = std::move(body)] { Finish(body()); });
}

JobOutcome CJobThread::Run(const std::function<JobOutcome()>& body) {
    Join();
    m_finished = false;
    Finish(body());
    return GetOutcome();
}

void CJobThread::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

JobOutcome CJobThread::GetOutcome() const {
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

void CJobThread::Finish(JobOutcome outcome) {
    {
        // The outcome is stored before m_finished is set, so a caller that polls IsFinished and
        // then calls GetOutcome gets the final outcome, not an older one.
        std::lock_guard lock(m_mutex);
        m_outcome = std::move(outcome);
    }
    m_finished = true;
}

// ---------------------------------------------------------------- EDF output

CEdfExportJob::CEdfExportJob(fs::path recordingFolder, fs::path edfPath)
    : m_recording(std::move(recordingFolder)), m_edf(std::move(edfPath)) {}

CEdfExportJob::~CEdfExportJob() {
    // Stop comes before Join, so the wait need not last for the whole output. The join in
    // CJobThread's destructor would come too late, after m_recording and m_edf are gone.
    Stop();
    Join();
}

// For /out/night.edf this gives /out/.night.partial.edf. Staying in the same folder lets the final
// step be a plain rename.
fs::path CEdfExportJob::PartialPathOf(const fs::path& edfPath) {
    return edfPath.parent_path() / ("." + edfPath.stem().string() + ".partial.edf");
}

JobOutcome CEdfExportJob::Work() {
    std::error_code error;
    // A bare file name has an empty parent path, which is no directory, so night.edf without a
    // folder is refused here.
    if (m_edf.empty() || m_edf.filename().empty() || !fs::is_directory(m_edf.parent_path(), error)) {
        return Failure("download_edf_write_failed", m_edf.string());
    }
    if (!fs::is_directory(m_recording, error)) {
        return Failure("download_edf_open_failed", m_recording.string());
    }
    std::string loadError;
    CPluginLibrary* library = SharedPlugin(Abi::kEdfLibrary, loadError);
    if (library == nullptr) {
        return Failure("download_plugin_missing", loadError);
    }
    auto ctor = library->BindAs<Abi::ExportCtor>(Abi::kExportCtor);
    auto dtor = library->BindAs<Abi::ExportDtor>(Abi::kExportDtor);
    auto getAll = library->BindAs<Abi::ExportGetAll>(Abi::kExportGetAll);
    auto exportFile = library->BindAs<Abi::ExportFile>(Abi::kExportFile);
    if (ctor == nullptr || dtor == nullptr || getAll == nullptr || exportFile == nullptr) {
        return Failure("download_plugin_missing", library->LastError());
    }

    // Written under another name and renamed when complete: a stopped or
    // failed output never replaces an existing file nor stays half-written.
    const fs::path partial = PartialPathOf(m_edf);
    RemoveQuietly(partial);
    int result = 0;
    {
        // The inner block destroys the plug-in's object before the file is renamed or removed, so
        // whatever its destructor still does to the file comes first.
        CHostedExport job(ctor, dtor, WideOfUtf8(m_recording.string()));
        int count = 0;
        const Abi::EDF_ChannelInfo* offered = getAll(job.Get(), count, &CJobProgress::Callback, &m_progress);
        // Tested before the plain failure: a stop during the channel scan can also end with
        // nothing offered and must not be reported as an empty recording.
        if ((offered == nullptr || count <= 0) && m_progress.StopAsked()) {
            JobOutcome stopped = Failure("download_edf_stopped");
            stopped.stopped = true;
            return stopped;
        }
        if (offered == nullptr || count <= 0) {
            return Failure(offered == nullptr && m_progress.LastError() == Abi::kCannotOpen
                               ? "download_edf_open_failed"
                               : "download_edf_nothing",
                           m_recording.string());
        }
        std::vector<int> codes;
        for (int i = 0; i < count; ++i) {
            codes.push_back(offered[i].code);
        }
        if (!m_progress.StopAsked()) {
            result = exportFile(job.Get(), WideOfUtf8(partial.string()).c_str(), 0, codes.data(),
                                static_cast<int>(codes.size()));
        }
    }
    // A stop asked for before this test wins over a finished file, which is then removed.
    if (result == 1 && !m_progress.StopAsked()) {
        std::string why;
        if (QEL::Util::CNoFollowFile::Rename(partial, m_edf, why)) {
            QEL_LOG_INFO("EDF output of %s written to %s", m_recording.string().c_str(),
                         m_edf.string().c_str());
            JobOutcome done;
            done.complete = true;
            done.messageKey = "download_edf_done";
            done.detail = m_edf.string();
            return done;
        }
        RemoveQuietly(partial);
        return Failure("download_edf_write_failed", why);
    }
    RemoveQuietly(partial);
    if (m_progress.StopAsked() || m_progress.LastError() == Abi::kStopped) {
        JobOutcome stopped = Failure("download_edf_stopped");
        stopped.stopped = true;
        return stopped;
    }
    QEL_LOG_ERROR("EDF output of %s failed (%d)", m_recording.string().c_str(), m_progress.LastError());
    // At this stage kCannotOpen is taken as a failure to open the output, since the channel list
    // has already been read from the recording.
    switch (m_progress.LastError()) {
        case Abi::kCannotOpen:
            return Failure("download_edf_write_failed", m_edf.string());
        case Abi::kNothing:
            return Failure("download_edf_nothing", m_recording.string());
        default:
            return Failure("download_edf_failed", m_recording.string());
    }
}

// ------------------------------------------------------------ card download

namespace {

// Function pointers of the SD reader. They stay usable after Bind because SharedPlugin never
// unloads a library it has loaded.
struct SdNames {
    Abi::Sd::CreateObject create = nullptr;
    Abi::Sd::FreeObject free = nullptr;
    Abi::Sd::GetIdxInfo getIdx = nullptr;
    Abi::Sd::GetIdxChannelInfo getChannels = nullptr;
    Abi::Sd::GetDeviceInfo getDevice = nullptr;
    Abi::Sd::DownLoadFile download = nullptr;

    bool Bind(std::string& error) {
        CPluginLibrary* library = SharedPlugin(Abi::kSdLibrary, error);
        if (library == nullptr) {
            return false;
        }
        create = library->BindAs<Abi::Sd::CreateObject>("VY7_SD_Down_CreateObject");
        free = library->BindAs<Abi::Sd::FreeObject>("VY7_SD_Down_FreeObject");
        getIdx = library->BindAs<Abi::Sd::GetIdxInfo>("VY7_SD_Down_GetIdxInfo");
        getChannels = library->BindAs<Abi::Sd::GetIdxChannelInfo>("VY7_SD_Down_GetIdxChannelInfo");
        getDevice = library->BindAs<Abi::Sd::GetDeviceInfo>("VY7_SD_Down_GetDeviceInfo");
        download = library->BindAs<Abi::Sd::DownLoadFile>("VY7_SD_Down_DownLoadFile");
        if (!create || !free || !getIdx || !getChannels || !getDevice || !download) {
            error = library->LastError();
            return false;
        }
        return true;
    }
};

struct TfNames {
    Abi::Tf::CreateObject create = nullptr;
    Abi::Tf::FreeObject free = nullptr;
    Abi::Tf::GetIdxInfo getIdx = nullptr;
    Abi::Tf::GetDeviceInfo getDevice = nullptr;
    Abi::Tf::DownLoadFile download = nullptr;

    bool Bind(std::string& error) {
        CPluginLibrary* library = SharedPlugin(Abi::kTfLibrary, error);
        if (library == nullptr) {
            return false;
        }
        create = library->BindAs<Abi::Tf::CreateObject>("WM5_TF_Down_CreateObject");
        free = library->BindAs<Abi::Tf::FreeObject>("WM5_TF_Down_FreeObject");
        getIdx = library->BindAs<Abi::Tf::GetIdxInfo>("WM5_TF_Down_GetIdxInfo");
        getDevice = library->BindAs<Abi::Tf::GetDeviceInfo>("WM5_TF_Down_GetDeviceInfo");
        download = library->BindAs<Abi::Tf::DownLoadFile>("WM5_TF_Down_DownLoadFile");
        if (!create || !free || !getIdx || !getDevice || !download) {
            error = library->LastError();
            return false;
        }
        return true;
    }
};

// An object of a reader, freed with it.
template <typename Names>
class CReaderObject {
public:
    // Keeps a reference, so names must outlive this object; the functions below declare names
    // first for that reason.
    explicit CReaderObject(const Names& names) : m_names(names), m_object(names.create()) {}
    ~CReaderObject() {
        if (m_object != nullptr) {
            m_names.free(m_object);
        }
    }
    CReaderObject(const CReaderObject&) = delete;
    CReaderObject& operator=(const CReaderObject&) = delete;
    void* Get() const { return m_object; }

private:
    const Names& m_names;
    void* m_object;
};

// Reads a card index with a reader and hands its records to take while the
// reader object lives (the records are the reader's).
template <typename Names, typename Info, typename Take>
bool ReadIndex(const fs::path& index, std::string& error, Take take) {
    Names names;
    if (!names.Bind(error)) {
        return false;
    }
    CReaderObject object(names);
    // From here on a failure leaves error empty. ReadCardFolder relies on that to tell an index
    // the reader rejects from a plug-in that cannot be used.
    if (object.Get() == nullptr) {
        return false;
    }
    CJobProgress progress;
    Info* records = nullptr;
    int count = 0;
    if (!names.getIdx(object.Get(), WideOfUtf8(index.string()).c_str(), &records, &count,
                      &CJobProgress::Callback, &progress)) {
        return false;
    }
    take(names, object.Get(), records, count);
    return true;
}

// Fills listing only once the index has been read, so after a false return the caller can pass the
// same listing to the other reader.
bool ListSd(const fs::path& index, CardListing& listing, std::string& error) {
    return ReadIndex<SdNames, Abi::SD_IdxInfo>(
        index, error, [&](const SdNames& names, void* object, const Abi::SD_IdxInfo* records, int count) {
            listing.kind = CardKind::Sd;
            listing.indexPath = index;
            // The array lives until the next free of any reader object: copied now.
            for (int i = 0; records != nullptr && i < count; ++i) {
                CardRecord record;
                record.kind = CardKind::Sd;
                record.number = records[i].number;
                record.startDate = records[i].start.date;
                record.startValid = records[i].start.status == 0;
                record.seconds = records[i].seconds;
                record.patientText = Text(records[i].patient, sizeof records[i].patient);
                record.available = records[i].available != 0;
                // The reader lists a damaged index entry under a number no record has.
                record.damaged = records[i].number < 0;
                // A damaged entry stays in the list but cannot be downloaded, whatever its own
                // flag says: CCardDownloadJob refuses records that are not available.
                if (record.damaged)
                    record.available = false;
                listing.records.push_back(std::move(record));
            }
            int code = 0;
            char* text = nullptr;
            int length = 0;
            if (names.getDevice(object, &code, &text, &length)) {
                listing.identity.deviceCode = code;
                listing.identity.deviceText =
                    text != nullptr && length > 0 ? Text(text, static_cast<std::size_t>(length)) : "";
            }
        });
}

// Takes only number, start and length from each entry; patient text, availability and damage keep
// their CardRecord defaults.
bool ListTf(const fs::path& index, CardListing& listing, std::string& error) {
    return ReadIndex<TfNames, Abi::TF_IdxInfo>(
        index, error, [&](const TfNames& names, void* object, const Abi::TF_IdxInfo* records, int count) {
            listing.kind = CardKind::Tf;
            listing.indexPath = index;
            for (int i = 0; records != nullptr && i < count; ++i) {
                CardRecord record;
                record.kind = CardKind::Tf;
                record.number = records[i].number;
                record.startDate = records[i].startDate;
                record.startValid = records[i].startStatus == 0;
                record.seconds = records[i].seconds;
                listing.records.push_back(std::move(record));
            }
            // The first int is the device code, the other eight hold 32 bytes of text with a
            // four-byte int.
            int device[9] = {};
            if (names.getDevice(object, device)) {
                listing.identity.deviceCode = device[0];
                listing.identity.deviceText = Text(reinterpret_cast<const char*>(device + 1), 32);
            }
        });
}

} // namespace

CardListing ReadCardFolder(const fs::path& folder) {
    CardListing listing;
    std::error_code error;
    std::vector<fs::path> indexes;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::error_code inner;
        if (entry.is_regular_file(inner) && entry.path().extension() == ".idx") {
            indexes.push_back(entry.path());
        }
    }
    if (error || indexes.empty()) {
        listing.errorKey = "download_card_no_index";
        listing.detail = folder.string();
        return listing;
    }
    // Directory order is unspecified; sorting makes the choice the same each time when a folder
    // holds several indexes.
    std::sort(indexes.begin(), indexes.end());
    std::string detail;
    for (const fs::path& index : indexes) {
        fs::path events = index;
        events.replace_extension(".evt");
        // For card.idx this looks for card.evt. It sets only the order: the other reader is tried
        // when the first one fails.
        const bool sdFirst = fs::exists(events, error);
        std::string loadError;
        CardListing candidate;
        const bool read = sdFirst
                              ? (ListSd(index, candidate, loadError) || ListTf(index, candidate, loadError))
                              : (ListTf(index, candidate, loadError) || ListSd(index, candidate, loadError));
        if (read) {
            return candidate;
        }
        // The last load error is kept, so an unreadable card is reported as a missing plug-in when
        // one reader did not load, as that reader might have read it.
        if (!loadError.empty()) {
            detail = loadError;
        }
    }
    listing.errorKey = detail.empty() ? "download_card_unreadable" : "download_plugin_missing";
    listing.detail = detail.empty() ? indexes.front().string() : detail;
    return listing;
}

CCardDownloadJob::CCardDownloadJob(CardListing listing, CardRecord record,
                                   std::shared_ptr<CIDownloadHost> host)
    : m_listing(std::move(listing)), m_record(std::move(record)), m_host(std::move(host)) {}

CCardDownloadJob::~CCardDownloadJob() {
    Stop();
    Join();
}

// Reads the index again because the reader object behind the listing was freed when ReadIndex
// returned. error is filled only when the plug-in cannot be used.
bool CCardDownloadJob::Convert(const fs::path& destination, std::string& error) {
    const std::wstring index = WideOfUtf8(m_listing.indexPath.string());
    const std::wstring target = WideOfUtf8(destination.string());
    if (m_listing.kind == CardKind::Sd) {
        SdNames names;
        if (!names.Bind(error)) {
            return false;
        }
        CReaderObject object(names);
        Abi::SD_IdxInfo* records = nullptr;
        int count = 0;
        int* codes = nullptr;
        int n = 0;
        // The index must be read before the channels are asked for. getChannels is the one call
        // here given the record number; the SD download takes none, unlike the TF one.
        if (object.Get() == nullptr ||
            !names.getIdx(object.Get(), index.c_str(), &records, &count, &CJobProgress::Callback,
                          &m_progress) ||
            !names.getChannels(object.Get(), m_record.number, &codes, &n) || codes == nullptr || n <= 0) {
            return false;
        }
        const std::vector<int> chosen(codes, codes + n);
        return names.download(object.Get(), target.c_str(), nullptr, chosen.data(),
                              static_cast<int>(chosen.size()));
    }
    TfNames names;
    if (!names.Bind(error)) {
        return false;
    }
    CReaderObject object(names);
    Abi::TF_IdxInfo* records = nullptr;
    int count = 0;
    if (object.Get() == nullptr ||
        !names.getIdx(object.Get(), index.c_str(), &records, &count, &CJobProgress::Callback, &m_progress)) {
        return false;
    }
    return names.download(object.Get(), target.c_str(), m_record.number);
}

JobOutcome CCardDownloadJob::Work() {
    if (!m_host) {
        return Failure("download_card_no_host");
    }
    if (!m_record.available) {
        return Failure("download_card_unavailable", std::to_string(m_record.number));
    }
    std::string error;
    // An empty path is the host's refusal. Once a folder is given, each failure below hands it
    // back through DiscardRecord.
    const fs::path destination = m_host->PrepareRecord(m_record, m_listing.identity, error);
    if (destination.empty()) {
        return Failure("download_card_register_failed", error);
    }
    std::string loadError;
    const bool converted = Convert(destination, loadError);
    // All three are needed: true from the reader, a closing 100 percent report with no error after
    // it, and no stop. A reader that returns true after ending early is thus still discarded.
    if (!converted || !m_progress.EndedComplete() || m_progress.StopAsked()) {
        m_host->DiscardRecord(destination);
        if (m_progress.StopAsked() || m_progress.LastError() == Abi::kStopped) {
            JobOutcome stopped = Failure("download_card_stopped");
            stopped.stopped = true;
            return stopped;
        }
        QEL_LOG_ERROR("card record %d of %s was not converted (%d)", m_record.number,
                      m_listing.indexPath.string().c_str(), m_progress.LastError());
        return Failure(loadError.empty() ? "download_card_convert_failed" : "download_plugin_missing",
                       loadError.empty() ? std::to_string(m_record.number) : loadError);
    }
    // The stop flag is not looked at from here on, so a stop that comes during registration does
    // not undo the record.
    if (!m_host->RegisterRecord(destination, m_record, m_listing.identity, error)) {
        m_host->DiscardRecord(destination);
        QEL_LOG_ERROR("card record %d was converted but not registered: %s", m_record.number, error.c_str());
        return Failure("download_card_register_failed", error);
    }
    QEL_LOG_INFO("card record %d of %s downloaded to %s", m_record.number,
                 m_listing.indexPath.string().c_str(), destination.string().c_str());
    JobOutcome done;
    done.complete = true;
    done.messageKey = "download_card_done";
    done.detail = destination.string();
    return done;
}

} // namespace QEL::Download
