/*
 * Holds the process-wide link settings in one mutex-guarded object and reads the public key file
 * on request. Setters and getters lock for a short copy only, while file access runs outside the
 * lock. A default is worked out when a getter finds nothing set.
 */
#include "comm/devproto/vtlt/CVtltSettings.h"

#include "platform/log/CQelLog.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace QEL::Comm::Vtlt {

namespace {

// Checked before reading, so a wrong path to a huge file is not pulled into memory; 16384 bytes
// still pass.
constexpr std::uintmax_t kMaxKeyFileBytes = 16 * 1024;

// The mutex guards every other member; a null challenge means the default has not been made yet.
struct Settings {
    std::mutex mutex;
    std::string keyFile;
    bool keyFileSet = false;
    bool plainAfterKey = false;
    std::shared_ptr<const CIVtltChallenge> challenge;
};

Settings& Get() {
    // Built on first use, which C++ makes thread-safe, so static initialisers elsewhere may call
    // in early.
    static Settings settings;
    return settings;
}

} // namespace

std::string CVtltSettings::DefaultPublicKeyFile() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the link to the running program cannot be read, the current directory stands in for its
    // folder.
    const std::filesystem::path folder = error ? std::filesystem::current_path(error) : program.parent_path();
    return (folder / kDefaultKeyName).string();
}

void CVtltSettings::SetPublicKeyFile(const std::string& path) {
    Settings& s = Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.keyFile = path;
    // An empty path withdraws the override and brings the default file back.
    s.keyFileSet = !path.empty();
}

std::string CVtltSettings::GetPublicKeyFile() {
    {
        Settings& s = Get();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.keyFileSet)
            return s.keyFile;
    }
    return DefaultPublicKeyFile();
}

std::string CVtltSettings::LoadPublicKey() {
    const std::string path = GetPublicKeyFile();
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > kMaxKeyFileBytes) {
        QEL_LOG_ERROR("Ventilator: no usable public key file %s", path.c_str());
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string key = text.str();
    // A failed open shows in the stream state; otherwise only the opening PEM marker is looked
    // for, and the key itself is not decoded here.
    if (!in || key.find("-----BEGIN PUBLIC KEY-----") == std::string::npos) {
        QEL_LOG_ERROR("Ventilator: %s holds no PEM public key", path.c_str());
        return {};
    }
    return key;
}

void CVtltSettings::SetPlainAfterKeyAllowed(bool allowed) {
    Settings& s = Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.plainAfterKey = allowed;
}

bool CVtltSettings::IsPlainAfterKeyAllowed() {
    Settings& s = Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.plainAfterKey;
}

void CVtltSettings::SetChallenge(std::shared_ptr<const CIVtltChallenge> challenge) {
    Settings& s = Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.challenge = std::move(challenge);
}

std::shared_ptr<const CIVtltChallenge> CVtltSettings::GetChallenge() {
    Settings& s = Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Made under the lock, so two first callers share one object. A caller's copy keeps it alive
    // after SetChallenge or Reset.
    if (!s.challenge)
        s.challenge = std::make_shared<CVtltChallenge>();
    return s.challenge;
}

void CVtltSettings::Reset() {
    Settings& s = Get();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.keyFile.clear();
    s.keyFileSet = false;
    s.plainAfterKey = false;
    s.challenge.reset();
}

} // namespace QEL::Comm::Vtlt
