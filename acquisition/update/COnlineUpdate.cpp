/*
 * Fetches a signed update list, downloads the files it calls for and hands them to a separate
 * updater program. RunCheck goes through FetchList, which fills m_served, m_signature, m_document
 * and m_xml; RunDownload and HandOver read those members, so a successful check has to come first.
 * RunDownload brings in the files one by one, checks each against the list's size and SHA-256,
 * then calls HandOver, which passes the data on in a private file and reads the outcome back from
 * it. Results and progress reach the caller through m_sink, and the run flag stops the work
 * between or during downloads.
 */
#include "acquisition/update/COnlineUpdate.h"

#include "foundation/uitoolkit/CUrlFileDownload.h"
#include "platform/log/CQelLog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

// POSIX leaves it to the program to declare this; the updater inherits the environment through it.
extern char** environ;

namespace QEL::DAq::Update {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHandoverName = "handover";

bool IsHttps(const std::string& url) {
    return url.rfind("https://", 0) == 0;
}

// Reads at most `limit` bytes; false when the file is larger or unreadable.
bool ReadLimited(const fs::path& file, std::size_t limit, std::string& out) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error || size > limit)
        return false;
    std::ifstream in(file, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The length must equal the size measured before, so a file that shrank or grew in between
    // counts as unreadable.
    return !in.bad() && out.size() == size;
}

// A folder only this user may enter, below `parent`.
fs::path MakePrivateFolder(const fs::path& parent, const char* prefix) {
    // A failure here isn't checked separately: without the parent, mkdtemp fails too and the
    // caller gets an empty path.
    std::error_code error;
    fs::create_directories(parent, error);
    // mkdtemp overwrites the six X in place, so the string must be writable and holds the final
    // name afterwards.
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    ::chmod(pattern.c_str(), 0700);
    return pattern;
}

bool WritePrivateFile(const fs::path& file, const std::string& bytes) {
    // O_EXCL makes the call fail if the name already exists, so the 0600 mode applies to a file
    // created here and not to one left by somebody else.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so each round continues after the bytes already
        // written.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    // close runs first so that the descriptor is released even when fsync failed; either failure
    // makes the result false.
    return ::close(fd) == 0 && synced;
}

// Percent-encodes everything but the unreserved characters of a path segment.
std::string EncodeSegment(const std::string& segment) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : segment) {
        // isalnum needs a non-negative value and the shift below needs one too, while plain char
        // may be signed. A space, 0x20, gives the digits 2 and 0, hence "%20".
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kDigits[u >> 4]);
            out.push_back(kDigits[u & 0x0F]);
        }
    }
    return out;
}

// Whether this process can create files in the folder (a probe file, since
// the access bits do not tell for every user and file system).
bool IsWritableFolder(const fs::path& folder) {
    std::string probe = (folder / ".update-probe-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

void EmptyFolder(const fs::path& folder) {
    std::error_code error;
    // If the folder can't be opened, the iterator equals the end and nothing happens. The folder
    // itself stays.
    for (const auto& entry : fs::directory_iterator(folder, error))
        fs::remove_all(entry.path(), error);
}

} // namespace

CIUpdateSink::~CIUpdateSink() = default;

// Returns 1 if programDir isn't writable, 0 if the updater is missing or can't be started, and 2
// once it was started and waited for. The exit status plays no part in this; HandOver takes the
// outcome from the handover file.
unsigned RunUpdateProgram(const fs::path& updater, const fs::path& programDir, const fs::path& handoverFile) {
    // The updater runs with the user's rights: an installation the user cannot
    // write to belongs to the system's package manager.
    if (!IsWritableFolder(programDir))
        return 1;
    std::error_code error;
    if (!fs::is_regular_file(updater, error) || ::access(updater.c_str(), X_OK) != 0) {
        QEL_LOG_FATAL("the file %s not found!", updater.string().c_str());
        return 0;
    }
    // These strings own the characters argv points to, so they must live until posix_spawn has
    // returned.
    const std::string program = updater.string();
    const std::string argument = handoverFile.string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()),
                               nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        QEL_LOG_FATAL("the update program %s could not be started", program.c_str());
        return 0;
    }
    int status = 0;
    // Blocks until the updater ends; a signal that interrupts the wait just starts it again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 2;
}

COnlineUpdate::COnlineUpdate(UpdateSettings settings, CIUpdateSink& sink, const std::atomic<int>& runFlag)
    : m_settings(std::move(settings)), m_sink(sink), m_runFlag(runFlag) {}

int COnlineUpdate::FetchList() {
    if (!IsHttps(m_settings.listUrl))
        return kListNotDownloaded;
    const fs::path folder = MakePrivateFolder(m_settings.tmpDir, "update-list");
    if (folder.empty())
        return kListNotDownloaded;
    QEL::Util::CUrlFileDownload download(nullptr, 0, kProgressMax, &m_runFlag);
    download.SetCAFile(m_settings.caFile);
    int result = 0;
    if (download.DownloadFile(m_settings.listUrl, folder / "list") != 1 ||
        !ReadLimited(folder / "list", kListCapacity, m_served)) {
        // A stopped transfer also looks like a failed one, so the run flag decides which of the
        // two is reported.
        result = Running() ? kListNotDownloaded : kStoppedByUser;
    } else if (download.DownloadFile(m_settings.listUrl + ".sig", folder / "list.sig") != 1 ||
               !ReadLimited(folder / "list.sig", kSignatureSize, m_signature)) {
        // An unsigned list is no list.
        m_signature.clear();
        if (!Running())
            result = kStoppedByUser;
    }
    std::error_code error;
    // Both files are in memory by now, so the folder can go on success and failure alike.
    fs::remove_all(folder, error);
    if (result != 0)
        return result;
    std::string key;
    if (!ReadLimited(m_settings.publicKeyFile, 64 * 1024, key))
        QEL_LOG_ERROR("Update: no public key at %s", m_settings.publicKeyFile.string().c_str());
    // A missing signature or key doesn't end the function earlier: CheckList receives what was
    // read and its verdict is returned.
    return CheckList(m_served, m_signature, key, m_document, m_xml);
}

void COnlineUpdate::RunCheck() {
    const int result = FetchList();
    if (result != 0) {
        m_sink.OnResult(result, {});
        return;
    }
    m_sink.OnResult(kVersionRead, ListVersion(m_document));
}

// Encodes each segment on its own so that the slashes between them survive: "a b/c" becomes the
// root URL plus "/a%20b/c".
std::string COnlineUpdate::FileUrl(const std::string& relativePath) const {
    std::string url = m_settings.rootUrl;
    std::size_t start = 0;
    while (start <= relativePath.size()) {
        const std::size_t slash = relativePath.find('/', start);
        const std::size_t end = slash == std::string::npos ? relativePath.size() : slash;
        url += "/" + EncodeSegment(relativePath.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return url;
}

int COnlineUpdate::Download(const UpdateFileItem& item, std::uint64_t startPos, std::uint64_t endPos) {
    const fs::path target = m_settings.downloadDir / item.relativePath;
    std::error_code error;
    // Clears an earlier copy that failed the check in RunDownload.
    fs::remove(target, error);
    QEL::Util::CUrlFileDownload download(m_progressWindow, static_cast<unsigned>(startPos),
                                         static_cast<unsigned>(endPos), &m_runFlag);
    download.SetCAFile(m_settings.caFile);
    if (download.DownloadFile(FileUrl(item.relativePath), target) != 1) {
        fs::remove(target, error);
        return Running() ? kFileNotDownloaded : kStoppedByUser;
    }
    const auto length = fs::file_size(target, error);
    // The cheap size comparison comes first, so the hash is computed only for a file of the right
    // length.
    if (error || length != item.size || !EqualHex(FileSha256Hex(target), item.sha256)) {
        QEL_LOG_ERROR("Update: %s differs from the list after download", item.relativePath.c_str());
        fs::remove(target, error);
        return kFileWrong;
    }
    return 0;
}

void COnlineUpdate::RunDownload() {
    m_state.store(2);
    if (!IsHttps(m_settings.rootUrl)) {
        m_sink.OnResult(kFileNotDownloaded, m_settings.rootUrl);
        return;
    }
    if (!IsWritableFolder(m_settings.programDir)) {
        m_sink.OnResult(kNotWritable, {});
        return;
    }
    std::vector<UpdateFileItem> items;
    if (CollectFiles(m_document, m_settings.programDir, m_settings.downloadDir, true, false, items) != 0) {
        m_sink.OnResult(kListTreeRefused, {});
        return;
    }
    if (items.empty()) {
        m_sink.OnResult(kNothingToDownload, {});
        return;
    }
    const std::uint64_t total = ProgressTotal(items);
    std::uint64_t done = 0;
    const int count = static_cast<int>(items.size());
    for (int k = 1; k <= count; ++k) {
        // Once stopped, the run ends without an OnResult call, here and after a stopped Download.
        if (!Running())
            return;
        const UpdateFileItem& item = items[static_cast<std::size_t>(k - 1)];
        m_sink.OnFileInfo(k, count, item.FileName());
        // Each file gets a share of the progress range matching its size. With a total of 200 and
        // files of 50 and 150, the first spans 0 to a quarter of kProgressMax and the second the
        // rest. Multiplying before dividing keeps the integer division from yielding 0.
        const std::uint64_t startPos = done * kProgressMax / total;
        done += item.size;
        const std::uint64_t endPos = done * kProgressMax / total;
        const fs::path fetched = m_settings.downloadDir / item.relativePath;
        std::error_code error;
        // A file left complete by an earlier run is kept, so a repeated download fetches only what
        // is missing or differs.
        if (fs::is_regular_file(fetched, error) && fs::file_size(fetched, error) == item.size &&
            EqualHex(FileSha256Hex(fetched), item.sha256)) {
            m_sink.OnProgress(static_cast<unsigned>(endPos));
            continue;
        }
        const int result = Download(item, startPos, endPos);
        if (result == kStoppedByUser)
            return;
        if (result != 0) {
            m_sink.OnResult(result, item.FileName());
            return;
        }
        m_sink.OnProgress(static_cast<unsigned>(endPos));
    }
    m_sink.OnProgress(kProgressMax);
    m_sink.OnResult(HandOver(), {});
}

int COnlineUpdate::HandOver() {
    Handover handover;
    handover.programDir = m_settings.programDir;
    handover.downloadDir = m_settings.downloadDir;
    handover.tmpDir = m_settings.tmpDir;
    handover.xml = m_xml;
    // The served text continues after the XML; substr throws if m_xml were longer than m_served.
    handover.sha1Text = m_served.substr(m_xml.size());
    handover.signature = m_signature;
    const fs::path folder = MakePrivateFolder(m_settings.tmpDir, "update");
    if (folder.empty())
        return kUpdaterNotStarted;
    const fs::path file = folder / kHandoverName;
    int result = kUpdaterNotStarted;
    if (WritePrivateFile(file, EncodeHandover(handover))) {
        switch (RunUpdateProgram(m_settings.updater, m_settings.programDir, file)) {
            case 1:
                result = kNotWritable;
                break;
            case 2: {
                std::string block;
                Handover back;
                // The same file is read again after the updater ended: a non-zero result field
                // means kUpdated, while an unreadable block or a zero means kUpdaterFailed.
                const bool read = ReadLimited(file, 64 * 1024 * 1024, block) && DecodeHandover(block, back);
                result = read && back.result != 0 ? kUpdated : kUpdaterFailed;
                break;
            }
            default:
                break;
        }
    }
    std::error_code error;
    fs::remove_all(folder, error);
    if (result == kUpdated) {
        m_state.store(3);
        // Only a successful update empties the downloads; after a failure they stay and the next
        // run can reuse them.
        EmptyFolder(m_settings.downloadDir);
    }
    return result;
}

} // namespace QEL::DAq::Update
