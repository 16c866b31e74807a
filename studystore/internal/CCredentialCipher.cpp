/*
 * Seals short texts with AES-256-GCM under a random key kept in a file of the current user, and
 * opens them again. Seal and Unseal both get the key from LoadKey, but only Seal lets it create a
 * missing key file. The stored form is a version prefix followed by the Base64 text of nonce,
 * ciphertext and tag. Losing or replacing the key file makes everything sealed under it
 * unreadable.
 */
#include "studystore/internal/CCredentialCipher.h"

#include "foundation/utility/CPathHelper.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QEL::VY7::DAL {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;
// Unseal cuts the prefix off as three characters, so a prefix of another length needs a change
// there too.
constexpr const char* kPrefix = "v1:";

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// Wipes the key copy when it goes out of scope.
struct KeyGuard {
    // A reference, so the caller's own string is wiped. The guard must be declared after that
    // string, so that it is destroyed first.
    std::string& key;
    ~KeyGuard() { OPENSSL_cleanse(key.data(), key.size()); }
};

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
    // EVP_EncodeBlock also writes a terminating NUL, which the extra byte holds and the resize
    // below drops. 36 bytes need 48 characters, so 49 are reserved.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

bool Base64Decode(const std::string& text, std::vector<unsigned char>& bytes) {
    if (text.empty() || text.size() % 4 != 0)
        return false;
    bytes.assign(3 * text.size() / 4 + 1, 0);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return false;
    std::size_t size = static_cast<std::size_t>(n);
    // EVP_DecodeBlock counts the padding bytes as zeros.
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it)
        --size;
    bytes.resize(size);
    return true;
}

// Returns true only at end of file. The limit is tested after each chunk is appended, so a file
// that is too long fails, while a short one succeeds and is left to the caller to notice.
bool ReadAll(int fd, std::string& out, std::size_t limit) {
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > limit)
            return false;
    }
}

// write may take only part of the data, so the loop goes on from where it stopped. A return of 0
// counts as failure, which prevents an endless loop.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// An empty path means that no configuration directory was found; LoadKey then fails for a cipher
// built on it.
fs::path CCredentialCipher::DefaultKeyFile() {
    fs::path base;
    if (QEL::Util::CPathHelper::GetConfigPath(base) == 0)
        return {};
    return base / "kestrov" / "credentials.key";
}

CCredentialCipher::CCredentialCipher(fs::path keyFile) : m_keyFile(std::move(keyFile)) {}

// Searching backwards from position 0 can match only at the start, so this is a prefix test; it
// does not check that the rest can be opened.
bool CCredentialCipher::IsSealed(const std::string& stored) {
    return stored.rfind(kPrefix, 0) == 0;
}

bool CCredentialCipher::LoadKey(bool createWhenMissing, std::string& key) const {
    if (m_keyFile.empty())
        return false;
    int fd = ::open(m_keyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Only a file that does not exist leads to a new key. One that exists but cannot be opened is
    // left alone, since texts may already be sealed under it.
    if (fd < 0 && errno == ENOENT && createWhenMissing) {
        std::error_code ec;
        fs::create_directories(m_keyFile.parent_path(), ec);
        ::chmod(m_keyFile.parent_path().c_str(), 0700);
        unsigned char fresh[kKeyBytes];
        if (RAND_bytes(fresh, sizeof fresh) != 1)
            return false;
        // O_EXCL makes creation fail when the file already exists, so a key written by another
        // process is never overwritten; the code then reads that key instead.
        const int out = ::open(m_keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out >= 0) {
            // The key is flushed to disk before any text is sealed with it. On failure the file is
            // removed, because a partial key would fail the size check on every later load.
            const bool written = WriteAll(out, fresh, sizeof fresh) && ::fsync(out) == 0;
            ::close(out);
            OPENSSL_cleanse(fresh, sizeof fresh);
            if (!written) {
                ::unlink(m_keyFile.c_str());
                return false;
            }
        }
        // Needed for the path where the file was not created and the wipe above did not run.
        OPENSSL_cleanse(fresh, sizeof fresh);
        // Created now, or by a concurrent writer that won the O_EXCL race.
        fd = ::open(m_keyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    // The checks use the open descriptor rather than the path, so they apply to the very file that
    // is read. It must be a regular file owned by the effective user.
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    // A key others can read is no longer private to the user; narrow it back.
    if (ok && (info.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0600) == 0;
    key.clear();
    // Both tests are needed: a 40-byte file exceeds the limit in ReadAll, while a 20-byte file
    // reads without error and fails only on its size.
    ok = ok && ReadAll(fd, key, kKeyBytes) && key.size() == kKeyBytes;
    ::close(fd);
    if (!ok)
        OPENSSL_cleanse(key.data(), key.size());
    return ok;
}

bool CCredentialCipher::Seal(const std::string& clear, std::string& sealed) const {
    // Empty text stays empty and touches no key file; Unseal mirrors this.
    if (clear.empty()) {
        sealed.clear();
        return true;
    }
    std::string key;
    KeyGuard guard{key};
    if (!LoadKey(true, key))
        return false;
    // Layout is nonce, ciphertext, tag. GCM ciphertext is as long as its text, so 8 characters
    // give 12 + 8 + 16 = 36 bytes, and 51 characters once encoded and prefixed.
    std::vector<unsigned char> blob(kNonceBytes + clear.size() + kTagBytes);
    // Each call needs a fresh nonce, because repeating one under the same key breaks GCM. Sealing
    // the same text twice therefore gives different results.
    if (RAND_bytes(blob.data(), static_cast<int>(kNonceBytes)) != 1)
        return false;
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    // The order matters: the cipher is chosen first, then the nonce length, then key and nonce are
    // set. The tag can be fetched only after the final step.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, keyBytes, blob.data()) == 1 &&
        EVP_EncryptUpdate(ctx.get(), blob.data() + kNonceBytes, &len,
                          reinterpret_cast<const unsigned char*>(clear.data()),
                          static_cast<int>(clear.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), blob.data() + kNonceBytes + len, &len) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                            blob.data() + kNonceBytes + clear.size()) == 1;
    if (!ok)
        return false;
    sealed = kPrefix + Base64Encode(blob);
    return true;
}

bool CCredentialCipher::Unseal(const std::string& sealed, std::string& clear) const {
    if (sealed.empty()) {
        clear.clear();
        return true;
    }
    std::vector<unsigned char> blob;
    // A blob must hold at least nonce and tag, 28 bytes, or the subtraction for textBytes below
    // would wrap around.
    if (!IsSealed(sealed) || !Base64Decode(sealed.substr(3), blob) || blob.size() < kNonceBytes + kTagBytes)
        return false;
    std::string key;
    KeyGuard guard{key};
    // A newly made key could not open text sealed earlier, so a missing key file is a failure
    // here.
    if (!LoadKey(false, key))
        return false;
    const std::size_t textBytes = blob.size() - kNonceBytes - kTagBytes;
    std::string out(textBytes, '\0');
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    // The expected tag must be set before the final step, which compares it. Until that succeeds
    // the decrypted bytes are unverified, so they stay in the local buffer.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes), nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, keyBytes, blob.data()) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                          blob.data() + kNonceBytes, static_cast<int>(textBytes)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes),
                            blob.data() + kNonceBytes + textBytes) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &len) == 1;
    if (!ok) {
        // A wrong key or altered data ends here; the unverified text is wiped and the caller's
        // string stays as it was.
        OPENSSL_cleanse(out.data(), out.size());
        return false;
    }
    clear = std::move(out);
    return true;
}

} // namespace QEL::VY7::DAL
