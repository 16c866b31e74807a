/*
 * Checks CTripleDES against the openssl command line and against its own Decrypt, then its rules
 * for keys, sizes and padding, and ends with the pass-through cipher CPlain. Both ciphers answer
 * the same set of calls, so the CPlain test shows what those calls give when nothing is
 * transformed. Plain text is padded up to the next multiple of 8, with at least one byte added,
 * and most of the expected sizes follow from that.
 */
#include "foundation/utility/CPlain.h"
#include "foundation/utility/CTripleDES.h"

#include "foundation/utility/tests/TempFolder.h"
#include "platform/win32/CChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using QEL::Crypto::CPlain;
using QEL::Crypto::CTripleDES;

namespace {

constexpr char kKey[] = "0123456789abcdefGHIJKLM_"; // 24 characters

// Turns the key into the hex form that openssl expects after -K, so 24 characters become 48
// digits. Reading the bytes as unsigned keeps the shift from giving a negative index.
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 0x0F];
    }
    return text;
}

// Encrypts with the openssl command line as the independent reference.
std::string OpensslEncrypt(const TempFolder& folder, const std::string& plain) {
    const auto in = folder.Write("plain.bin", plain);
    const auto out = folder.Path() / "cipher.bin";
    QEL::Win32::CChildProcess openssl;
    EXPECT_TRUE(openssl.Start("openssl", {"enc", "-des-ede3", "-nosalt", "-K", Hex(kKey), "-in", in.string(),
                                          "-out", out.string()}));
    // The output file may be read once the process has ended; the time limit keeps a stuck openssl
    // from blocking the test run.
    EXPECT_TRUE(openssl.Wait(std::chrono::seconds(20)));
    EXPECT_EQ(openssl.ExitCode(), 0);
    std::ifstream file(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The encrypted length is (length / 8 + 1) * 8: 0 gives 8, 13 gives 16, and 8 gives 16 because a
// full block still gets a whole block of padding.
struct LengthCase {
    int length;
    int encryptedLength;
};

class CTripleDESRoundTrip : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CTripleDESRoundTrip, MatchesOpensslAndRoundTrips) {
    const LengthCase c = GetParam();
    std::string plain;
    for (int i = 0; i < c.length; ++i)
        plain += static_cast<char>('A' + i);

    CTripleDES cipher;
    ASSERT_EQ(cipher.SetKey(kKey), 1);
    ASSERT_EQ(cipher.EncryptOutputSize(c.length), c.encryptedLength);
    std::vector<unsigned char> encrypted(static_cast<std::size_t>(c.encryptedLength));
    ASSERT_EQ(
        cipher.Encrypt(reinterpret_cast<const unsigned char*>(plain.data()), c.length, encrypted.data()),
        c.encryptedLength);

    TempFolder folder;
    EXPECT_EQ(std::string(encrypted.begin(), encrypted.end()), OpensslEncrypt(folder, plain));

    // Sized for the encrypted length, which leaves room for the padding as well as the text.
    std::vector<unsigned char> decrypted(encrypted.size());
    ASSERT_EQ(cipher.Decrypt(encrypted.data(), c.encryptedLength, decrypted.data()), c.length);
    EXPECT_EQ(std::string(decrypted.begin(), decrypted.begin() + c.length), plain);
}

INSTANTIATE_TEST_SUITE_P(Lengths, CTripleDESRoundTrip,
                         ::testing::Values(LengthCase{0, 8}, LengthCase{8, 16}, LengthCase{13, 16}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param.length); });

TEST(CTripleDES, PadsThirteenBytesWithThreeBytesOfThree) {
    CTripleDES cipher;
    ASSERT_EQ(cipher.SetKey(kKey), 1);
    const unsigned char plain[13] = {};
    unsigned char encrypted[16];
    ASSERT_EQ(cipher.Encrypt(plain, 13, encrypted), 16);

    // Decrypt the last block alone with a plain copy of the cipher: ECB keeps
    // blocks independent, so its padding bytes show.
    unsigned char block[8];
    std::memcpy(block, encrypted + 8, 8);
    CTripleDES raw(cipher);
    unsigned char decrypted[8] = {};
    // The second block holds plain bytes 8 to 12 and then three bytes of value 3. Decrypt removes
    // those three, so 5 bytes remain.
    ASSERT_EQ(raw.Decrypt(block, 8, decrypted), 5);
    EXPECT_EQ(std::memcmp(decrypted, plain + 8, 5), 0);
}

TEST(CTripleDES, KeyMustHaveExactlyTwentyFourCharacters) {
    CTripleDES cipher;
    EXPECT_EQ(cipher.SetKey("01234567890123456789012"), 0);   // 23
    EXPECT_EQ(cipher.SetKey("0123456789012345678901234"), 0); // 25
    EXPECT_EQ(cipher.SetKey(nullptr), 0);
    EXPECT_EQ(cipher.GetKey(), nullptr);
    unsigned char out[8];
    // No key has been accepted so far, so Encrypt must refuse to work.
    EXPECT_EQ(cipher.Encrypt(reinterpret_cast<const unsigned char*>("x"), 1, out), -1);

    ASSERT_EQ(cipher.SetKey(kKey), 1);
    EXPECT_STREQ(cipher.GetKey(), kKey);
    EXPECT_EQ(cipher.SetKey("short"), 0);
    EXPECT_STREQ(cipher.GetKey(), kKey); // the previous key stays
    EXPECT_EQ(cipher.GetCipherType(), 2);
}

TEST(CTripleDES, SizeRules) {
    CTripleDES cipher;
    EXPECT_EQ(cipher.EncryptOutputSize(13), 16);
    EXPECT_EQ(cipher.EncryptOutputSize(16), 24);
    // One byte at least goes to padding, so two blocks carry 15 bytes. For 4092, the 511 whole
    // blocks make 4088 bytes and leave 4087; 7 bytes cannot hold even one block.
    EXPECT_EQ(cipher.GetMaxPlainLength(16), 15);
    EXPECT_EQ(cipher.GetMaxPlainLength(4092), 4087);
    EXPECT_EQ(cipher.GetMaxPlainLength(7), -1);
    EXPECT_EQ(cipher.GetMaxPlainLength(), INT_MAX);
    // Padding would raise this length to 2147483648, one more than an int can hold.
    EXPECT_EQ(cipher.EncryptOutputSize(INT_MAX), -1);
}

TEST(CTripleDES, DecryptRefusesBadLengthsAndBadPadding) {
    CTripleDES cipher;
    ASSERT_EQ(cipher.SetKey(kKey), 1);
    unsigned char buffer[16] = {};
    // The length must be positive and a multiple of 8; zero is refused because even an empty
    // message encrypts to one block.
    EXPECT_EQ(cipher.Decrypt(buffer, 0, buffer), -1);
    EXPECT_EQ(cipher.Decrypt(buffer, -8, buffer), -1);
    EXPECT_EQ(cipher.Decrypt(buffer, 12, buffer), -1);

    // Blocks whose last plain byte is 0 or 9 are not valid padding.
    for (unsigned char pad : {0, 9, 200}) {
        // Eight bytes encrypt to two blocks, the second being pure padding. Decrypting just the
        // first makes the chosen byte stand where the padding count is read.
        unsigned char plain[8] = {1, 2, 3, 4, 5, 6, 7, pad};
        unsigned char encrypted[16];
        ASSERT_EQ(cipher.Encrypt(plain, 8, encrypted), 16);
        unsigned char decrypted[16];
        EXPECT_EQ(cipher.Decrypt(encrypted, 8, decrypted), -1) << "pad " << int(pad);
    }
}

TEST(CTripleDES, GeneratedKeysUseTheKeyAlphabetAndDiffer) {
    std::set<std::string> keys;
    for (int i = 0; i < 50; ++i) {
        // The extra byte is for the NUL, which the strlen check relies on.
        char key[CTripleDES::kKeyLength + 1];
        ASSERT_EQ(CTripleDES::GenerateKey(key), 1);
        ASSERT_EQ(std::strlen(key), 24u);
        for (const char c : std::string(key))
            ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << key;
        CTripleDES cipher;
        EXPECT_EQ(cipher.SetKey(key), 1);
        keys.insert(key);
    }
    // The set drops duplicates, so 50 entries mean that no key came up twice.
    EXPECT_EQ(keys.size(), 50u);
}

TEST(CPlain, CopiesUnchangedAndHasNoLimits) {
    CPlain cipher;
    const unsigned char input[5] = {1, 2, 3, 4, 5};
    unsigned char output[5] = {};
    EXPECT_EQ(cipher.SetKey("anything"), 1);
    // SetKey accepts the text but CPlain does not report it back, as no key is used.
    EXPECT_EQ(cipher.GetKey(), nullptr);
    EXPECT_EQ(cipher.GetCipherType(), 0);
    EXPECT_EQ(cipher.Encrypt(input, 5, output), 5);
    EXPECT_EQ(std::memcmp(input, output, 5), 0);
    EXPECT_EQ(cipher.Decrypt(input, 5, output), 5);
    EXPECT_EQ(cipher.EncryptOutputSize(7), 7);
    EXPECT_EQ(cipher.GetMaxPlainLength(7), 7);
    EXPECT_EQ(cipher.GetMaxPlainLength(), INT_MAX);
    // A negative length is the one input here that CPlain refuses.
    EXPECT_EQ(cipher.Encrypt(input, -1, output), -1);
}

} // namespace
