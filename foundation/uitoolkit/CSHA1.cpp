/*
 * Computes SHA-1 digests of memory, strings and files, fed through one streaming core. Each public
 * call owns an SHA1Context and takes it through a fixed order: SHA1Reset, any number of SHA1Input
 * calls, then SHA1Result. Input gathers bytes into a 64-byte block and runs the compression step
 * whenever the block is full, so the split of the input into calls does not change the digest. The
 * context also carries the error state, so a failed step makes the later result fail too. The
 * string forms turn failure into an empty string, the raw form into 0.
 */
#include "foundation/uitoolkit/CSHA1.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QEL::Util {

namespace {

// The corrupted field of a context holds one of these codes, so shaSuccess must stay 0 for the
// plain truth tests on it to work.
enum ShaResult { shaSuccess = 0, shaNull, shaInputTooLong, shaStateError };

// Rotates left: the bits pushed out at the top come back at the bottom, so 0xF8000001 by 5 gives
// 0x3F. The count must be 1 to 31, since 0 would shift a 32-bit word by 32, which is undefined.
constexpr std::uint32_t CircularShift(int bits, std::uint32_t word) {
    return (word << bits) | (word >> (32 - bits));
}

// Closes the descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor a second time.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

int CSHA1::SHA1Reset(SHA1Context* context) {
    if (context == nullptr) {
        return shaNull;
    }
    context->lengthLow = 0;
    context->lengthHigh = 0;
    context->messageBlockIndex = 0;
    context->intermediateHash[0] = 0x67452301;
    context->intermediateHash[1] = 0xEFCDAB89;
    context->intermediateHash[2] = 0x98BADCFE;
    context->intermediateHash[3] = 0x10325476;
    context->intermediateHash[4] = 0xC3D2E1F0;
    context->computed = 0;
    context->corrupted = 0;
    return shaSuccess;
}

int CSHA1::SHA1Input(SHA1Context* context, const std::uint8_t* message, unsigned length) {
    // Tested before the pointers, so an empty message may come with a null pointer.
    if (length == 0) {
        return shaSuccess;
    }
    if (context == nullptr || message == nullptr) {
        return shaNull;
    }
    // After SHA1Result the hash words are final. Further input is refused and marks the context,
    // so a later SHA1Result fails as well.
    if (context->computed) {
        context->corrupted = shaStateError;
        return shaStateError;
    }
    if (context->corrupted) {
        return context->corrupted;
    }
    while (length > 0 && !context->corrupted) {
        // The index stays below 64 between passes, because a full block is processed at once;
        // there is therefore room for at least one byte and the loop advances.
        const unsigned room = 64u - static_cast<unsigned>(context->messageBlockIndex);
        const unsigned take = length < room ? length : room;
        std::memcpy(context->messageBlock + context->messageBlockIndex, message, take);
        context->messageBlockIndex = static_cast<std::int_least16_t>(context->messageBlockIndex + take);
        message += take;
        length -= take;
        const std::uint32_t bits = take * 8;
        context->lengthLow += bits;
        // An unsigned sum smaller than its addend has wrapped: 0xFFFFFF00 plus 512 bits leaves
        // 0x100, so one is carried into the high half. If that half wraps to 0 too, the message
        // has reached 2^64 bits and its length no longer fits the padding.
        if (context->lengthLow < bits) {
            ++context->lengthHigh;
            if (context->lengthHigh == 0) {
                context->corrupted = shaInputTooLong;
            }
        }
        if (context->messageBlockIndex == 64) {
            SHA1ProcessMessageBlock(context);
        }
    }
    return context->corrupted;
}

// Mixes one full 64-byte block into the five hash words and empties the block. Callers must have
// filled all 64 bytes.
void CSHA1::SHA1ProcessMessageBlock(SHA1Context* context) {
    constexpr std::uint32_t K[] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    std::uint32_t W[80];
    for (int t = 0; t < 16; ++t) {
        // Words are read high byte first on every host: the bytes 61 62 63 80 become 0x61626380.
        W[t] = static_cast<std::uint32_t>(context->messageBlock[t * 4]) << 24;
        W[t] |= static_cast<std::uint32_t>(context->messageBlock[t * 4 + 1]) << 16;
        W[t] |= static_cast<std::uint32_t>(context->messageBlock[t * 4 + 2]) << 8;
        W[t] |= static_cast<std::uint32_t>(context->messageBlock[t * 4 + 3]);
    }
    for (int t = 16; t < 80; ++t) {
        W[t] = CircularShift(1, W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16]);
    }
    std::uint32_t A = context->intermediateHash[0];
    std::uint32_t B = context->intermediateHash[1];
    std::uint32_t C = context->intermediateHash[2];
    std::uint32_t D = context->intermediateHash[3];
    std::uint32_t E = context->intermediateHash[4];
    // Captures A to E by reference, so each call moves the working words on by one step. The new A
    // is computed first because it needs the old values of all five.
    auto round = [&](int t, std::uint32_t f, std::uint32_t k) {
        const std::uint32_t temp = CircularShift(5, A) + f + E + W[t] + k;
        E = D;
        D = C;
        C = CircularShift(30, B);
        B = A;
        A = temp;
    };
    // Four loops of 20 rounds, one logical function each, keep the branch out
    // of the rounds.
    for (int t = 0; t < 20; ++t) {
        round(t, (B & C) | ((~B) & D), K[0]);
    }
    for (int t = 20; t < 40; ++t) {
        round(t, B ^ C ^ D, K[1]);
    }
    for (int t = 40; t < 60; ++t) {
        round(t, (B & C) | (B & D) | (C & D), K[2]);
    }
    for (int t = 60; t < 80; ++t) {
        round(t, B ^ C ^ D, K[3]);
    }
    // The working words are added to the previous hash rather than replacing it, which chains each
    // block to those before it.
    context->intermediateHash[0] += A;
    context->intermediateHash[1] += B;
    context->intermediateHash[2] += C;
    context->intermediateHash[3] += D;
    context->intermediateHash[4] += E;
    context->messageBlockIndex = 0;
}

// Appends the 0x80 marker, zeros and the 64-bit length, so that the message ends on a block
// boundary. With 55 bytes pending, the marker lands at 55 and the length fits behind it; with 56,
// the marker takes a length position, so this block is zero-filled and processed, and the length
// goes into a second one.
void CSHA1::SHA1PadMessage(SHA1Context* context) {
    const bool needsExtraBlock = context->messageBlockIndex > 55;
    context->messageBlock[context->messageBlockIndex++] = 0x80;
    if (needsExtraBlock) {
        while (context->messageBlockIndex < 64) {
            context->messageBlock[context->messageBlockIndex++] = 0;
        }
        SHA1ProcessMessageBlock(context);
    }
    while (context->messageBlockIndex < 56) {
        context->messageBlock[context->messageBlockIndex++] = 0;
    }
    // The length is stored high byte first, high half at 56 and low half at 60.
    for (int i = 0; i < 4; ++i) {
        context->messageBlock[56 + i] = static_cast<std::uint8_t>(context->lengthHigh >> (24 - 8 * i));
        context->messageBlock[60 + i] = static_cast<std::uint8_t>(context->lengthLow >> (24 - 8 * i));
    }
    SHA1ProcessMessageBlock(context);
}

int CSHA1::SHA1Result(SHA1Context* context, std::uint8_t digest[kDigestSize]) {
    if (context == nullptr || digest == nullptr) {
        return shaNull;
    }
    if (context->corrupted) {
        return context->corrupted;
    }
    // Padding changes the hash, so it runs once only; a repeated call just writes the same digest
    // again.
    if (!context->computed) {
        SHA1PadMessage(context);
        std::memset(context->messageBlock, 0, sizeof(context->messageBlock));
        context->lengthLow = 0;
        context->lengthHigh = 0;
        context->computed = 1;
    }
    for (unsigned i = 0; i < kDigestSize; ++i) {
        // Takes the bytes of each word from the top down: i = 5 picks word 1 and shifts by 16, its
        // second-highest byte.
        digest[i] = static_cast<std::uint8_t>(context->intermediateHash[i >> 2] >> (8 * (3 - (i & 3))));
    }
    return shaSuccess;
}

std::string CSHA1::ToHex(const std::uint8_t digest[kDigestSize]) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kDigestSize * 2);
    for (unsigned i = 0; i < kDigestSize; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0x0F];
    }
    return text;
}

std::string CSHA1::GetBufferSHA1String(const void* data, unsigned length) {
    std::uint8_t digest[kDigestSize];
    if (!GetBufferSHA1String(data, length, digest, kDigestSize)) {
        return {};
    }
    return ToHex(digest);
}

int CSHA1::GetBufferSHA1String(const void* data, unsigned length, void* digest, unsigned digestSize) {
    if (digest == nullptr || digestSize < kDigestSize || (data == nullptr && length != 0)) {
        return 0;
    }
    SHA1Context context;
    std::uint8_t result[kDigestSize];
    if (SHA1Reset(&context) != shaSuccess ||
        SHA1Input(&context, static_cast<const std::uint8_t*>(data), length) != shaSuccess ||
        SHA1Result(&context, result) != shaSuccess) {
        return 0;
    }
    // Copied only after every step succeeded, so the caller's buffer is unchanged on failure.
    std::memcpy(digest, result, kDigestSize);
    return 1;
}

std::string CSHA1::GetSHA1String(const std::string& text) {
    // Texts beyond 4 GiB do not occur; the length type of the buffer call is 32 bits.
    if (text.size() > 0xFFFFFFFFu) {
        return {};
    }
    return GetBufferSHA1String(text.data(), static_cast<unsigned>(text.size()));
}

std::string CSHA1::GetFileSHA1String(const std::filesystem::path& path) {
    // Non-blocking open: a FIFO without a writer must not hold the caller.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        return {};
    }
    struct stat info {};
    // The check uses the open descriptor, not the path, so it concerns the very file that is read
    // below.
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    SHA1Context context;
    SHA1Reset(&context);
    std::vector<std::uint8_t> block(kFileBlockSize);
    for (;;) {
        const ssize_t got = ::read(file.Get(), block.data(), block.size());
        if (got < 0) {
            // A signal interrupted the read before any data came; the same position is read again.
            if (errno == EINTR) {
                continue;
            }
            // A read error gives no digest at all, never one of the part read so far.
            return {};
        }
        if (got == 0) {
            break;
        }
        if (SHA1Input(&context, block.data(), static_cast<unsigned>(got)) != shaSuccess) {
            return {};
        }
    }
    std::uint8_t digest[kDigestSize];
    if (SHA1Result(&context, digest) != shaSuccess) {
        return {};
    }
    return ToHex(digest);
}

} // namespace QEL::Util
