/*
 * Builds, reads, changes and stores the bytes a simulated recorder holds. The two Make functions
 * fill a memory with 0xFF, then lay the patient block, the index or head, and computed sample
 * bytes over it, so whatever is not written reads as the end of data. Read and Write work on that
 * memory by byte address and tolerate addresses past its end. Load and Save use the same file
 * layout, chosen by `model`, which therefore has to be set before Load is called.
 */
#include "tools/src/rq-recorder/CRqMemoryImage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace QEL::Tools::RqSim {

namespace {

constexpr std::size_t kSector = 512;
constexpr std::size_t kRq600MemoryBytes = 2048 * kSector; // 1 MiB
constexpr std::size_t kRq1000MemoryBytes = 64 * 1024;
constexpr std::size_t kFlagBytes = 136;
constexpr std::size_t kPatientSector = 528;
// The index has 256 entries of 32 bytes, 8192 bytes in all, which is 16 sectors: 576 to 591.
constexpr std::size_t kIndexSector = 576;
// Longer than what either image stores of it: the RQ600 image takes the first 512 bytes and the
// RQ1000 image the first 448. The last field set in PatientBlock() ends at byte 446, so neither
// copy cuts one off.
constexpr std::size_t kPatientBytes = 644;

// Little-endian, low byte first. Like the other Put functions it does not check the range; the
// caller keeps `at` and the bytes after it inside the vector.
void Put16(std::vector<std::uint8_t>& m, std::size_t at, std::uint16_t v) {
    m[at] = static_cast<std::uint8_t>(v);
    m[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t>& m, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Big-endian, for the addresses in the RQ1000 head: 0x1000 is stored as 00 00 10 00.
void Put32Be(std::vector<std::uint8_t>& m, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        m[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

// Copies the text without its terminator. The zero-filled block supplies it, as long as the text
// is shorter than the gap to the next field: "178.0" at 168 ends at 172 and leaves byte 173 as its
// zero.
void PutText(std::vector<std::uint8_t>& m, std::size_t at, const char* text) {
    std::memcpy(m.data() + at, text, std::strlen(text));
}

// A patient block as a recorder holds it (ANSI texts, little-endian numbers).
std::vector<std::uint8_t> PatientBlock() {
    std::vector<std::uint8_t> p(kPatientBytes, 0);
    PutText(p, 0, "SIM PATIENT");
    PutText(p, 24, "47");
    p[34] = 'M';
    PutText(p, 36, "SD-0815");
    PutText(p, 52, "1977-4-12");
    PutText(p, 64, "00:00:00");
    PutText(p, 76, "simulated recorder");
    PutText(p, 162, "81.5");
    PutText(p, 168, "178.0");
    PutText(p, 174, "555-0100");
    PutText(p, 262, "Night Staff");
    const std::uint32_t start[6] = {5, 30, 22, 14, 11, 124};
    for (int i = 0; i < 6; ++i)
        Put32(p, 374 + static_cast<std::size_t>(i) * 4, start[i]);
    PutText(p, 426, "39");
    PutText(p, 434, "92");
    Put16(p, 442, 80);
    Put16(p, 444, 125);
    return p;
}

// Recorded bytes that differ from one address to the next and are never
// the end-of-data pattern.
std::uint8_t Sample(std::uint64_t address) {
    // The address >> 9 term shifts the pattern from sector to sector; without it each sector would
    // repeat the one before, because 512 * 37 is a multiple of 256. Address 0 gives 5 and address
    // 512 gives 16.
    const auto v = static_cast<std::uint8_t>((address * 37u + (address >> 9) * 11u + 5u) & 0xFF);
    // Flipping the lowest bit turns 0xFF into 0xFE and 0x7F into 0x7E. Address 242, for example,
    // computes to 0xFF and is stored as 0xFE.
    return v == 0xFF || v == 0x7F ? static_cast<std::uint8_t>(v ^ 0x01) : v;
}

} // namespace

std::vector<std::uint8_t> RqImage::Read(std::uint64_t address, std::size_t count) const {
    std::vector<std::uint8_t> out(count, 0xFF);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t at = address + i;
        if (at < memory.size())
            out[i] = memory[static_cast<std::size_t>(at)];
    }
    return out;
}

// Bytes past the end are dropped one by one and the memory does not grow, so a write across the
// end keeps its first part.
void RqImage::Write(std::uint64_t address, const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t at = address + i;
        if (at < memory.size())
            memory[static_cast<std::size_t>(at)] = data[i];
    }
}

// Replaces the contents according to `model`. When it fails, flag and memory keep what they held,
// as both are assigned only after the checks.
bool RqImage::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (model == RqModel::RQ600) {
        if (bytes.size() < kFlagBytes) {
            error = path + ": shorter than the 136-byte flag block";
            return false;
        }
        flag.assign(bytes.begin(), bytes.begin() + kFlagBytes);
        // What follows the flag block becomes the memory at whatever length the file has; Read
        // supplies 0xFF for a short one.
        memory.assign(bytes.begin() + kFlagBytes, bytes.end());
    } else {
        memory = std::move(bytes);
    }
    return true;
}

// Writes the parts in the order Load expects them. A file that could not be opened is caught by
// the check at the end, since writes to a failed stream do nothing.
bool RqImage::Save(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (model == RqModel::RQ600)
        out.write(reinterpret_cast<const char*>(flag.data()), static_cast<std::streamsize>(flag.size()));
    out.write(reinterpret_cast<const char*>(memory.data()), static_cast<std::streamsize>(memory.size()));
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Flag 0x04 raises the base from 4 to 12, and 0x10 and 0x20 add 8 each: 0x34 gives 12 + 8 + 8 =
// 28. Other bits do not count.
int Rq600BytesPerSecond(std::uint16_t flags) {
    int size = (flags & 0x04) != 0 ? 12 : 4;
    size += (flags & 0x10) != 0 ? 8 : 0;
    size += (flags & 0x20) != 0 ? 8 : 0;
    return size;
}

// The three data ranges do not overlap: the first runs from 4196 for 32 + 28 * 60 = 1712 bytes,
// the second from 1024 for 432, the third from 16384 for 48 + 12 * 200 = 2448.
std::vector<Rq600Record> DefaultRq600Records() {
    return {
        {0, 0x3F, 7, 0x34, 60, 4096 + 100, 0xFFFF}, // 28 B/s, start inside a sector
        {5, 0x1F, 3, 0x00, 100, 1024, 0xFFFF},      // 4 B/s, one sector
        {9, 0x3F, 5, 0x04, 200, 16384, 48},         // 12 B/s, a 48-byte head
    };
}

// `entry` has to be 0 to 255 to stay inside the index. Record data is written last and in list
// order, so a range that overlaps another part replaces it.
RqImage MakeRq600Image(const std::vector<Rq600Record>& records) {
    RqImage image;
    image.model = RqModel::RQ600;
    image.flag.resize(kFlagBytes);
    for (std::size_t i = 0; i < kFlagBytes; ++i)
        image.flag[i] = static_cast<std::uint8_t>(0x40 + i);
    image.memory.assign(kRq600MemoryBytes, 0xFF);
    const std::vector<std::uint8_t> patient = PatientBlock();
    std::copy(patient.begin(), patient.begin() + kSector, image.memory.begin() + kPatientSector * kSector);
    // Entries not in use carry marks that are neither 0x3F nor 0x1F.
    for (std::size_t e = 0; e < 256; ++e)
        image.memory[kIndexSector * kSector + e * 32] = e % 2 == 0 ? 0xFF : 0x00;
    for (const Rq600Record& r : records) {
        const std::size_t at = kIndexSector * kSector + static_cast<std::size_t>(r.entry) * 32;
        // Clears the unused-entry mark and the 0xFF fill, so the bytes of the entry that are not
        // set below read as 0.
        std::fill(image.memory.begin() + static_cast<std::ptrdiff_t>(at),
                  image.memory.begin() + static_cast<std::ptrdiff_t>(at + 32), 0);
        image.memory[at] = r.mark;
        Put16(image.memory, at + 6, r.seconds);
        Put32(image.memory, at + 8, r.address);
        Put16(image.memory, at + 12, r.serial);
        Put16(image.memory, at + 14, r.flags);
        Put16(image.memory, at + 18, r.head);
        // The index keeps 0xFFFF as given, while the data is laid out with the 32 bytes that value
        // stands for.
        const std::uint64_t head = r.head == 0xFFFF ? 32 : r.head;
        const std::uint64_t length =
            head + static_cast<std::uint64_t>(Rq600BytesPerSecond(r.flags)) * r.seconds;
        // Head bytes are a constant 0xEE and the rest are samples, so a reader that takes the
        // wrong head length shows at once. A record reaching past the memory is cut at its end.
        for (std::uint64_t i = 0; i < length && r.address + i < image.memory.size(); ++i)
            image.memory[static_cast<std::size_t>(r.address + i)] = i < head ? 0xEE : Sample(r.address + i);
    }
    return image;
}

// The patient address has to leave 448 bytes before the end of the 64 KiB memory, as that copy is
// not limited; the data loop is.
RqImage MakeRq1000Image(const Rq1000Layout& layout) {
    RqImage image;
    image.model = RqModel::RQ1000;
    image.memory.assign(kRq1000MemoryBytes, 0xFF);
    auto& m = image.memory;
    std::fill(m.begin(), m.begin() + 32, 0);
    m[0] = layout.empty ? 0xFF : 0x01;
    m[4] = static_cast<std::uint8_t>(layout.blockSize >> 8);
    m[5] = static_cast<std::uint8_t>(layout.blockSize);
    Put32Be(m, 6, layout.patientAddress);
    Put32Be(m, 10, layout.dataAddress);
    const std::uint32_t patientAt = layout.empty ? 64 : layout.patientAddress;
    const std::vector<std::uint8_t> patient = PatientBlock();
    std::copy(patient.begin(), patient.begin() + 448, m.begin() + patientAt);
    if (!layout.empty) {
        // Samples are numbered from the start of the data, not by memory address, so moving
        // dataAddress keeps the same bytes. The 0xFF fill behind the last one marks the end: with
        // the defaults, from 0x1000 + 1234 = 0x14D2.
        for (std::uint32_t i = 0; i < layout.dataLength && layout.dataAddress + i < m.size(); ++i)
            m[layout.dataAddress + i] = Sample(i);
    }
    return image;
}

} // namespace QEL::Tools::RqSim
