#pragma once
// Reads one record's frames from the ring of data files: file switching,
// frames that straddle two files, damaged frames dropped and the next one
// found by its marker, the wrap after the last file; and the end search of a
// record that is still open. Works over CIDataFiles, so tests feed it bytes.
//
// A frame is delivered when it is complete, begins with the marker and
// either the marker of the next frame follows or no head of the record lies
// inside it (so a damaged frame does not cost its predecessor; the record's
// last frame needs no follower). A frame of another record ends the reading. Searches accept a
// marker only when the record's number follows it, and a search that reaches
// the end of a file goes on in the next file of the record's range, so one
// damaged frame never takes the following ones with it.

#include "plugins/sdcardreader/core/CDataFiles.h"
#include "plugins/sdcardreader/core/SdCardFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QEL::VY7::Plugins::Sd {

using LogSink = std::function<void(const std::string&)>;

struct RingRecord {
    std::uint16_t number = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t dataLength = 0;
    std::uint32_t seconds = 0;
};

class CSdRingReader {
public:
    enum class Outcome {
        Complete,    // every second of the record was visited
        Stopped,     // the frame handler asked to stop
        OtherRecord, // a frame of another record came first
        DataMissing, // no further data of the record in its files
        NoData       // the record has nothing to convert
    };
    struct Result {
        Outcome outcome = Outcome::Complete;
        int delivered = 0;
        int dropped = 0;
    };
    // (frame, second i); false stops the reading.
    using FrameHandler = std::function<bool(const unsigned char* frame, int i)>;

    // Marker searches give up after this many two-byte steps.
    static constexpr int kSearchSteps = 25600;

    CSdRingReader(CIDataFiles& files, RingGeometry ring, LogSink log);

    Result Read(const RingRecord& record, const FrameHandler& onFrame);

    // Data length in bytes of an open record from its start: the ring
    // distance to the first frame that does not carry the marker and the
    // number; at most one turn of the ring.
    std::uint64_t FindEnd(std::uint32_t start, std::uint16_t number);
    // Whether the frame at ring position `pos` begins with the marker and `number`.
    bool FrameOfRecord(std::uint64_t pos, std::uint16_t number);

private:
    int Physical(std::int64_t file) const { return static_cast<int>(file % m_ring.fileCount); }
    bool Exists(std::int64_t file) { return m_files.Length(Physical(file)) >= 0; }
    // Bytes of a file within the ring's file size.
    std::size_t ReadIn(std::int64_t file, std::uint64_t offset, unsigned char* out, std::size_t length);
    // The next frame's marker after a frame ending at (file, offset); the end
    // of a file counts as a marker.
    bool NextMarker(std::int64_t file, std::uint64_t offset);
    // Whether another head of the record stands inside the frame just read: the
    // frame was cut short by the next one.
    bool HeadInside() const;
    // First marker followed by the record's number in the first existing
    // file from `from` up to the end file.
    bool SearchData(std::int64_t from);
    // From (file, offset) on, two bytes at a time, at most kSearchSteps steps;
    // at the end of the file the search goes on with SearchData.
    bool SearchMarker(std::int64_t file, std::uint64_t offset);
    // First even position at or after `offset` in the file where the marker
    // and the number stand; -1 when none within `limit` bytes.
    std::int64_t ScanFile(std::int64_t file, std::uint64_t offset, std::uint64_t limit);
    void Log(const std::string& message) const;

    CIDataFiles& m_files;
    RingGeometry m_ring;
    LogSink m_log;
    std::int64_t m_file = 0;
    std::uint64_t m_offset = 0;
    std::int64_t m_endFile = 0;
    std::uint16_t m_number = 0;
    std::vector<unsigned char> m_frame;
    std::vector<unsigned char> m_scan;
};

} // namespace QEL::VY7::Plugins::Sd
