/*
 * Reads and writes the montage XML with pugixml and converts between the text of a group and its
 * list of labels. Save builds all bytes in memory, then creates a partial file, gives it the right
 * mode, writes and syncs it, renames it over the target and syncs the folder. When a step up to
 * the rename fails, Save returns 0 and the destructor of CTemporaryFile clears up. The other
 * functions only read the document or text they are given.
 */
#include "montageeditor/internal/CProtocolFile.h"

#include "platform/log/CQelLog.h"
#include "platform/win32/CPartialFile.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace QEL::VY7::Montage {

namespace {

// parse_default alone would drop these node kinds, and a save would lose them. Text made of white
// space only is still dropped, so the indentation of the old file is not kept but made anew.
constexpr unsigned int kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                     pugi::parse_pi | pugi::parse_doctype;

// The suite's partial file beside the target (locked while it is written),
// closed and removed unless it was renamed.
class CTemporaryFile {
public:
    explicit CTemporaryFile(const fs::path& target) {
        // open() does not accept an empty path, so a target without a folder part uses the working
        // directory.
        const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
        // O_PATH needs no read permission on the folder. On failure m_fd stays -1, which is what
        // Save tests.
        m_folder = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0)
            return;
        const std::string name = target.filename().string();
        Win32::CPartialFile::RemoveAbandoned(m_folder, name);
        std::string partial;
        m_fd = Win32::CPartialFile::Create(m_folder, name, 0600, partial);
        // Set only once the file exists, so the destructor never removes something this object did
        // not create.
        if (m_fd >= 0)
            m_path = folder / partial;
    }
    // The name goes while the descriptor is still open. After a rename the path is empty and only
    // the descriptors are closed.
    ~CTemporaryFile() {
        if (!m_path.empty()) {
            std::error_code ignored;
            fs::remove(m_path, ignored);
        }
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_folder >= 0)
            ::close(m_folder);
    }
    // A copy would close the same descriptors twice and remove a file still in use.
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;

    int Fd() const { return m_fd; }
    const fs::path& Path() const { return m_path; }
    // Renamed while still open, so no sweep takes it for an abandoned one.
    bool RenameTo(const fs::path& target) {
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    int m_folder = -1;
    int m_fd = -1;
    fs::path m_path;
};

// write() may take only part of the bytes: of 1000 bytes it may take 600, and the next round
// starts at offset 600. A call interrupted by a signal is repeated; a return of 0 counts as
// failure, so the loop cannot spin forever.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The new file keeps the old one's permissions; a first file gets the usual
// mode of a new file under the process umask.
void CopyMode(int fd, const fs::path& target) {
    struct stat old {};
    // The mask 07777 keeps the permission, set-id and sticky bits and cuts off the file type that
    // st_mode also holds.
    if (::stat(target.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
        return;
    }
    // umask() can only be read by setting it, so it is put back at once. A umask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

// A rename changes the folder, not the file, so the folder needs its own fsync before the new name
// is sure to be on disk.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int CProtocolFile::Load(const fs::path& path, pugi::xml_document& document) {
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error))
        return 0;
    const pugi::xml_parse_result result = document.load_file(path.c_str(), kParseFlags);
    // After a parse error the document may hold the part read so far, so callers must go by the
    // result.
    return result ? 1 : 0;
}

int CProtocolFile::Save(const pugi::xml_document& document, const fs::path& path) {
    std::ostringstream text;
    document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
    const std::string bytes = text.str();

    CTemporaryFile temporary(path);
    if (temporary.Fd() < 0) {
        QEL_LOG_ERROR("cannot write the montage file %s: %s", path.string().c_str(), std::strerror(errno));
        return 0;
    }
    CopyMode(temporary.Fd(), path);
    // Synced before the rename; otherwise the new name could reach the disk ahead of its data, and
    // a crash would leave an empty file.
    if (!WriteAll(temporary.Fd(), bytes) || ::fsync(temporary.Fd()) != 0) {
        QEL_LOG_ERROR("cannot write the montage file %s: %s", path.string().c_str(), std::strerror(errno));
        return 0;
    }
    if (!temporary.RenameTo(path)) {
        QEL_LOG_ERROR("cannot replace the montage file %s: %s", path.string().c_str(), std::strerror(errno));
        return 0;
    }
    SyncFolder(path.parent_path());
    return 1;
}

std::vector<std::string> CProtocolFile::SplitLabels(std::string_view text) {
    std::vector<std::string> labels;
    while (!text.empty()) {
        const std::size_t semicolon = text.find(';');
        // "Flow;Sound" gives "Flow" and "Sound". "Flow;;Sound;" gives "Flow" and then ";Sound;" as
        // one label, because the rest starts with a semicolon.
        if (semicolon == 0 || semicolon == std::string_view::npos) {
            labels.emplace_back(text);
            break;
        }
        labels.emplace_back(text.substr(0, semicolon));
        text.remove_prefix(semicolon + 1);
    }
    return labels;
}

// Undoes SplitLabels as long as no label is empty or contains a semicolon: "Flow" and "SPO2"
// become "Flow;SPO2;". An empty list gives an empty text.
std::string CProtocolFile::JoinLabels(const std::vector<std::string>& labels) {
    std::string text;
    for (const std::string& label : labels) {
        text += label;
        text += ';';
    }
    return text;
}

std::string CProtocolFile::GroupText(const pugi::xml_node& group) {
    return group.text().get();
}

std::vector<pugi::xml_node> CProtocolFile::DeviceElements(const pugi::xml_document& document,
                                                          std::string_view modelName) {
    std::vector<pugi::xml_node> devices;
    // Looks only at direct children of the root and ignores their tag. A missing "name" reads as
    // an empty string, so an empty model name matches elements without one.
    for (const pugi::xml_node& device : document.document_element().children()) {
        if (device.type() == pugi::node_element && modelName == device.attribute("name").value())
            devices.push_back(device);
    }
    return devices;
}

} // namespace QEL::VY7::Montage
