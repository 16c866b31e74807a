#include "foundation/utility/tests/ArchiveFixtures.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace ArchiveFixtures {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

std::string Header(const std::string& name, char type, std::uint64_t size, const std::string& link) {
    char header[512] = {};
    std::memcpy(header, name.data(), std::min<std::size_t>(name.size(), 100));
    std::snprintf(header + 100, 8, "%07o", 0644);
    std::snprintf(header + 108, 8, "%07o", 0);
    std::snprintf(header + 116, 8, "%07o", 0);
    std::snprintf(header + 124, 12, "%011llo", static_cast<unsigned long long>(size));
    std::snprintf(header + 136, 12, "%011o", 0);
    header[156] = type;
    std::memcpy(header + 157, link.data(), std::min<std::size_t>(link.size(), 100));
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    std::memset(header + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : header)
        sum += c;
    std::snprintf(header + 148, 8, "%06o", sum);
    return std::string(header, sizeof header);
}

void Put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// Deflates `in` into `out` up to `flush`.
void Deflate(z_stream& z, const std::string& in, int flush, std::string& out) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    char block[1 << 16];
    int result = Z_OK;
    do {
        z.next_out = reinterpret_cast<Bytef*>(block);
        z.avail_out = sizeof block;
        result = deflate(&z, flush);
        if (result == Z_STREAM_ERROR)
            throw std::runtime_error("deflate failed");
        out.append(block, sizeof block - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
}

// The stream and the CRC-32 of `prefix`, `bytes` zeros and `suffix` zeros.
std::string ZerosStream(std::uint64_t bytes, const std::string& prefix, std::uint64_t suffix, uLong& crc) {
    if (bytes % kChunk != 0)
        throw std::invalid_argument("whole mebibytes of zeros only");
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out;
    Deflate(z, prefix, Z_FULL_FLUSH, out);
    crc = crc32(0L, reinterpret_cast<const Bytef*>(prefix.data()), static_cast<uInt>(prefix.size()));
    // After a full flush nothing refers back: every whole chunk of zeros
    // deflates to the same bytes, which may simply be repeated.
    const std::string zeros(kChunk, '\0');
    const uLong chunkCrc = crc32(0L, reinterpret_cast<const Bytef*>(zeros.data()), kChunk);
    std::string chunk;
    for (std::uint64_t i = 0; i < bytes / kChunk; ++i) {
        if (i < 2) {
            chunk.clear();
            Deflate(z, zeros, Z_FULL_FLUSH, chunk);
        }
        out += chunk;
        crc = crc32_combine(crc, chunkCrc, kChunk);
    }
    const std::string tail(suffix, '\0');
    Deflate(z, tail, Z_FINISH, out);
    crc =
        crc32_combine(crc, crc32(0L, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(suffix)),
                      static_cast<z_off_t>(suffix));
    deflateEnd(&z);
    return out;
}

} // namespace

std::string Tar(const std::vector<TarEntry>& entries) {
    std::string archive;
    for (const TarEntry& e : entries) {
        archive += Header(e.name, e.type, e.content.size(), e.link);
        archive += e.content;
        archive.append((512 - e.content.size() % 512) % 512, '\0');
    }
    archive.append(1024, '\0');
    return archive;
}

std::string TarHead(const std::string& name, std::uint64_t size) {
    return Header(name, '0', size, "");
}

std::string DeflatedZeros(std::uint64_t bytes, const std::string& prefix, std::uint64_t suffix) {
    uLong crc = 0;
    return ZerosStream(bytes, prefix, suffix, crc);
}

std::string GzipOfZeros(std::uint64_t bytes, std::uint32_t trailerSize, const std::string& prefix,
                        std::uint64_t suffix) {
    uLong crc = 0;
    std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    gzip += ZerosStream(bytes, prefix, suffix, crc);
    Put32(gzip, static_cast<std::uint32_t>(crc));
    Put32(gzip, trailerSize);
    return gzip;
}

std::string ZipOfZerosWithDescriptor(const std::string& name, std::uint64_t bytes,
                                     std::uint32_t declaredSize) {
    uLong crc = 0;
    const std::string data = ZerosStream(bytes, {}, 0, crc);
    const auto packed = static_cast<std::uint32_t>(data.size());
    const auto nameLength = static_cast<std::uint16_t>(name.size());
    std::string zip;
    Put32(zip, 0x04034b50); // local head: flag 8, the sizes follow the data
    for (std::uint16_t v : {20, 8, 8, 0, 0})
        Put16(zip, v);
    for (int i = 0; i < 3; ++i)
        Put32(zip, 0);
    Put16(zip, nameLength);
    Put16(zip, 0);
    zip += name + data;
    Put32(zip, 0x08074b50); // data descriptor
    Put32(zip, static_cast<std::uint32_t>(crc));
    Put32(zip, packed);
    Put32(zip, declaredSize);
    const auto directoryAt = static_cast<std::uint32_t>(zip.size());
    std::string directory;
    Put32(directory, 0x02014b50);
    for (std::uint16_t v : {20, 20, 8, 8, 0, 0})
        Put16(directory, v);
    Put32(directory, static_cast<std::uint32_t>(crc));
    Put32(directory, packed);
    Put32(directory, declaredSize);
    for (std::uint16_t v :
         {nameLength, std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0}, std::uint16_t{0}})
        Put16(directory, v);
    Put32(directory, 0); // outside attributes
    Put32(directory, 0); // the local head's offset
    directory += name;
    zip += directory;
    Put32(zip, 0x06054b50);
    for (std::uint16_t v : {0, 0, 1, 1})
        Put16(zip, v);
    Put32(zip, static_cast<std::uint32_t>(directory.size()));
    Put32(zip, directoryAt);
    Put16(zip, 0);
    return zip;
}

} // namespace ArchiveFixtures
