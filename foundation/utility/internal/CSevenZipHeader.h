#pragma once
// Reads the header of a 7z archive before libarchive does, in bounded memory.
// libarchive takes the counts of a 7z header (files, folders, streams) as they
// stand and allocates its directory for them at once: a few kilobytes of
// archive declaring millions of entries take gigabytes before a single entry
// is read. This reader walks the same header (unpacking it first when it is
// packed, with LZMA or LZMA2 as 7-Zip packs it, or stored) and stops at the
// first count above the limit it is given, and at a header larger than
// kMostHeaderBytes. It names a method libarchive does not take (a filter such
// as ARM64), which libarchive would only meet reading the data, as damage.

#include <cstdint>
#include <filesystem>
#include <string>

namespace QEL::Util {

class CSevenZipHeader {
public:
    // More than the header of any study's archive takes, unpacked.
    static constexpr std::uint64_t kMostHeaderBytes = std::uint64_t{32} << 20;

    enum class Outcome {
        // Every count is within the limit.
        Taken,
        // A count is above the limit (GetCounted, GetCount).
        TooMany,
        // Damaged, encrypted, or packed in a way the suite does not take (GetRefusal).
        Refused,
    };

    // True when the file begins with the 7z signature.
    static bool IsSevenZip(const std::filesystem::path& file);

    // Reads the header of `file`; `mostCount` bounds every count it declares.
    Outcome Read(const std::filesystem::path& file, std::uint64_t mostCount);

    const std::string& GetRefusal() const { return m_refusal; }
    // What was counted above the limit ("entries", "packed blocks", ...) and how many were declared.
    const char* GetCounted() const { return m_counted; }
    std::uint64_t GetCount() const { return m_count; }
    // The count was not read to its end (it overflows, or the header ends
    // within it): the header declares at least GetCount().
    bool IsCountAtLeast() const { return m_countIsLeast; }

private:
    Outcome Refuse(std::string why);

    std::string m_refusal;
    const char* m_counted = "";
    std::uint64_t m_count = 0;
    bool m_countIsLeast = false;
};

} // namespace QEL::Util
