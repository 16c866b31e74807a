/*
 * Signs, holds and checks the lock file that marks a case folder as being deleted. Take opens the
 * mark it finds and tries its lock without waiting; Make acts on that answer, clears an unheld
 * mark, creates a new one and writes one signed line into it. Proves rebuilds the line from the
 * GUID, the folder's identity and the user's key and compares it with the file, so both sides
 * depend on Signature giving the same text. Proves and Remove work on the descriptors kept by a
 * Take that returned Left or a Make that returned true; without them Proves answers false and
 * Remove does nothing.
 */
#include "analysis/shell/internal/CDeletionMark.h"

#include "foundation/utility/CPathHelper.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/CNoFollowFolder.h"
#include "platform/win32/FileKind.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::VY7::Analysis::internal {

namespace fs = std::filesystem;

namespace {

// Never through a link, never waiting on a FIFO.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr std::size_t kKeyBytes = 32;
constexpr const char* kKeyName = "deletion.key";
// Its three characters are the 3 in kMarkBytes: 3 + 64 hexadecimal digits + 1 newline = 68.
// Another length here without a change there makes Proves refuse the marks Make writes.
constexpr const char* kVersion = "v1 ";
// A mark holds one line: the version and the signature in hexadecimal.
constexpr std::size_t kMarkBytes = 3 + 2 * 32 + 1;

// $XDG_CONFIG_HOME (default ~/.config) / "kestrov": this user's own, outside
// every data folder.
fs::path KeyFolder() {
    fs::path config;
    // A zero result means no configuration folder; the empty path makes LoadKey fail, and with it
    // Signature.
    return QEL::Util::CPathHelper::GetConfigPath(config) != 0 ? config / "kestrov" : fs::path();
}

bool ReadUpTo(int fd, std::string& text, std::size_t most) {
    // One byte more than allowed, so that a file too long is refused instead of cut short: with 68
    // allowed, a 69-byte file brings `got` to 69 and fails, while a 68-byte one ends at the next
    // read of 0 bytes.
    text.assign(most + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        // Reads by explicit offset, so the file position does not matter, even where WriteAll has
        // just moved it to the end.
        const ssize_t n = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got > most)
            return false;
    }
    text.resize(got);
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure too, otherwise the loop might never end.
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A key file is trusted only when it is this user's plain file of one name,
// readable by nobody else.
bool IsPrivate(const struct stat& file) {
    // The mask refuses any right of group or others: mode 0600 passes, 0640 leaves 040 and fails.
    return S_ISREG(file.st_mode) && file.st_nlink == 1 && file.st_uid == Win32::FileUser() &&
           (file.st_mode & 077) == 0 && file.st_size == static_cast<off_t>(kKeyBytes);
}

// A fresh key, published under its name only once written whole, so that a
// program making one at the same moment reads either none or a whole one.
void MakeKey(int folder) {
    unsigned char fresh[kKeyBytes];
    if (RAND_bytes(fresh, sizeof fresh) != 1)
        return;
    unsigned char suffix[6];
    std::string temporary = std::string(kKeyName) + ".";
    if (RAND_bytes(suffix, sizeof suffix) == 1)
        for (const unsigned char c : suffix)
            temporary += static_cast<char>('a' + c % 26);
    // O_EXCL refuses a temporary name already taken, so nothing existing is written into; the mode
    // keeps the key private from its first moment.
    const int fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0600);
    if (fd >= 0) {
        // Synced before it gets its real name. linkat never replaces an existing name, so the
        // first key published stays, and the result can be ignored because LoadKey opens the name
        // again. The temporary name must go afterwards: IsPrivate accepts a single link only.
        if (WriteAll(fd, fresh, sizeof fresh) && ::fsync(fd) == 0)
            (void)::linkat(folder, temporary.c_str(), folder, kKeyName, 0);
        ::close(fd);
        ::unlinkat(folder, temporary.c_str(), 0);
    }
    OPENSSL_cleanse(fresh, sizeof fresh);
}

// This user's key for deletion marks, made on the first deletion; false when
// there is none to be had (no home, another user's folder).
bool LoadKey(std::string& key) {
    const fs::path folderPath = KeyFolder();
    if (folderPath.empty())
        return false;
    Win32::CNoFollowFolder folder;
    std::string why;
    if (!folder.Open(folderPath, Win32::CNoFollowFolder::Missing::Create, why))
        return false;
    int fd = ::openat(folder.Descriptor(), kKeyName, O_RDONLY | kOpenFlags);
    // Only a missing key is made. Any other failure, such as a link in its place (ELOOP), leaves
    // the user without a key.
    if (fd < 0 && errno == ENOENT) {
        MakeKey(folder.Descriptor());
        // Opened again by name instead of using the bytes just made, since another program's key
        // may have been published first.
        fd = ::openat(folder.Descriptor(), kKeyName, O_RDONLY | kOpenFlags);
    }
    if (fd < 0)
        return false;
    struct stat file {};
    // The checks are made on the open descriptor, so the file judged is the file read.
    const bool ok =
        ::fstat(fd, &file) == 0 && IsPrivate(file) && ReadUpTo(fd, key, kKeyBytes) && key.size() == kKeyBytes;
    ::close(fd);
    if (!ok)
        OPENSSL_cleanse(key.data(), key.size());
    return ok;
}

// The signature of the deletion of `guid` in the folder open as `folder`,
// in hexadecimal; empty when there is no key or no identity.
std::string Signature(const std::string& guid, int folder) {
    struct statx id {};
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so a rename of the
    // folder changes nothing here.
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &id) != 0)
        return {};
    // A file system without birth times gives none at making and at proving alike.
    const long long born = (id.stx_mask & STATX_BTIME) != 0 ? id.stx_btime.tv_sec : 0;
    const unsigned bornNs = (id.stx_mask & STATX_BTIME) != 0 ? id.stx_btime.tv_nsec : 0;
    // Gives for example "kestrov case deletion|GUID|8:1|1234|1700000000.5"; the nanoseconds are
    // not padded. Any change to this text makes marks already on disk fail Proves.
    const std::string message = "kestrov case deletion|" + guid + "|" + std::to_string(id.stx_dev_major) +
                                ":" + std::to_string(id.stx_dev_minor) + "|" + std::to_string(id.stx_ino) +
                                "|" + std::to_string(born) + "." + std::to_string(bornNs);
    std::string key;
    if (!LoadKey(key))
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ok = ::HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
                           &length) != nullptr;
    // Wiped before the result is looked at, so that the failing path clears the key as well.
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // High half first: the byte 0xa7 becomes "a7", and the 32 bytes of SHA-256 become 64 digits.
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xf];
    }
    return hex;
}

} // namespace

CDeletionMark::~CDeletionMark() {
    Close();
}

void CDeletionMark::Close() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
    // Reset so that a second call, as from the destructor after Remove, closes nothing twice.
    m_fd = -1;
    m_folder = -1;
}

CDeletionMark::State CDeletionMark::Take(int folder) {
    Close();
    m_holder.clear();
    const int fd = ::openat(folder, kFileName, O_RDONLY | kOpenFlags);
    // A link in the mark's place fails with ELOOP because of O_NOFOLLOW and is Unknown, not None.
    if (fd < 0)
        return errno == ENOENT ? State::None : State::Unknown;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        ::close(fd);
        return State::Unknown;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept at once, because the calls that follow may change errno.
        const int error = errno;
        if (error == EWOULDBLOCK)
            m_holder = Win32::LockHolderOf(fd);
        ::close(fd);
        return error == EWOULDBLOCK ? State::Held : State::Unknown;
    }
    // A duplicate of its own, so that Proves and Remove still reach the folder after the caller
    // closes its descriptor.
    m_folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (m_folder < 0) {
        ::close(fd);
        return State::Unknown;
    }
    m_fd = fd;
    m_owner = status.st_uid;
    return State::Left;
}

bool CDeletionMark::Make(int folder, const fs::path& shown, const std::string& guid, bool& busy,
                         std::string& why) {
    busy = false;
    const fs::path file = shown / kFileName;
    switch (Take(folder)) {
        case State::Held:
            busy = true;
            why = "another program is deleting it: " + file.string() + " is held by " + m_holder;
            return false;
        case State::Left:
        case State::Unknown:
            // What a stopped deletion left, or a link or FIFO in the mark's
            // place, goes with the folder anyway.
            Close();
            // A name already gone is as good as removed.
            if (::unlinkat(folder, kFileName, 0) != 0 && errno != ENOENT) {
                why = file.string() + " cannot be replaced (" + std::strerror(errno) + ")";
                return false;
            }
            break;
        case State::None:
            break;
    }
    // O_EXCL lets one of several programs arriving here create the file; the others get EEXIST and
    // report busy. Opened for reading too, so that Proves can read through the same descriptor.
    const int fd = ::openat(folder, kFileName, O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0644);
    if (fd < 0) {
        busy = errno == EEXIST;
        why = busy ? "another program began deleting it at the same moment (" + file.string() + ")"
                   : file.string() + " cannot be made (" + std::strerror(errno) + ")";
        return false;
    }
    struct stat status {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &status) != 0) {
        busy = errno == EWOULDBLOCK;
        why = file.string() + " cannot be held (" + std::strerror(errno) + ")";
        ::close(fd);
        return false;
    }
    m_folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    m_fd = fd;
    m_owner = status.st_uid;
    const std::string signature = Signature(guid, folder);
    // Still a success: the lock alone keeps other deletions out while this one runs. The mark
    // stays empty, and Proves refuses it by its size.
    if (signature.empty()) {
        QEL_LOG_WARN("Deleting case %s: this user has no key to sign %s, so should the deletion stop part "
                     "way, what it leaves is not removed by the next case list",
                     guid.c_str(), kFileName);
        return true;
    }
    const std::string line = kVersion + signature + "\n";
    // A line written in part is shorter than kMarkBytes, so it too proves nothing later.
    if (!WriteAll(fd, line.data(), line.size()))
        QEL_LOG_WARN("Deleting case %s: %s cannot be signed (%s)", guid.c_str(), kFileName,
                     std::strerror(errno));
    return true;
}

bool CDeletionMark::IsOwnedByThisUser() const {
    return m_fd >= 0 && m_owner == Win32::FileUser();
}

bool CDeletionMark::Proves(const std::string& guid) const {
    if (!IsOwnedByThisUser())
        return false;
    std::string text;
    if (!ReadUpTo(m_fd, text, kMarkBytes) || text.size() != kMarkBytes)
        return false;
    // Computed for the folder the mark lies in now: a mark moved into another folder meets another
    // inode and does not match. If the key was lost, LoadKey makes a new one, and older marks no
    // longer match either.
    const std::string signature = Signature(guid, m_folder);
    if (signature.empty())
        return false;
    const std::string expected = kVersion + signature + "\n";
    return CRYPTO_memcmp(text.data(), expected.data(), kMarkBytes) == 0;
}

void CDeletionMark::Remove() {
    if (m_fd < 0)
        return;
    struct stat held {};
    struct stat named {};
    // Another file may have taken the name since; device and inode tell whether it is still the
    // one held. The name is removed while the lock is held, and only then does Close let go.
    if (::fstat(m_fd, &held) == 0 && ::fstatat(m_folder, kFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        ::unlinkat(m_folder, kFileName, 0);
    Close();
}

} // namespace QEL::VY7::Analysis::internal
