/*
 * Checks CSHA1 over strings, raw buffers and files. Expected digests come from fixed vectors or
 * from OpenSSL through ReferenceSha1, both as upper-case hex, so results compare as plain strings.
 * Pattern supplies repeatable bytes and TempFolder a directory that is removed when the test ends.
 * The last tests cover input that has no digest, for which the string functions return an empty
 * string.
 */
#include "foundation/uitoolkit/CSHA1.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using QEL::Util::CSHA1;

namespace {

// An independent digest to compare against.
std::string ReferenceSha1(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_Digest returns 1 on success and sets size to the digest length, 20 bytes for SHA-1,
    // which gives 40 hex digits.
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha1(), nullptr), 1);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        // The high half comes first: 0xA9 becomes 'A' and then '9'.
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0x0F];
    }
    return text;
}

// A linear congruential generator with a fixed seed, so the same size gives the same bytes in
// every run. The unsigned 32-bit state wraps by definition.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the low bits of such a generator repeat after short
        // periods. The first state is 3554416254, which gives the byte 220.
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

// The process id keeps test processes that run at the same time apart. Two objects alive in one
// process would share the folder, so a test holds one at a time.
class TempFolder {
public:
    TempFolder() : m_path(fs::temp_directory_path() / ("sha1-test-" + std::to_string(::getpid()))) {
        // Process ids are reused, so a folder left by an earlier run may still be there.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() { fs::remove_all(m_path); }
    // The stream flushes and closes when the function returns, so the caller can read the file at
    // once. Writing the same name again replaces the content.
    fs::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const fs::path file = m_path / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

} // namespace

TEST(CSHA1, KnownVectors) {
    struct Row {
        std::string text;
        const char* digest;
    };
    // The 56-character row needs a second block for its padding: 56 + 1 + 8 is 65, more than the
    // 64 of one block. The million letters fill exactly 15,625 blocks.
    const Row rows[] = {
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {"The quick brown fox jumps over the lazy dog", "2FD4E1C67A2D28FCED849EE1BB76E7391B93EB12"},
        {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
    };
    for (const Row& row : rows) {
        // Cut to 20 characters so that a failure does not print the million-letter text.
        SCOPED_TRACE(row.text.substr(0, 20));
        EXPECT_EQ(CSHA1::GetSHA1String(row.text), row.digest);
        EXPECT_EQ(CSHA1::GetBufferSHA1String(row.text.data(), static_cast<unsigned>(row.text.size())),
                  row.digest);
    }
}

TEST(CSHA1, EveryLengthAroundTheBlockAndPaddingEdgesMatchesAReference) {
    const std::vector<std::uint8_t> bytes = Pattern(300);
    // Padding fits into the last block up to 55 bytes over a multiple of 64, since 55 + 1 + 8 is
    // 64. The range from 0 to 300 crosses that edge four times, at 55, 119, 183 and 247.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        // A copy of exactly this length, so a read past the end leaves the vector instead of
        // finding further pattern bytes.
        const std::vector<std::uint8_t> prefix(bytes.begin(),
                                               bytes.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_EQ(CSHA1::GetBufferSHA1String(prefix.data(), static_cast<unsigned>(length)),
                  ReferenceSha1(prefix))
            << "length " << length;
    }
}

TEST(CSHA1, RawDigestNeedsRoomForTwentyBytes) {
    const std::string text = "abc";
    // One byte more than a digest: the last one must keep its 0xEE after the successful call,
    // which shows that exactly 20 bytes are written.
    std::uint8_t digest[21];
    std::fill(std::begin(digest), std::end(digest), 0xEE);
    EXPECT_EQ(CSHA1::GetBufferSHA1String(text.data(), 3, digest, 19), 0);
    for (std::uint8_t byte : digest) {
        ASSERT_EQ(byte, 0xEE) << "nothing written when the room is too small";
    }
    EXPECT_EQ(CSHA1::GetBufferSHA1String(text.data(), 3, nullptr, 20), 0);

    ASSERT_EQ(CSHA1::GetBufferSHA1String(text.data(), 3, digest, 20), 1);
    EXPECT_EQ(digest[0], 0xA9);
    EXPECT_EQ(digest[19], 0x9D);
    EXPECT_EQ(digest[20], 0xEE);
}

TEST(CSHA1, NullDataIsOnlyAcceptedForZeroBytes) {
    EXPECT_EQ(CSHA1::GetBufferSHA1String(nullptr, 0), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    // The empty string marks failure and cannot be confused with the digest of zero bytes, which
    // has 40 digits.
    EXPECT_EQ(CSHA1::GetBufferSHA1String(nullptr, 5), "");
}

TEST(CSHA1, FileDigestMatchesTheBufferDigest) {
    TempFolder folder;
    // Empty, exactly one block, one byte past a block, and 5 MiB (three blocks).
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, CSHA1::kFileBlockSize, CSHA1::kFileBlockSize + 1,
                             std::size_t{5} * 1024 * 1024}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> bytes = Pattern(size);
        // Every round writes the same name, so each size replaces the file before it.
        const fs::path file = folder.Write("data.bin", bytes);
        const std::string digest = CSHA1::GetFileSHA1String(file);
        // The first comparison ties file reading to the buffer path, the second ties both to
        // OpenSSL, so an error common to the two paths would show.
        EXPECT_EQ(digest, CSHA1::GetBufferSHA1String(bytes.data(), static_cast<unsigned>(bytes.size())));
        EXPECT_EQ(digest, ReferenceSha1(bytes));
    }
}

TEST(CSHA1, FileThatCannotBeReadGivesEmpty) {
    TempFolder folder;
    EXPECT_EQ(CSHA1::GetFileSHA1String(folder.Path() / "missing.bin"), "");
    EXPECT_EQ(CSHA1::GetFileSHA1String(folder.Path()), ""); // a folder opens but does not read
    EXPECT_EQ(CSHA1::GetFileSHA1String(fs::path()), "");
}

TEST(CSHA1, AFifoOrADeviceGivesEmptyAtOnceInsteadOfBlocking) {
    TempFolder folder;
    const fs::path fifo = folder.Path() / "fifo";
    // Mode 0600 lets the owner open the FIFO, so the empty result below does not stem from missing
    // permissions.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No writer ever opens the FIFO: a blocking open would never return.
    EXPECT_EQ(CSHA1::GetFileSHA1String(fifo), "");
    EXPECT_EQ(CSHA1::GetFileSHA1String("/dev/zero"), ""); // would never end
}
