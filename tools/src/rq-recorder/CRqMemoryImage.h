#pragma once
// The memory of a simulated RQ recorder.
//
// RQ600: a flag block (136 bytes) and a memory of 512-byte sectors holding
// the patient block (sector 528), the record index (sectors 576 to 591) and
// the records' data. RQ1000: a byte memory with the 32-byte head at 0 (block
// size, patient and data addresses big-endian), the patient block and the
// recorded data, ended by 0xFF bytes.
//
// Generated images are deterministic; an image file is the flag block
// followed by the memory (RQ600) or the memory alone (RQ1000).

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Tools::RqSim {

enum class RqModel { RQ600, RQ1000 };

struct Rq600Record {
    int entry = 0;            // slot in the index
    std::uint8_t mark = 0x3F; // 0x3F or 0x1F in use
    std::uint16_t serial = 0;
    std::uint16_t flags = 0; // channel flags (bytes per second)
    std::uint16_t seconds = 0;
    std::uint32_t address = 0;
    std::uint16_t head = 0xFFFF; // 0xFFFF: 32 bytes
};

struct RqImage {
    RqModel model = RqModel::RQ600;
    std::vector<std::uint8_t> flag;   // RQ600 only
    std::vector<std::uint8_t> memory; // bytes; reads past the end give 0xFF

    // Bytes of the memory from `address`, 0xFF past its end.
    std::vector<std::uint8_t> Read(std::uint64_t address, std::size_t count) const;
    void Write(std::uint64_t address, const std::uint8_t* data, std::size_t count);

    bool Load(const std::string& path, std::string& error);
    bool Save(const std::string& path, std::string& error) const;
};

// The records of the generated RQ600 image (index entries 0, 5 and 9 with
// marks 0x3F, 0x1F, 0x3F and serial numbers 7, 3, 5, one start that is not a
// multiple of 512).
std::vector<Rq600Record> DefaultRq600Records();
RqImage MakeRq600Image(const std::vector<Rq600Record>& records);
// Bytes per second of an RQ600 record by its channel flags.
int Rq600BytesPerSecond(std::uint16_t flags);

struct Rq1000Layout {
    std::uint16_t blockSize = 100;
    std::uint32_t patientAddress = 0x200;
    std::uint32_t dataAddress = 0x1000;
    std::uint32_t dataLength = 1234; // recorded bytes before the 0xFF end
    bool empty = false;              // head byte 0 = 0xFF: no recording
};
RqImage MakeRq1000Image(const Rq1000Layout& layout);

} // namespace QEL::Tools::RqSim
