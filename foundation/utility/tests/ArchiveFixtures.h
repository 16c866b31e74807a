#pragma once
// Archives written byte by byte, so that they can hold what no archiver
// writes: entries that leave their folder, links and devices, sizes that lie,
// and 7z headers declaring millions of entries. Gigabytes of zeros cost about
// a megabyte and a few milliseconds.

#include <cstdint>
#include <string>
#include <vector>

namespace ArchiveFixtures {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// One ustar entry: '0' file, '1' hard link, '2' symbolic link, '3' character
// device, '5' folder, '6' FIFO.
struct TarEntry {
    std::string name;
    char type = '0';
    std::string content;
    std::string link;
};

// A ustar archive of the entries, with its two closing blocks.
std::string Tar(const std::vector<TarEntry>& entries);

// The head of one ustar file entry declaring `size` bytes (its content follows).
std::string TarHead(const std::string& name, std::uint64_t size);

// A raw deflate stream of `bytes` zeros (`bytes` a multiple of 1 MiB),
// preceded by `prefix` as it is, and followed by `suffix` zeros.
std::string DeflatedZeros(std::uint64_t bytes, const std::string& prefix = {}, std::uint64_t suffix = 0);

// A gzip file of `bytes` zeros after `prefix`, whose trailer says it holds
// `trailerSize` bytes (the true length when it is the same).
std::string GzipOfZeros(std::uint64_t bytes, std::uint32_t trailerSize, const std::string& prefix = {},
                        std::uint64_t suffix = 0);

// A zip of one deflated entry of `bytes` zeros whose headers say it holds
// `declaredSize`: the local head with the data-descriptor flag and no sizes,
// the data descriptor and the central directory with `declaredSize`.
std::string ZipOfZerosWithDescriptor(const std::string& name, std::uint64_t bytes,
                                     std::uint32_t declaredSize);

// A 7z of the entries ('0' file, '5' folder; names and contents only),
// written by libarchive with the data stored.
std::string SevenZip(const std::vector<TarEntry>& entries);

// A 7z whose header, packed with LZMA as 7-Zip packs it, declares `entries`
// empty entries (folders) and nothing else: a few kilobytes of download for
// millions of entries. `named` adds a one-letter name for each.
std::string SevenZipDeclaring(std::uint64_t entries, bool named = false);

// A 7z whose header declares blocks holding `filesPerBlock` files each (and
// nothing more past those counts): a few bytes declaring any number of files.
std::string SevenZipOfBlocks(const std::vector<std::uint64_t>& filesPerBlock);

} // namespace ArchiveFixtures
