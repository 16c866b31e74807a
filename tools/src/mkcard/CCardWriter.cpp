/*
 * Turns numbers into little-endian bytes, produces repeatable pseudo-random numbers, writes files
 * and does calendar arithmetic for the makers in this namespace. The sparse file is created at its
 * full size and then filled by offset, so Create has to succeed before Put. Dates go through a
 * count of days since 1970-01-01, with no time zone or leap second involved.
 */
#include "tools/src/mkcard/CCardWriter.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace QEL::Tools::MkCard {

void PutU16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void PutU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutF32(unsigned char* p, float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(p, bits);
}

// SplitMix64: the state moves on by a fixed odd step and the shifts and multiplications mix a copy
// of it, so seed 0 works like any other and equal seeds give equal streams.
std::uint64_t CSeededNumbers::Next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

CSparseFile::~CSparseFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CSparseFile::Create(const std::string& path, std::uint64_t size) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return m_fd >= 0 && ::ftruncate(m_fd, static_cast<off_t>(size)) == 0;
}

// pwrite may store fewer bytes than asked, so the loop goes on from where it stopped; the size
// given to Create is not checked here.
bool CSparseFile::Put(std::uint64_t offset, const unsigned char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::pwrite(m_fd, data, length, static_cast<off_t>(offset));
        if (n <= 0)
            return false;
        offset += static_cast<std::uint64_t>(n);
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed after a short write too; it
    // also reports errors from flushing the buffer.
    return std::fclose(f) == 0 && ok;
}

bool WriteText(const std::string& path, const std::string& text) {
    return WriteWhole(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string FileSuffix(int n) {
    char text[16];
    std::snprintf(text, sizeof text, ".%03d", n);
    return text;
}

namespace {

// Years are counted from March, which puts the leap day last. 1970-01-01 becomes year 1969, day
// 306 of that year, and the result is 0.
long long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

} // namespace

int DayOfWeek(int year, int month, int day) {
    const long long days = DaysFromCivil(year, month, day);
    // The 11 is 4 for Thursday plus 7, which keeps the sum positive for days before 1970: day -1
    // gives 10 % 7 = 3, a Wednesday.
    return static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
}

void AddSeconds(int& year, int& month, int& day, int& hour, int& minute, int& second, long long seconds) {
    long long total = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second + seconds;
    long long days = total / 86400;
    long long rest = total % 86400;
    // Division truncates toward zero, so a negative remainder borrows a day: total -1 becomes day
    // -1 with 86399 seconds, 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilFromDays(days, year, month, day);
    hour = static_cast<int>(rest / 3600);
    minute = static_cast<int>(rest / 60 % 60);
    second = static_cast<int>(rest % 60);
}

std::string DateText(int year, int month, int day, int hour, int minute, int second) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

} // namespace QEL::Tools::MkCard
