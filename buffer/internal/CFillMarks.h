#pragma once
// The fill marks of one open recording: "Signal.fill", written whole under a
// fresh name renamed into place, and while that fails the marks it lacks kept
// in the time head (FileDataHead::unmarkedFills), which readers take as marks
// too. CKXBuffer's MarkFilled, StoreFilled and the Get*Fill* calls are these.

#include "buffer/CKXBuffer.h"
#include "buffer/FileDataHead.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Buffer::internal {

class CTimeFile;

class CFillMarks {
public:
    using FilledStretch = CKXBuffer::FilledStretch;
    enum class Access { Read, Write };

    // Reads the marks of the recording just opened in `folder`: the file's and
    // those its time head keeps. `timeHead` and `timeFile` are the
    // recording's, and stay valid until Clear. Write: marks the head keeps are
    // stored in the file now, and the head lets go of those the file holds.
    void Load(const std::filesystem::path& folder, FileDataHead* timeHead, CTimeFile* timeFile,
              Access access);
    void Clear();

    // Notes a stretch and stores every mark not stored yet; 1 when all of them reached the file.
    int Mark(int firstSecond, int seconds);
    // See CKXBuffer::StoreFilled.
    int Store();

    const std::vector<FilledStretch>& GetStretches() const { return m_filled; }
    int GetUnstoredSeconds() const;
    bool IsUnstoredInTimeHead() const { return !m_unstored.empty() && m_inTimeHead; }
    // Only the time head keeps (or nothing does) some marks; the head does when `IsUnstoredInTimeHead`.
    bool HasUnstored() const { return !m_unstored.empty(); }
    const std::string& GetProblem() const { return m_problem; }

private:
    bool IsWritable() const { return m_access == Access::Write; }
    // The time head keeps the unstored marks (none once they are stored).
    bool KeepUnstoredInTimeHead();

    std::filesystem::path m_folder;
    FileDataHead* m_timeHead = nullptr;
    CTimeFile* m_timeFile = nullptr;
    Access m_access = Access::Read;
    std::vector<FilledStretch> m_filled;
    // Marks "Signal.fill" lacks, and why the last store failed.
    std::vector<FilledStretch> m_unstored;
    std::string m_problem;
    bool m_inTimeHead = false;
};

} // namespace QEL::VY7::Buffer::internal
