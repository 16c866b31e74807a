#include "platform/log/internal/CLogFileAppender.h"

#include <log4cplus/spi/loggingevent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::Log {

namespace fs = std::filesystem;

namespace {

const char* ProgramName() {
    return program_invocation_short_name != nullptr && *program_invocation_short_name != '\0'
               ? program_invocation_short_name
               : "program";
}

std::string CannotWrite(int error) {
    return std::string("cannot be written by this user (") + std::strerror(error) + ")";
}

fs::path Numbered(const std::string& name, int number) {
    return name + "." + std::to_string(number);
}

} // namespace

CLogFileAppender::CLogFileAppender(std::vector<fs::path> places, std::size_t maxFileBytes, int maxBackups)
    : m_places(std::move(places)), m_maxFileBytes(maxFileBytes),
      m_maxBackups(maxBackups < 0 ? 0 : maxBackups) {}

CLogFileAppender::~CLogFileAppender() {
    destructorImpl();
}

bool CLogFileAppender::Start() {
    log4cplus::thread::MutexGuard guard(access_mutex);
    std::vector<Refusal> refused;
    if (OpenFrom(0, refused))
        return true;
    // No place takes the log: say why for each, or the caller's refusal names none.
    std::string text;
    for (const Refusal& r : refused)
        text += (text.empty() ? "" : "; ") + r.file.string() + " " + r.why;
    std::fprintf(stderr, "%s: no log file can be written: %s\n", ProgramName(), text.c_str());
    return false;
}

fs::path CLogFileAppender::FilePath() const {
    log4cplus::thread::MutexGuard guard(access_mutex);
    return m_file >= 0 ? m_path : fs::path();
}

void CLogFileAppender::close() {
    log4cplus::thread::MutexGuard guard(access_mutex);
    CloseFile();
    closed = true;
}

void CLogFileAppender::CloseFile() {
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_folder.Close();
}

bool CLogFileAppender::OpenPlace(const fs::path& file, std::string& why) {
    Win32::CNoFollowFolder folder;
    std::string refused;
    if (!folder.Open(file.parent_path(), Win32::CNoFollowFolder::Missing::Create, refused)) {
        const int error = errno;
        why = error == ELOOP || error == ENOTDIR ? "cannot be reached: " + refused : CannotWrite(error);
        return false;
    }
    // Not blocking on the open: a FIFO put in the log's place must not hang the program.
    const int descriptor =
        ::openat(folder.Descriptor(), file.filename().c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ELOOP)
            why = "is a symbolic link, which is not followed";
        else if (error == ENXIO || error == EISDIR)
            why = "is not a plain file";
        else
            why = CannotWrite(error);
        return false;
    }
    struct stat st {};
    if (::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        why = S_ISREG(st.st_mode) ? "has more than one name (a hard link)" : "is not a plain file";
        ::close(descriptor);
        return false;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    m_folder = std::move(folder);
    m_file = descriptor;
    m_path = file;
    return true;
}

bool CLogFileAppender::OpenFrom(std::size_t first, std::vector<Refusal>& refused) {
    CloseFile();
    for (std::size_t i = first; i < m_places.size(); ++i) {
        std::string why;
        if (OpenPlace(m_places[i], why)) {
            m_current = i;
            if (!refused.empty())
                Report(refused);
            return true;
        }
        refused.push_back({m_places[i], why});
    }
    return false;
}

// Standard error names the first file passed over; the file now written
// names every one of them.
void CLogFileAppender::Report(const std::vector<Refusal>& refused) {
    const Refusal& named = refused.front();
    std::fprintf(stderr, "%s: the log %s %s; this run logs to %s\n", ProgramName(), named.file.c_str(),
                 named.why.c_str(), m_path.c_str());
    for (const Refusal& r : refused) {
        const std::string text = "The log " + r.file.string() + " " + r.why + "; this program logs here";
        const log4cplus::spi::InternalLoggingEvent event(LOG4CPLUS_TEXT("Suite"), log4cplus::WARN_LOG_LEVEL,
                                                         LOG4CPLUS_STRING_TO_TSTRING(text), __FILE__,
                                                         __LINE__, __func__);
        WriteLine(LOG4CPLUS_TSTRING_TO_STRING(formatEvent(event)));
    }
}

void CLogFileAppender::WriteLine(const std::string& line) {
    std::size_t done = 0;
    while (m_file >= 0 && done < line.size()) {
        const ssize_t n = ::write(m_file, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

void CLogFileAppender::append(const log4cplus::spi::InternalLoggingEvent& event) {
    if (m_file < 0)
        return;
    WriteLine(LOG4CPLUS_TSTRING_TO_STRING(formatEvent(event)));
    struct stat st {};
    if (::fstat(m_file, &st) == 0 && static_cast<std::size_t>(st.st_size) > m_maxFileBytes)
        Rollover();
}

// Renames only inside the folder opened: a link among the older files is
// moved or removed itself, never what it points to.
void CLogFileAppender::Rollover() {
    const std::string name = m_path.filename().string();
    const int folder = m_folder.Descriptor();
    if (m_maxBackups == 0) {
        ::unlinkat(folder, name.c_str(), 0);
    } else {
        ::unlinkat(folder, Numbered(name, m_maxBackups).c_str(), 0);
        for (int i = m_maxBackups - 1; i >= 1; --i)
            ::renameat(folder, Numbered(name, i).c_str(), folder, Numbered(name, i + 1).c_str());
        ::renameat(folder, name.c_str(), folder, Numbered(name, 1).c_str());
    }
    std::string why;
    const fs::path place = m_places[m_current];
    CloseFile();
    if (OpenPlace(place, why))
        return;
    std::vector<Refusal> refused{{place, why}};
    if (OpenFrom(m_current + 1, refused))
        return;
    std::fprintf(stderr, "%s: the log %s %s; no file takes this run's log from now on\n", ProgramName(),
                 place.c_str(), why.c_str());
}

} // namespace QEL::Log
