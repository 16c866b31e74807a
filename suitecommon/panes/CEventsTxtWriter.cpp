/*
 * Formats event lines as padded UTF-16 text, collects them as bytes and writes them in batches to
 * a file that takes the target's place only at the end. The order is Begin, AddLine for each row,
 * then Commit; Write runs all three. The first failed write is remembered in m_failed and
 * m_failure, after which AddLine refuses lines and Commit reports the reason. Destroying the
 * writer drops an export that was not committed.
 */
#include "suitecommon/panes/CEventsTxtWriter.h"

#include "foundation/uitoolkit/CEncoding.h"

namespace QEL::VY7::Common {

namespace fs = std::filesystem;

namespace {

// Splitting each unit by shifts puts the low byte first whatever the machine's byte order: 'A'
// (0x0041) becomes 41 00.
void AppendLittleEndian(std::string& bytes, const std::u16string& text) {
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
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
        // Padding counts UTF-16 units: "12" in the first field gets 8 spaces. A longer field is
        // kept whole and pushes the rest of its line to the right.
        if (field.size() < width)
            line.append(width - field.size(), u' ');
        line += u'\t';
    }
    line += u"\r\n";
    return line;
}

bool CEventsTxtWriter::Begin(const fs::path& target, const Fields& header, std::string& error) {
    // Drops an export still under way before the state is reset for the new one.
    Abort();
    m_target = target;
    m_lines = 0;
    m_unwritten = 0;
    m_failed = false;
    m_failure.clear();
    if (!m_output.Begin(target, error))
        return false;
    m_pending = "\xFF\xFE";
    AppendLittleEndian(m_pending, FormatLine(header));
    // Writing the mark and header at once lets Begin itself report a file that cannot be written.
    if (!Flush()) {
        error = m_failure;
        Abort();
        return false;
    }
    return true;
}

bool CEventsTxtWriter::AddLine(const Fields& fields) {
    if (m_output.Descriptor() < 0 || m_failed)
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
    if (!m_pending.empty() && !m_output.Write(m_pending, m_failure)) {
        m_failed = true;
        m_failure = "cannot write " + m_failure;
        return false;
    }
    m_pending.clear();
    m_unwritten = 0;
    return true;
}

bool CEventsTxtWriter::Commit(std::string& error) {
    if (m_output.Descriptor() < 0) {
        error = "no export was begun";
        return false;
    }
    // The file is put in place only if the last lines were written. After an earlier failure Flush
    // returns false at once, and m_failure still holds the first reason.
    if (!Flush() || !m_output.Commit(Util::CNoFollowFile::Existing::Replace, m_failure)) {
        error = m_failure;
        Abort();
        return false;
    }
    return true;
}

void CEventsTxtWriter::Abort() {
    m_output.Discard();
    m_pending.clear();
}

bool CEventsTxtWriter::Write(const fs::path& target, const Fields& header, const std::vector<Fields>& rows,
                             std::string& error) {
    CEventsTxtWriter writer;
    if (!writer.Begin(target, header, error))
        return false;
    // A failed line just ends the loop, since Commit then fails too and supplies the reason.
    for (const Fields& row : rows)
        if (!writer.AddLine(row))
            break;
    return writer.Commit(error);
}

} // namespace QEL::VY7::Common
