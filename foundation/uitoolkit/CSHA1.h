#pragma once
// SHA-1 digests (FIPS 180-1) as 40 upper-case hexadecimal digits, of memory,
// of byte strings and of whole files. Used for file identity (update lists,
// cloud transfers), not for security.
//
// Static members only; every call has its own context, so any thread may call.

#include "foundation/uitoolkit/uitoolkit_export.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace QEL::Util {

class UITOOLKIT_EXPORT CSHA1 {
public:
    static constexpr unsigned kDigestSize = 20;
    // Files are hashed block by block so that large recordings are never
    // loaded whole.
    static constexpr std::size_t kFileBlockSize = 2 * 1024 * 1024;

    // Digest of `length` bytes; empty when `data` is null but `length` is not 0.
    static std::string GetBufferSHA1String(const void* data, unsigned length);

    // Writes the 20 raw digest bytes to `digest`. Returns 0 and writes nothing
    // when `digest` is null, `digestSize` is below 20, or `data` is null with
    // a non-zero `length`.
    static int GetBufferSHA1String(const void* data, unsigned length, void* digest, unsigned digestSize);

    // Digest of the bytes of `text` as they are (the caller picks the encoding).
    static std::string GetSHA1String(const std::string& text);

    // Digest of a regular file's whole content; empty at once for anything
    // else (folder, FIFO, device) and when it cannot be opened or read.
    static std::string GetFileSHA1String(const std::filesystem::path& path);

private:
    CSHA1() = default;
    ~CSHA1() = default;

    // The working record of the RFC 3174 reference procedure.
    struct SHA1Context {
        std::uint32_t intermediateHash[kDigestSize / 4];
        std::uint32_t lengthLow;  // message length in bits, low half
        std::uint32_t lengthHigh; // message length in bits, high half
        std::int_least16_t messageBlockIndex;
        std::uint8_t messageBlock[64];
        int computed;
        int corrupted;
    };

    static int SHA1Reset(SHA1Context* context);
    static int SHA1Input(SHA1Context* context, const std::uint8_t* message, unsigned length);
    static int SHA1Result(SHA1Context* context, std::uint8_t digest[kDigestSize]);
    static void SHA1PadMessage(SHA1Context* context);
    static void SHA1ProcessMessageBlock(SHA1Context* context);

    static std::string ToHex(const std::uint8_t digest[kDigestSize]);
};

} // namespace QEL::Util
