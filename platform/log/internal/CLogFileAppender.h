#pragma once
// The log file of a program, never reached through a link.
//
// A log folder may be writable by every user of a lab's group, so any of them
// may put a symbolic link (or a hard link, a FIFO) where the log lies, or a
// link in the place of the log folder or of a folder above it. The folder is
// therefore opened (made when missing) one component at a time, a link on the
// way followed only where no other user could have put it
// (Win32::CNoFollowFolder); the file is opened below it with O_NOFOLLOW and
// kept only when it is a plain file of one name; the rollover renames inside
// that folder and opens the new file the same way.
//
// The appender is given the files it may use, in order (the program's log,
// then the user's own ones): it writes to the first one it can use and, when
// a rollover finds its file refused, goes on in the next one, saying once on
// standard error why the file named first was not used.

#include "platform/win32/CNoFollowFolder.h"

#include <log4cplus/appender.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::Log {

class CLogFileAppender : public log4cplus::Appender {
public:
    CLogFileAppender(std::vector<std::filesystem::path> places, std::size_t maxFileBytes, int maxBackups);
    ~CLogFileAppender() override;
    CLogFileAppender(const CLogFileAppender&) = delete;
    CLogFileAppender& operator=(const CLogFileAppender&) = delete;

    // Opens the first usable place; false when none is. Standard error and
    // the file opened name each place passed over and why.
    bool Start();
    // The file written now; empty before Start and after close.
    std::filesystem::path FilePath() const;

    void close() override;

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override;

private:
    struct Refusal {
        std::filesystem::path file;
        std::string why;
    };

    // Opens the first usable place from `first` on; `refused` names those passed over before.
    bool OpenFrom(std::size_t first, std::vector<Refusal>& refused);
    bool OpenPlace(const std::filesystem::path& file, std::string& why);
    void Rollover();
    void Report(const std::vector<Refusal>& refused);
    void WriteLine(const std::string& line);
    void CloseFile();

    std::vector<std::filesystem::path> m_places;
    std::size_t m_maxFileBytes;
    int m_maxBackups;
    std::size_t m_current = 0;
    Win32::CNoFollowFolder m_folder;
    int m_file = -1;
    std::filesystem::path m_path;
};

} // namespace QEL::Log
