#pragma once
// "Data file n" of a card's ring, as the ring reader and the index scan see
// it: a length (or none) and reads at an offset. CCardDataFiles serves the
// files beside the index (base + ".000" ...), CMemoryDataFiles serves byte
// vectors (tests and fuzzers). Reads never go past a file's end: they return
// what is there.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace QEL::VY7::Plugins::Sd {

class CIDataFiles {
public:
    virtual ~CIDataFiles() = default;
    // Length of data file n in bytes; -1 when it does not exist.
    virtual std::int64_t Length(int n) = 0;
    // Up to `length` bytes of data file n at `offset`; the number read.
    virtual std::size_t Read(int n, std::uint64_t offset, unsigned char* out, std::size_t length) = 0;
};

class CCardDataFiles : public CIDataFiles {
public:
    // `suffix(n)` appended to `base` names data file n.
    explicit CCardDataFiles(std::string base) : m_base(std::move(base)) {}
    ~CCardDataFiles() override;
    CCardDataFiles(const CCardDataFiles&) = delete;
    CCardDataFiles& operator=(const CCardDataFiles&) = delete;

    std::int64_t Length(int n) override;
    std::size_t Read(int n, std::uint64_t offset, unsigned char* out, std::size_t length) override;
    std::string NameOf(int n) const;

private:
    bool Select(int n);

    std::string m_base;
    std::FILE* m_file = nullptr;
    int m_open = -1;
    std::int64_t m_length = -1;
};

class CMemoryDataFiles : public CIDataFiles {
public:
    std::vector<unsigned char>& File(int n) { return m_files[n]; }
    void Remove(int n) { m_files.erase(n); }

    std::int64_t Length(int n) override;
    std::size_t Read(int n, std::uint64_t offset, unsigned char* out, std::size_t length) override;

private:
    std::map<int, std::vector<unsigned char>> m_files;
};

} // namespace QEL::VY7::Plugins::Sd
