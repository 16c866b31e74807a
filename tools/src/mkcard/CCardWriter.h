#pragma once
// Little-endian byte writing and sparse card files for the card-image maker.

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Tools::MkCard {

void PutU16(unsigned char* p, std::uint16_t v);
void PutU32(unsigned char* p, std::uint32_t v);
void PutF32(unsigned char* p, float v);

// A deterministic stream of numbers from a seed.
class CSeededNumbers {
public:
    explicit CSeededNumbers(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    // Uniform in [0, n).
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t m_state;
};

// A file of a fixed size holding zeros (sparse) until bytes are put.
class CSparseFile {
public:
    CSparseFile() = default;
    ~CSparseFile();
    CSparseFile(const CSparseFile&) = delete;
    CSparseFile& operator=(const CSparseFile&) = delete;
    bool Create(const std::string& path, std::uint64_t size);
    bool Put(std::uint64_t offset, const unsigned char* data, std::size_t length);

private:
    int m_fd = -1;
};

bool WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes);
bool WriteText(const std::string& path, const std::string& text);
// ".000" for file 0.
std::string FileSuffix(int n);
// Day of week 0 (Sunday) .. 6 of a calendar date.
int DayOfWeek(int year, int month, int day);
// Adds seconds to a calendar time, fields in and out.
void AddSeconds(int& year, int& month, int& day, int& hour, int& minute, int& second, long long seconds);
std::string DateText(int year, int month, int day, int hour, int minute, int second);

} // namespace QEL::Tools::MkCard
