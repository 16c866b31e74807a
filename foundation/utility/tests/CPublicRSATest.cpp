/*
 * Runs CPublicRSA and CPrivateRSA against each other with keys made by OpenSSL: what one half
 * encrypts the other must decrypt, in both directions. The keys travel as PEM text, from
 * MakeKeyPair through BioText into SetKey. The numbers follow from the 1024-bit key: a block is
 * 128 bytes, and 11 bytes of padding leave 117 for the message. The other tests cover refusals,
 * which return -1.
 */
#include "foundation/utility/CPrivateRSA.h"
#include "foundation/utility/CPublicRSA.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <string>
#include <vector>

using QEL::Crypto::CPrivateRSA;
using QEL::Crypto::CPublicRSA;

namespace {

struct KeyPair {
    std::string publicPem;
    std::string privatePem;
};

// Takes ownership of the BIO. The text must be copied before BIO_free, because data points into
// memory that the BIO owns.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return text;
}

KeyPair MakeKeyPair(unsigned bits) {
    EVP_PKEY* key = EVP_RSA_gen(bits);
    EXPECT_NE(key, nullptr);
    BIO* pub = BIO_new(BIO_s_mem());
    BIO* priv = BIO_new(BIO_s_mem());
    EXPECT_EQ(PEM_write_bio_PUBKEY(pub, key), 1);
    // No cipher and no passphrase are given, so the private key is written as unencrypted PEM that
    // SetKey can take as it is.
    EXPECT_EQ(PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr), 1);
    EVP_PKEY_free(key);
    return {BioText(pub), BioText(priv)};
}

// One key for the whole program: generating keys is the slow part.
const KeyPair& Keys() {
    // Built on the first call and kept until the program ends, so the c_str() pointers handed to
    // SetKey stay valid.
    static const KeyPair keys = MakeKeyPair(1024);
    return keys;
}

// Neighbouring bytes differ by 7 and no value repeats within 256 bytes, so shifted or swapped
// bytes show in a comparison.
std::vector<unsigned char> Message(int length) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i * 7 + 1);
    return bytes;
}

TEST(CPublicRSA, PublicEncryptionRoundTripsThroughThePrivateKey) {
    CPublicRSA sender;
    CPrivateRSA receiver;
    sender.SetKey(Keys().publicPem.c_str());
    receiver.SetKey(Keys().privatePem.c_str());
    // The empty message and the longest one, 117 bytes, are the limits. Both still produce a full
    // block of 128 bytes.
    for (int length : {0, 1, 117}) {
        const auto message = Message(length);
        unsigned char encrypted[128];
        ASSERT_EQ(sender.Encrypt(message.data(), length, encrypted), 128);
        unsigned char decrypted[128];
        ASSERT_EQ(receiver.Decrypt(encrypted, 128, decrypted), length);
        EXPECT_EQ(std::vector<unsigned char>(decrypted, decrypted + length), message);
    }
}

TEST(CPublicRSA, PrivateEncryptionRoundTripsThroughThePublicKey) {
    CPrivateRSA sender;
    CPublicRSA receiver;
    sender.SetKey(Keys().privatePem.c_str());
    receiver.SetKey(Keys().publicPem.c_str());
    const auto message = Message(117);
    unsigned char encrypted[128];
    ASSERT_EQ(sender.Encrypt(message.data(), 117, encrypted), 128);
    unsigned char decrypted[128];
    ASSERT_EQ(receiver.Decrypt(encrypted, 128, decrypted), 117);
    EXPECT_EQ(std::vector<unsigned char>(decrypted, decrypted + 117), message);

    // Tampered data fails the padding check instead of yielding garbage.
    encrypted[5] ^= 0x40;
    EXPECT_EQ(receiver.Decrypt(encrypted, 128, decrypted), -1);
}

TEST(CPublicRSA, RefusesOversizeInputsWrongBlocksAndBadKeys) {
    CPublicRSA cipher;
    cipher.SetKey(Keys().publicPem.c_str());
    const auto message = Message(118);
    unsigned char out[128];
    EXPECT_EQ(cipher.Encrypt(message.data(), 118, out), -1);
    // Decrypt takes a whole block of 128 bytes; 118 is refused for its length.
    EXPECT_EQ(cipher.Decrypt(message.data(), 118, out), -1);

    CPrivateRSA privateCipher;
    privateCipher.SetKey(Keys().privatePem.c_str());
    EXPECT_EQ(privateCipher.Encrypt(message.data(), 118, out), -1);

    const char* notPem = "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n";
    CPublicRSA broken;
    EXPECT_EQ(broken.Encrypt(message.data(), 10, out), -1); // no key yet
    // SetKey stores the text without judging it, so a malformed key is noticed at the first
    // Encrypt.
    EXPECT_EQ(broken.SetKey(notPem), 1);
    EXPECT_EQ(broken.GetKey(), notPem);
    EXPECT_EQ(broken.Encrypt(message.data(), 10, out), -1);

    // A public key where a private one is expected.
    CPrivateRSA wrongKind;
    wrongKind.SetKey(Keys().publicPem.c_str());
    EXPECT_EQ(wrongKind.Encrypt(message.data(), 10, out), -1);
}

TEST(CPublicRSA, RefusesKeysWhoseBlocksWouldOverrunTheCallersBuffer) {
    // A 2048-bit key produces blocks of 256 bytes, twice what the callers' 128-byte buffers hold,
    // so Encrypt must refuse it even for 10 bytes.
    const KeyPair big = MakeKeyPair(2048);
    CPublicRSA cipher;
    cipher.SetKey(big.publicPem.c_str());
    const auto message = Message(10);
    unsigned char out[128];
    EXPECT_EQ(cipher.Encrypt(message.data(), 10, out), -1);
}

TEST(CPublicRSA, TypeCodesAndSizes) {
    CPublicRSA publicCipher;
    CPrivateRSA privateCipher;
    EXPECT_EQ(publicCipher.GetCipherType(), 4);
    EXPECT_EQ(privateCipher.GetCipherType(), 1);
    // The calls go through the base class pointer, as code that picks a cipher at run time would
    // make them.
    for (QEL::Crypto::CICipher* cipher : {static_cast<QEL::Crypto::CICipher*>(&publicCipher),
                                          static_cast<QEL::Crypto::CICipher*>(&privateCipher)}) {
        EXPECT_EQ(cipher->EncryptOutputSize(5), 128);
        // More room does not raise the limit, because one call handles a single block.
        EXPECT_EQ(cipher->GetMaxPlainLength(4092), 117);
        EXPECT_EQ(cipher->GetMaxPlainLength(), 117);
    }
}

} // namespace
