#include "suitecommon/panes/CEventsTxtWriter.h"

#include "foundation/uitoolkit/CEncoding.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

namespace QEL::VY7::Common {

namespace fs = std::filesystem;

namespace {

void AppendLittleEndian(std::string& bytes, const std::u16string& text) {
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
}

std::string Reason(const std::string& what, int code) {
    return what + ": " + std::strerror(code);
}

} // namespace

CEventsTxtWriter::~CEventsTxtWriter() {
    Abort();
}

std::u16string CEventsTxtWriter::FormatLine(const Fields& fields) {
    const Util::CEncoding encoding;
    std::u16string line = u" ";
    for (int i = 0; i < kFieldCount; ++i) {
        const std::u16string field = encoding.UTF8ToUnicode(fields[static_cast<std::size_t>(i)]);
        line += field;
        const auto width = static_cast<std::size_t>(kFieldWidths[static_cast<std::size_t>(i)]);
        if (field.size() < width)
            line.append(width - field.size(), u' ');
        line += u'\t';
    }
    line += u"\r\n";
    return line;
}

bool CEventsTxtWriter::Begin(const fs::path& target, const Fields& header, std::string& error) {
    Abort();
    m_target = target;
    m_lines = 0;
    m_unwritten = 0;
    m_failed = false;
    m_failure.clear();
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        error = Reason("cannot create a file in " + target.parent_path().string(), errno);
        return false;
    }
    // mkstemp makes the file private; an export is an ordinary document.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(descriptor, 0666 & ~mask);
    m_temporary = pattern;
    m_file = ::fdopen(descriptor, "wb");
    if (m_file == nullptr) {
        error = Reason("cannot write " + m_temporary.string(), errno);
        ::close(descriptor);
        Abort();
        return false;
    }
    m_pending = "\xFF\xFE";
    AppendLittleEndian(m_pending, FormatLine(header));
    if (!Flush()) {
        error = m_failure;
        Abort();
        return false;
    }
    return true;
}

bool CEventsTxtWriter::AddLine(const Fields& fields) {
    if (m_file == nullptr || m_failed)
        return false;
    AppendLittleEndian(m_pending, FormatLine(fields));
    ++m_lines;
    ++m_unwritten;
    if (m_lines == 1 || m_unwritten >= kLinesPerWrite)
        return Flush();
    return true;
}

bool CEventsTxtWriter::Flush() {
    if (m_failed)
        return false;
    if (!m_pending.empty() &&
        std::fwrite(m_pending.data(), 1, m_pending.size(), m_file) != m_pending.size()) {
        m_failed = true;
        m_failure = Reason("cannot write " + m_target.string(), errno);
        return false;
    }
    m_pending.clear();
    m_unwritten = 0;
    return true;
}

bool CEventsTxtWriter::Commit(std::string& error) {
    if (m_file == nullptr) {
        error = "no export was begun";
        return false;
    }
    bool written = Flush() && std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    if (!written && !m_failed)
        m_failure = Reason("cannot write " + m_target.string(), errno);
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    if (written && closed != 0) {
        written = false;
        m_failure = Reason("cannot write " + m_target.string(), errno);
    }
    if (written) {
        std::error_code code;
        fs::rename(m_temporary, m_target, code);
        if (code) {
            written = false;
            m_failure = "cannot replace " + m_target.string() + ": " + code.message();
        } else {
            m_temporary.clear();
        }
    }
    if (!written) {
        error = m_failure;
        Abort();
    }
    return written;
}

void CEventsTxtWriter::Abort() {
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporary.empty()) {
        std::error_code ignored;
        fs::remove(m_temporary, ignored);
        m_temporary.clear();
    }
    m_pending.clear();
}

bool CEventsTxtWriter::Write(const fs::path& target, const Fields& header, const std::vector<Fields>& rows,
                             std::string& error) {
    CEventsTxtWriter writer;
    if (!writer.Begin(target, header, error))
        return false;
    for (const Fields& row : rows)
        if (!writer.AddLine(row))
            break;
    return writer.Commit(error);
}

} // namespace QEL::VY7::Common
