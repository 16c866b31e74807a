#include "buffer/internal/CFillMarks.h"

#include "buffer/internal/CTimeFile.h"
#include "foundation/utility/CNoFollowFile.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::VY7::Buffer::internal {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFillFileName = CKXBuffer::kFillFileName;

// Far more than the lines of every loss a night can have.
constexpr off_t kMaxFillFileBytes = off_t{16} << 20;

// The marks a fill file holds, read through its own name only: a symbolic
// link there is not followed and a FIFO never waited on; a file with a
// second name is read as it is.
std::vector<CFillMarks::FilledStretch> ReadFillFile(const fs::path& path) {
    std::vector<CFillMarks::FilledStretch> filled;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return filled;
    struct stat st {};
    std::string bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFillFileBytes) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);
    std::istringstream in(bytes);
    long long first = 0, seconds = 0;
    while (in >> first >> seconds) {
        if (first >= 0 && seconds > 0 && first <= INT_MAX && seconds <= INT_MAX)
            filled.push_back({static_cast<int>(first), static_cast<int>(seconds)});
    }
    return filled;
}

} // namespace

void CFillMarks::Load(const fs::path& folder, FileDataHead* timeHead, CTimeFile* timeFile, Access access) {
    Clear();
    m_folder = folder;
    m_timeHead = timeHead;
    m_timeFile = timeFile;
    m_access = access;
    m_filled = ReadFillFile(m_folder / kFillFileName);
    // Marks the file could not take while the night was recorded.
    for (int i = 0; m_timeHead && i < m_timeHead->unmarkedFillCount; ++i) {
        const FilledStretch kept{m_timeHead->unmarkedFills[i][0], m_timeHead->unmarkedFills[i][1]};
        if (kept.firstSecond < 0 || kept.seconds <= 0 ||
            std::find(m_filled.begin(), m_filled.end(), kept) != m_filled.end())
            continue;
        m_filled.push_back(kept);
        m_unstored.push_back(kept);
    }
    if (m_unstored.empty()) {
        // The file took them after all; the head lets them go.
        if (IsWritable() && m_timeHead && m_timeHead->unmarkedFillCount > 0)
            KeepUnstoredInTimeHead();
        return;
    }
    m_inTimeHead = true;
    m_problem = std::string(kFillFileName) + " lacks " + std::to_string(GetUnstoredSeconds()) +
                " s filled while the recorder's link was down; the time file's head keeps them";
    QEL_LOG_WARN("%s: %s", m_folder.string().c_str(), m_problem.c_str());
    if (IsWritable())
        Store();
}

void CFillMarks::Clear() {
    m_folder.clear();
    m_timeHead = nullptr;
    m_timeFile = nullptr;
    m_access = Access::Read;
    m_filled.clear();
    m_unstored.clear();
    m_problem.clear();
    m_inTimeHead = false;
}

int CFillMarks::Mark(int firstSecond, int seconds) {
    m_filled.push_back({firstSecond, seconds});
    m_unstored.push_back({firstSecond, seconds});
    return Store();
}

int CFillMarks::Store() {
    if (m_unstored.empty())
        return 1;
    if (!IsWritable())
        return 0;
    std::string lines;
    for (const FilledStretch& filled : m_filled)
        lines += std::to_string(filled.firstSecond) + ' ' + std::to_string(filled.seconds) + '\n';
    // A whole file of its own: what stands at the name is replaced, and a
    // second name of the old file keeps what it held.
    std::string why;
    if (QEL::Util::CNoFollowFile::Save(m_folder / kFillFileName, lines,
                                       QEL::Util::CNoFollowFile::Existing::Replace, why)) {
        m_unstored.clear();
        m_problem.clear();
        KeepUnstoredInTimeHead();
        return 1;
    }
    m_problem = std::string(kFillFileName) + " cannot be written: " + why;
    KeepUnstoredInTimeHead();
    return 0;
}

int CFillMarks::GetUnstoredSeconds() const {
    std::int64_t seconds = 0;
    for (const FilledStretch& filled : m_unstored)
        seconds += filled.seconds;
    return static_cast<int>(std::min<std::int64_t>(seconds, INT_MAX));
}

bool CFillMarks::KeepUnstoredInTimeHead() {
    m_inTimeHead = false;
    if (!IsWritable() || !m_timeHead || !m_timeFile || !m_timeFile->IsOpen())
        return false;
    std::vector<FilledStretch> kept = m_unstored;
    constexpr std::size_t most = FileDataHead::kMaxUnmarkedFills;
    if (kept.size() > most) {
        // The last stretch the head holds reaches over the rest: recorded
        // seconds between them count as lost rather than filler as recorded.
        std::int64_t first = kept[most - 1].firstSecond;
        std::int64_t end = first;
        for (std::size_t i = most - 1; i < kept.size(); ++i) {
            first = std::min<std::int64_t>(first, kept[i].firstSecond);
            end = std::max<std::int64_t>(end, std::int64_t{kept[i].firstSecond} + kept[i].seconds);
        }
        kept.resize(most - 1);
        kept.push_back(
            {static_cast<int>(first), static_cast<int>(std::min<std::int64_t>(end - first, INT_MAX))});
    }
    FileDataHead head = *m_timeHead;
    head.unmarkedFillCount = static_cast<std::uint8_t>(kept.size());
    std::memset(head.unmarkedFills, 0, sizeof head.unmarkedFills);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        head.unmarkedFills[i][0] = kept[i].firstSecond;
        head.unmarkedFills[i][1] = kept[i].seconds;
    }
    const bool same =
        head.unmarkedFillCount == m_timeHead->unmarkedFillCount &&
        std::memcmp(head.unmarkedFills, m_timeHead->unmarkedFills, sizeof head.unmarkedFills) == 0;
    if (!same && !m_timeFile->WriteHead(head))
        return false;
    *m_timeHead = head;
    m_inTimeHead = !kept.empty();
    return true;
}

} // namespace QEL::VY7::Buffer::internal
