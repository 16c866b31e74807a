#pragma once
// Writes "Events.txt", the event list other programs read: UTF-16LE with the
// byte-order mark FF FE, a header line and one line per event; each line is a
// space, then six fields left-justified to at least 10, 16, 24, 14, 14 and 14
// UTF-16 units, each followed by a TAB, and CR LF.
//
// The lines go to a fresh file beside the target (Util::CNoFollowFile, so
// neither a link in the target's place nor one another user put on the way
// is written through), which replaces the target only when every byte was
// written: a failed export leaves no partial file and an older export
// untouched. One writer writes one file.
//
//   CEventsTxtWriter writer;
//   if (!writer.Begin(dir / "Events.txt", header, error)) ...
//   for (...) writer.AddLine(fields);
//   if (!writer.Commit(error)) ...

#include "foundation/utility/CNoFollowFile.h"
#include "suitecommon/suitecommon_export.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CEventsTxtWriter {
public:
    static constexpr int kFieldCount = 6;
    static constexpr std::array<int, kFieldCount> kFieldWidths{10, 16, 24, 14, 14, 14};
    // Lines are written out after the first one and then after every this many.
    static constexpr int kLinesPerWrite = 1000;
    using Fields = std::array<std::string, kFieldCount>;

    CEventsTxtWriter() = default;
    ~CEventsTxtWriter();
    CEventsTxtWriter(const CEventsTxtWriter&) = delete;
    CEventsTxtWriter& operator=(const CEventsTxtWriter&) = delete;

    // One line in UTF-16 (fields in UTF-8), CR LF included.
    static std::u16string FormatLine(const Fields& fields);

    // Opens the temporary file and writes the mark and the header line; false
    // with a reason when the folder takes no file.
    bool Begin(const std::filesystem::path& target, const Fields& header, std::string& error);
    // Adds one line; false once a write has failed (Commit then reports it).
    bool AddLine(const Fields& fields);
    // Writes the rest, closes and puts the file in place; false with a reason
    // (and no file left behind) when any write failed.
    bool Commit(std::string& error);
    // Drops the temporary file; the target stays as it was.
    void Abort();

    int GetLineCount() const { return m_lines; }

    // The whole export in one call.
    static bool Write(const std::filesystem::path& target, const Fields& header,
                      const std::vector<Fields>& rows, std::string& error);

private:
    bool Flush();

    std::filesystem::path m_target;
    Util::CNoFollowFile m_output;
    std::string m_pending;
    int m_lines = 0;
    int m_unwritten = 0;
    bool m_failed = false;
    std::string m_failure;
};

} // namespace QEL::VY7::Common
