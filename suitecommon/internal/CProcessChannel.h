#pragma once
// What sender and listener of the inter-program messages share: the private
// socket folder, the socket names and the frame.
//
// Frame: code (u32 LE), payload length (u32 LE), payload (UTF-8 language
// name without NUL). The listener answers one byte, 1 when the window acted
// on the message.

#include "platform/win32/Win32Types.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace QEL::VY7::Common::internal {

class CProcessChannel {
public:
    static constexpr std::uint32_t kCodeExit = 1;
    static constexpr std::uint32_t kCodeRaise = 3;
    static constexpr std::uint32_t kCodeChangeLanguage = 2;
    // A language name has at most 259 characters (UTF-8: up to 4 bytes each).
    static constexpr std::size_t kMaxLanguageChars = 259;
    static constexpr std::size_t kMaxPayloadBytes = kMaxLanguageChars * 4;
    static constexpr std::size_t kHeaderBytes = 8;

    // "<runtime folder>/kestrov-ipc", made with mode 0700 when missing; empty
    // when it cannot be made or is not a private folder of this user.
    static std::filesystem::path Folder();
    // Window class names may hold letters, digits and "_" only.
    static bool IsValidWindowClass(const std::string& windowClass);
    // The socket files of a window class in the folder, owned by this user.
    static std::vector<std::filesystem::path> FindSockets(const std::string& windowClass);
    static std::string SocketPrefix(const std::string& windowClass) { return windowClass + "."; }
    // "<class>.<pid>.<n>.sock": the listening process and its n-th listener.
    static std::string SocketName(const std::string& windowClass, pid_t pid, int n);
    // The process a socket's name gives; 0 when the name gives none.
    static pid_t OwnerOf(const std::filesystem::path& socketPath);

    static std::vector<unsigned char> EncodeHeader(std::uint32_t code, std::uint32_t payloadBytes);
    static void DecodeHeader(const unsigned char* header, std::uint32_t& code, std::uint32_t& payloadBytes);
    // Characters of a UTF-8 text; -1 when it is not UTF-8 or holds a NUL or
    // another control character.
    static long CountLanguageChars(const std::string& text);

    // Hands a checked message to the window as WM_COPYDATA (SendMessage):
    // dwData the code, lpData the language name with its NUL; true only when
    // the window answered nonzero (it acted), false too when it is gone.
    static bool HandToWindow(QEL::Win32::HWND target, std::uint32_t code, std::string payload);

    // A listener of this process. A message to its socket is handed to its
    // window directly: a program must never wait on its own socket, whose
    // answer may need the very thread that waits.
    struct LocalListener {
        QEL::Win32::HWND target = nullptr;
        std::string windowClass;
        const std::atomic<unsigned int>* allowedUid = nullptr; // the listener's own, while registered
        std::atomic<int>* dropped = nullptr;
    };
    static void RegisterLocal(const std::filesystem::path& socketPath, const LocalListener& listener);
    static void UnregisterLocal(const std::filesystem::path& socketPath);
    // Nothing when no listener of this process owns the socket; otherwise
    // whether its window took the message.
    static std::optional<bool> DeliverLocally(const std::filesystem::path& socketPath, std::uint32_t code,
                                              const std::string& payload);
    // Whether a listener of this process owns the socket.
    static bool IsLocal(const std::filesystem::path& socketPath);
};

} // namespace QEL::VY7::Common::internal
