/*
 * Holds the shared parts of a message channel between processes of one user: the private socket
 * folder, socket names that carry the owner's pid, the eight-byte message header and the text
 * check. Sockets are found by window class through FindSockets. A listener in this process is kept
 * in a table keyed by socket path, and DeliverLocally reaches it without the socket. It ends in
 * HandToWindow, which sends the window WM_COPYDATA.
 */
#include "suitecommon/internal/CProcessChannel.h"

#include "platform/log/CQelLog.h"
#include "platform/win32/CSingleInstanceLock.h"
#include "platform/win32/WindowFunctions.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::VY7::Common::internal {

namespace fs = std::filesystem;

namespace {

// Guards g_localListeners; hold it for every access to the map.
std::mutex g_localMutex;
std::map<fs::path, CProcessChannel::LocalListener> g_localListeners;

bool IsPrivateFolder(const fs::path& folder) {
    // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test. Any
    // permission bit for group or others also fails the folder.
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

} // namespace

fs::path CProcessChannel::Folder() {
    const fs::path runtime = QEL::Win32::CSingleInstanceLock::RuntimeFolder();
    if (runtime.empty())
        return {};
    const fs::path folder = runtime / "kestrov-ipc";
    // A folder that exists already is accepted here and then judged by IsPrivateFolder; an empty
    // path tells the caller there is no usable folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(folder) ? folder : fs::path();
}

bool CProcessChannel::IsValidWindowClass(const std::string& windowClass) {
    if (windowClass.empty() || windowClass.size() > 64)
        return false;
    for (char c : windowClass) {
        // Leaving out "/" and "." matters: the class becomes part of a file name, and OwnerOf
        // splits that name at its first dot.
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

std::vector<fs::path> CProcessChannel::FindSockets(const std::string& windowClass) {
    std::vector<fs::path> sockets;
    const fs::path folder = Folder();
    if (folder.empty() || !IsValidWindowClass(windowClass))
        return sockets;
    const std::string prefix = SocketPrefix(windowClass);
    std::error_code error;
    // When the folder cannot be opened, the error_code overload gives an end iterator, so the loop
    // is skipped and the result is empty.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || !name.ends_with(".sock"))
            continue;
        struct stat info {};
        // An entry may vanish between listing and lstat; it is then skipped, like links, other
        // file types and sockets of another user.
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
            continue;
        sockets.push_back(entry.path());
    }
    return sockets;
}

std::string CProcessChannel::SocketName(const std::string& windowClass, pid_t pid, int n) {
    return SocketPrefix(windowClass) + std::to_string(pid) + "." + std::to_string(n) + ".sock";
}

pid_t CProcessChannel::OwnerOf(const fs::path& socketPath) {
    // The class holds no "." (IsValidWindowClass): the pid follows the first.
    const std::string name = socketPath.filename().string();
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos)
        return 0;
    pid_t pid = 0;
    std::size_t i = dot + 1;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1000000000; ++i)
        pid = pid * 10 + (name[i] - '0');
    // The digits count only when another dot follows: "Main.1234.0.sock" gives 1234,
    // "Main.12x.sock" gives 0, the value for no owner found.
    return i < name.size() && name[i] == '.' ? pid : 0;
}

std::vector<unsigned char> CProcessChannel::EncodeHeader(std::uint32_t code, std::uint32_t payloadBytes) {
    std::vector<unsigned char> header(kHeaderBytes);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, whatever the machine's own order: a payload size of 300 (0x12C) is
        // stored as 2C 01 00 00. DecodeHeader must mirror this.
        header[i] = static_cast<unsigned char>(code >> (8 * i));
        header[4 + i] = static_cast<unsigned char>(payloadBytes >> (8 * i));
    }
    return header;
}

// Reads header[0] to header[7] without a length to check against, so the caller must have all
// eight bytes.
void CProcessChannel::DecodeHeader(const unsigned char* header, std::uint32_t& code,
                                   std::uint32_t& payloadBytes) {
    code = 0;
    payloadBytes = 0;
    for (int i = 0; i < 4; ++i) {
        // The cast comes before the shift because a byte would otherwise promote to int, and one
        // of 0x80 or more shifted by 24 would reach the sign bit.
        code |= static_cast<std::uint32_t>(header[i]) << (8 * i);
        payloadBytes |= static_cast<std::uint32_t>(header[4 + i]) << (8 * i);
    }
}

// Counts code points, not bytes, and returns -1 for malformed UTF-8 or a control character. Empty
// text gives 0, and a combining accent counts on its own.
long CProcessChannel::CountLanguageChars(const std::string& text) {
    long count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            length = 1;
            codePoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return -1;
        }
        // Must precede the loop, which reads text[i + k] up to the length the lead byte announced.
        if (i + length > text.size())
            return -1;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return -1;
            // Each following byte adds six bits: C3 A9 starts at 3 and becomes (3 << 6) | 0x29 =
            // 0xE9.
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t kMinOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses code points written with more bytes than they need, such as C0 80 for zero, as
        // well as surrogates and values past the Unicode range.
        if (codePoint < kMinOfLength[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return -1;
        // Tab and line breaks are refused too.
        if (codePoint < 0x20 || codePoint == 0x7F)
            return -1;
        i += length;
        ++count;
    }
    return count;
}

bool CProcessChannel::HandToWindow(QEL::Win32::HWND target, std::uint32_t code, std::string payload) {
    if (!QEL::Win32::IsWindow(target))
        return false;
    QEL::Win32::COPYDATASTRUCT data;
    data.dwData = code;
    if (!payload.empty()) {
        // The size includes the closing NUL, so "abc" is sent as 4 bytes. The data points into
        // this call's own payload, so a handler must copy what it wants to keep.
        data.cbData = static_cast<QEL::Win32::DWORD>(payload.size() + 1);
        data.lpData = payload.data(); // the string's own NUL follows
    }
    // As with WM_COPYDATA on Windows: nonzero when the window acted on it.
    return QEL::Win32::SendMessage(target, QEL::Win32::WM_COPYDATA, 0,
                                   reinterpret_cast<QEL::Win32::LPARAM>(&data)) != 0;
}

void CProcessChannel::RegisterLocal(const fs::path& socketPath, const LocalListener& listener) {
    const std::lock_guard lock(g_localMutex);
    // A second registration for the same path replaces the first.
    g_localListeners[socketPath] = listener;
}

void CProcessChannel::UnregisterLocal(const fs::path& socketPath) {
    const std::lock_guard lock(g_localMutex);
    g_localListeners.erase(socketPath);
}

bool CProcessChannel::IsLocal(const fs::path& socketPath) {
    const std::lock_guard lock(g_localMutex);
    return g_localListeners.count(socketPath) != 0;
}

// Empty means no listener in this process has that path; false means the message was dropped or
// the window did not act on it.
std::optional<bool> CProcessChannel::DeliverLocally(const fs::path& socketPath, std::uint32_t code,
                                                    const std::string& payload) {
    QEL::Win32::HWND target = nullptr;
    {
        const std::lock_guard lock(g_localMutex);
        const auto found = g_localListeners.find(socketPath);
        if (found == g_localListeners.end())
            return std::nullopt;
        const LocalListener& listener = found->second;
        // The same rule as for a message through the socket.
        if (listener.allowedUid->load() != ::getuid()) {
            ++*listener.dropped;
            QEL_LOG_WARN("Dropped a message to %s: sender is another user", listener.windowClass.c_str());
            return false;
        }
        // Only the handle leaves the block, because `listener` refers into the map and its entry
        // may be erased once the lock is released.
        target = listener.target;
    }
    // Outside the lock: the window's handler may start or stop listeners.
    return HandToWindow(target, code, payload);
}

} // namespace QEL::VY7::Common::internal
