#pragma once
// Reads an archive as a stream through libarchive and unpacks it into a
// folder, counting every byte as it is written: no entry writes more than it
// declares, and all of them together no more than the archive declares in
// all nor than the budget given. What the headers say is checked first
// without unpacking anything, and checked again while unpacking.
//
// What an entry costs is what it takes on the disk: its bytes rounded up to
// the disk's block, at least one block per file or folder, and one of the
// disk's free inodes; the budget is held against the most the entries took
// at any moment, as the file system tells after every write.
//
// Taken: 7z, zip and tar, a tar also inside gzip, bzip2, xz or lzma. Refused:
// any other kind (a bare compressed file among them), an entry that would lie
// outside the folder (an absolute path, a ".." part), links, devices and
// other special entries, encrypted entries, a file that declares no size,
// more entries than the disk or any study holds. Entries are judged one at a
// time as they are read; no listing is kept, and a 7z's header is read first
// in bounded memory (CSevenZipHeader) so that libarchive never allocates a
// directory for more entries than that.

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
        // What a file or folder takes on the target's disk at least.
        std::uint64_t blockBytes = 4096;
        // Files and folders the target's disk can still make (its free inodes).
        std::uint64_t freeEntries = UINT64_MAX;
        // More entries than any archive of the suite holds.
        std::uint64_t ceilingEntries = UINT64_MAX;
    };
    enum class Outcome { Unpacked, Refused, Stopped };

    explicit CArchiveUnpacker(std::filesystem::path archive) : m_archive(std::move(archive)) {}

    // Reads every entry's header and writes nothing. Why the archive may not
    // be unpacked into `room` (GetRefusal), empty when it may; `stop` is asked
    // between entries: true ends the check as a refusal.
    std::string Check(const Room& room, const std::function<bool()>& stop);

    // Unpacks into the empty folder `into`, after a Check that passed, writing
    // at most what Check found declared, its entries taking at most the room's
    // free bytes on the disk and no more entries than the room takes. `stop`
    // is asked between blocks and entries: true ends the unpacking (Stopped).
    // What was written stays in `into`: the caller removes it.
    Outcome Unpack(const std::filesystem::path& into, const Room& room, const std::function<bool()>& stop);

    const std::string& GetRefusal() const { return m_refusal; }
    // What the entries declare in all (after Check).
    std::uint64_t GetDeclared() const { return m_declared; }
    // Bytes the last Unpack wrote: the budget's own count.
    std::uint64_t GetWritten() const { return m_written; }
    // The most that the entries of the last Unpack took on the disk at any
    // moment: the blocks the file system tells after every write, each file
    // and folder at least one block.
    std::uint64_t GetDiskPeak() const { return m_diskPeak; }

private:
    std::string Refuse(std::string why);
    // Why a 7z's header may not be read by libarchive; empty when it may, or when the archive is no 7z.
    std::string HeaderFault(const Room& room);

    std::filesystem::path m_archive;
    std::string m_refusal;
    std::uint64_t m_declared = 0;
    std::uint64_t m_written = 0;
    std::uint64_t m_diskPeak = 0;
};

} // namespace QEL::Util
