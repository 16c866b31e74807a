#pragma once
// Reads an archive as a stream through libarchive and unpacks it into a
// folder, counting every byte as it is written: no entry writes more than it
// declares, and all of them together no more than the archive declares in
// all nor than the budget given. What the headers say is checked first
// without unpacking anything, and checked again while unpacking.
//
// Taken: 7z, zip and tar, a tar also inside gzip, bzip2, xz or lzma. Refused:
// any other kind (a bare compressed file among them), an entry that would lie
// outside the folder (an absolute path, a ".." part), links, devices and
// other special entries, encrypted entries, a file that declares no size.
// Entries are judged one at a time as they are read; no listing is kept.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace QEL::Util {

class CArchiveUnpacker {
public:
    struct Room {
        std::uint64_t freeBytes = 0;    // free on the target's disk
        std::uint64_t ceilingBytes = 0; // more than any archive of the suite holds
    };
    enum class Outcome { Unpacked, Refused, Stopped };

    explicit CArchiveUnpacker(std::filesystem::path archive) : m_archive(std::move(archive)) {}

    // Reads every entry's header and writes nothing. Why the archive may not
    // be unpacked into `room` (GetRefusal), empty when it may; `stop` is asked
    // between entries: true ends the check as a refusal.
    std::string Check(const Room& room, const std::function<bool()>& stop);

    // Unpacks into the empty folder `into`, after a Check that passed, writing
    // at most what Check found declared and at most `budget` bytes. `stop` is
    // asked between blocks and entries: true ends the unpacking (Stopped).
    // What was written stays in `into`: the caller removes it.
    Outcome Unpack(const std::filesystem::path& into, std::uint64_t budget,
                   const std::function<bool()>& stop);

    const std::string& GetRefusal() const { return m_refusal; }
    // What the entries declare in all (after Check).
    std::uint64_t GetDeclared() const { return m_declared; }
    // Bytes the last Unpack wrote: the budget's own count.
    std::uint64_t GetWritten() const { return m_written; }
    // The most that the files of the last Unpack took on disk at any moment,
    // as the file system tells after every write.
    std::uint64_t GetDiskPeak() const { return m_diskPeak; }

private:
    std::string Refuse(std::string why);

    std::filesystem::path m_archive;
    std::string m_refusal;
    std::uint64_t m_declared = 0;
    std::uint64_t m_written = 0;
    std::uint64_t m_diskPeak = 0;
};

} // namespace QEL::Util
