/*
 * Walks one record through a ring of data files and hands its good frames to a callback. File
 * numbers keep counting past the last file and are folded back only when a file is accessed, so a
 * wrapped record still runs upwards to m_endFile. Read sets the number, position and end file; the
 * searches move the position only on success and rely on the number Read has set. FindEnd and
 * FrameOfRecord use none of that state, so they need no Read before them.
 */
#include "plugins/sdcardreader/core/CSdRingReader.h"

#include <algorithm>
#include <cstdio>

namespace QEL::VY7::Plugins::Sd {

namespace {

constexpr std::size_t kScanChunk = 1 << 20;

} // namespace

// The reader keeps a reference to `files`, which must outlive it. The frame buffer gets its full
// size here because Read and HeadInside index it without checking.
CSdRingReader::CSdRingReader(CIDataFiles& files, RingGeometry ring, LogSink log)
    : m_files(files), m_ring(ring), m_log(std::move(log)), m_frame(kFrameSize) {}

void CSdRingReader::Log(const std::string& message) const {
    if (m_log)
        m_log(message);
}

// Clips the request at the ring's file size, so bytes beyond it in a longer file are not returned.
// Callers detect a short read by comparing the count.
std::size_t CSdRingReader::ReadIn(std::int64_t file, std::uint64_t offset, unsigned char* out,
                                  std::size_t length) {
    if (offset >= m_ring.fileSize)
        return 0;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_ring.fileSize - offset));
    return m_files.Read(Physical(file), offset, out, length);
}

bool CSdRingReader::NextMarker(std::int64_t file, std::uint64_t offset) {
    unsigned char marker[2] = {};
    if (offset + 2 > m_ring.fileSize)
        return true;
    // A file may really be shorter than the ring's file size; its actual end then counts as a
    // marker too.
    const std::int64_t length = m_files.Length(Physical(file));
    if (length >= 0 && offset + 2 > static_cast<std::uint64_t>(length))
        return true;
    return ReadIn(file, offset, marker, 2) == 2 && marker[0] == 0xAA && marker[1] == 0xAA;
}

// Needs no frame alignment, only a start at an even distance from the head it looks for. The
// number is compared as well because sample data can contain the marker bytes by chance.
std::int64_t CSdRingReader::ScanFile(std::int64_t file, std::uint64_t offset, std::uint64_t limit) {
    const std::int64_t length = m_files.Length(Physical(file));
    if (length < 0)
        return -1;
    const std::uint64_t end =
        std::min<std::uint64_t>({static_cast<std::uint64_t>(length), m_ring.fileSize, offset + limit});
    // Consecutive chunks overlap by two bytes: after a full chunk of 1,048,576 bytes the last
    // position tested is 1,048,572 and the next chunk starts at 1,048,574, so a head lying across
    // the border is still found.
    while (offset + 4 <= end) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kScanChunk, end - offset));
        m_scan.resize(want);
        const std::size_t got = ReadIn(file, offset, m_scan.data(), want);
        if (got < 4)
            return -1;
        for (std::size_t k = 0; k + 4 <= got; k += 2) {
            if (m_scan[k] == 0xAA && m_scan[k + 1] == 0xAA && ReadU16(&m_scan[k + 2]) == m_number)
                return static_cast<std::int64_t>(offset + k);
        }
        if (got < want)
            return -1;
        // Step on by whole words, keeping the last candidate that did not fit.
        offset += (got - 2) & ~static_cast<std::size_t>(1);
    }
    return -1;
}

// The end file is included. Missing files are passed over because ScanFile gives -1 for them, and
// without a hit the position stays as it was.
bool CSdRingReader::SearchData(std::int64_t from) {
    for (std::int64_t f = from; f <= m_endFile; ++f) {
        const std::int64_t found = ScanFile(f, 0, m_ring.fileSize);
        if (found >= 0) {
            m_file = f;
            m_offset = static_cast<std::uint64_t>(found);
            return true;
        }
    }
    return false;
}

bool CSdRingReader::SearchMarker(std::int64_t file, std::uint64_t offset) {
    if (offset >= m_ring.fileSize) {
        offset -= m_ring.fileSize;
        ++file;
    }
    // 25,600 steps of two bytes are 51,200 bytes, the length of four frames.
    const std::uint64_t limit = 2ull * kSearchSteps;
    const std::int64_t found = ScanFile(file, offset, limit);
    if (found >= 0) {
        m_file = file;
        m_offset = static_cast<std::uint64_t>(found);
        return true;
    }
    const std::int64_t length = m_files.Length(Physical(file));
    const std::uint64_t fileEnd =
        std::min<std::uint64_t>(length < 0 ? 0 : static_cast<std::uint64_t>(length), m_ring.fileSize);
    // Only a window that stopped short of the file's end gives up here; one that reached the end
    // goes on in the next file.
    if (offset + limit < fileEnd)
        return false; // no marker within the search window
    return SearchData(file + 1);
}

CSdRingReader::Result CSdRingReader::Read(const RingRecord& record, const FrameHandler& onFrame) {
    Result result;
    if (record.dataLength == kNoData) {
        result.outcome = Outcome::NoData;
        return result;
    }
    m_number = record.number;
    m_file = record.start / m_ring.fileSize;
    m_offset = record.start % m_ring.fileSize;
    // An open end allows one full turn. A record that wraps from file 28 to file 1 of 30 gets end
    // file 31, which folds back to 1.
    m_endFile = record.end == kOpenEnd ? m_file + m_ring.fileCount : record.end / m_ring.fileSize;
    if (m_endFile < m_file)
        m_endFile += m_ring.fileCount;
    // An end beyond the ring is bounded to one turn.
    m_endFile = std::min<std::int64_t>(m_endFile, m_file + m_ring.fileCount);
    // Bounds the loop when the stored count is too large: the default ring holds 157,286 whole
    // frames.
    const std::uint64_t seconds = std::min<std::uint64_t>(record.seconds, m_ring.RingFrames());
    if (!Exists(m_file) && !SearchData(m_file)) {
        result.outcome = Outcome::DataMissing;
        return result;
    }
    char line[96];
    for (std::uint64_t i = 0; i < seconds; ++i) {
        if (m_offset >= m_ring.fileSize) {
            ++m_file;
            m_offset -= m_ring.fileSize;
            if (!Exists(m_file) && !SearchData(m_file)) {
                result.outcome = Outcome::DataMissing;
                return result;
            }
        }
        // The position moves on before the frame is judged, so its start is kept for a new search.
        const std::int64_t frameFile = m_file;
        const std::uint64_t frameOffset = m_offset;
        const std::uint64_t remain = m_ring.fileSize - m_offset;
        bool complete = false;
        bool follower = true;
        // With the default file size and a record starting at 0, frame 5,242 has 11,264 bytes in
        // the first file and 1,536 in the next, and reading goes on at offset 1,536. A file holds
        // at least one frame, so two files are enough.
        if (remain < static_cast<std::uint64_t>(kFrameSize)) {
            const std::size_t first =
                ReadIn(m_file, m_offset, m_frame.data(), static_cast<std::size_t>(remain));
            if (!Exists(m_file + 1)) {
                std::snprintf(line, sizeof line, "The %d second data is incomplete", static_cast<int>(i));
                Log(line);
                ++result.dropped;
                if (!SearchData(m_file + 1)) {
                    result.outcome = Outcome::DataMissing;
                    return result;
                }
                // The lost frame uses up its second; the frame found by the search is handled
                // under the next i.
                continue;
            }
            const std::size_t rest = kFrameSize - static_cast<std::size_t>(remain);
            const std::size_t second = ReadIn(m_file + 1, 0, m_frame.data() + remain, rest);
            complete = first == remain && second == rest;
            ++m_file;
            m_offset = rest;
        } else {
            complete =
                ReadIn(m_file, m_offset, m_frame.data(), kFrameSize) == static_cast<std::size_t>(kFrameSize);
            m_offset += kFrameSize;
        }
        // The last second is exempt, since whatever follows it need not belong to the record.
        if (complete && i + 1 < seconds)
            follower = NextMarker(m_file, m_offset) || !HeadInside();
        if (complete && follower && m_frame[0] == 0xAA && m_frame[1] == 0xAA) {
            if (ReadU16(&m_frame[2]) != record.number) {
                result.outcome = Outcome::OtherRecord;
                return result;
            }
            // Counted before the call, so a frame on which the handler stops is included.
            ++result.delivered;
            if (!onFrame(m_frame.data(), static_cast<int>(i))) {
                result.outcome = Outcome::Stopped;
                return result;
            }
            continue;
        }
        std::snprintf(line, sizeof line, "The %d second data is incomplete", static_cast<int>(i));
        Log(line);
        ++result.dropped;
        // Starting two bytes in skips the bad frame's own head but still finds a head inside it,
        // where the next frame begins early.
        if (!SearchMarker(frameFile, frameOffset + 2)) {
            result.outcome = Outcome::DataMissing;
            return result;
        }
    }
    return result;
}

// Starts at 2 to pass over the frame's own head.
bool CSdRingReader::HeadInside() const {
    for (int k = 2; k + 4 <= kFrameSize; k += 2) {
        if (m_frame[k] == 0xAA && m_frame[k + 1] == 0xAA && ReadU16(&m_frame[k + 2]) == m_number)
            return true;
    }
    return false;
}

bool CSdRingReader::FrameOfRecord(std::uint64_t pos, std::uint16_t number) {
    const std::uint64_t ring = m_ring.RingSize();
    pos %= ring;
    std::int64_t file = static_cast<std::int64_t>(pos / m_ring.fileSize);
    std::uint64_t offset = pos % m_ring.fileSize;
    unsigned char head[4] = {};
    std::size_t got = ReadIn(file, offset, head, 4);
    // The four head bytes can straddle two files. The rest is fetched only if the first part ended
    // at the ring's file size, not at the early end of a short file.
    if (got < 4 && offset + got == m_ring.fileSize && m_files.Length(Physical(file)) >= 0)
        got += ReadIn(file + 1, 0, head + got, 4 - got);
    return got == 4 && head[0] == 0xAA && head[1] == 0xAA && ReadU16(head + 2) == number;
}

// Tests the first and last frame beginning in each file and skips the file when both match, which
// relies on the record being one unbroken run. From start 0, frames 0 to 5,242 begin in the first
// default file, so two probes cover it. A result of 0 means that no frame of the record stands at
// `start`.
std::uint64_t CSdRingReader::FindEnd(std::uint32_t start, std::uint16_t number) {
    const std::uint64_t frames = m_ring.RingFrames();
    const std::uint64_t ring = m_ring.RingSize();
    auto ofRecord = [&](std::uint64_t k) { return FrameOfRecord(start + k * kFrameSize, number); };
    std::uint64_t k0 = 0;
    while (k0 < frames) {
        // The frames that begin in the file of frame k0.
        const std::uint64_t offset = (start + k0 * kFrameSize) % ring % m_ring.fileSize;
        const std::uint64_t here = (m_ring.fileSize - offset + kFrameSize - 1) / kFrameSize;
        const std::uint64_t k1 = std::min(k0 + here, frames);
        if (!ofRecord(k0))
            return k0 * kFrameSize;
        if (ofRecord(k1 - 1)) {
            k0 = k1;
            continue;
        }
        // One probe in the middle spares the walk about half of the file's frames.
        const std::uint64_t mid = (k0 + k1 - 1) / 2;
        const std::uint64_t from = ofRecord(mid) ? mid + 1 : k0 + 1;
        for (std::uint64_t k = from; k < k1; ++k) {
            if (!ofRecord(k))
                return k * kFrameSize;
        }
        return (k1 - 1) * kFrameSize;
    }
    return frames * kFrameSize;
}

} // namespace QEL::VY7::Plugins::Sd
