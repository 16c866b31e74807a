#pragma once
// The archive transfers of one cloud handle, by case id: at most one per
// case, stopped by case or all together. Teardown runs exactly once and
// never under the handle's lock nor on a thread of the transfer itself: the
// last release of a transfer (which may come from its own connection thread)
// only moves it aside; the registry's reaper thread, or else its next call,
// tears it down.
// The connection side (file-service client on the TCP transport) plugs in
// through `CITransferStarter`.

#include "cloudlink/internal/CCloudHandle.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QEL::Cloud {

struct CTransferRequest {
    enum Kind { Upload = 1, Download = 2 };
    Kind kind = Upload;
    std::uint64_t doctorId = 0;
    std::uint64_t caseId = 0;
    std::string serial; // at most 19 characters
    std::string guid;   // at most 36 bytes, each character cut to its low byte
    std::string path;   // at most 259 characters
    std::uint32_t size = 0;
    QEL::Win32::HWND owner = nullptr;
    std::string host;
    unsigned short port = 0;

    // The request of the exported calls: texts cut as the file service takes them.
    static CTransferRequest Make(Kind kind, std::uint64_t doctorId, std::uint64_t caseId,
                                 const wchar_t* serial, const wchar_t* guid, std::uint32_t size,
                                 const wchar_t* path, QEL::Win32::HWND owner);
};

// One running transfer.
class CITransfer {
public:
    virtual ~CITransfer() = default;
    // Ends the connection and waits for its threads. Never called on them.
    virtual void Stop() = 0;
};

class CITransferStarter {
public:
    virtual ~CITransferStarter() = default;
    // Starts a transfer in the background, or returns null. `released` is
    // called (from any thread, at most once) when the transfer's last
    // reference goes: after a failed connect, or once the owner has handled
    // its result.
    virtual std::unique_ptr<CITransfer> Start(const CTransferRequest& request,
                                              std::function<void()> released) = 0;
};

class CTransferRegistry : public CITransferTasks {
public:
    // With `reapInBackground`, a thread of the registry tears released
    // transfers down as soon as they are released (their connections end at
    // once); without it, the next call on the registry does.
    explicit CTransferRegistry(std::shared_ptr<CITransferStarter> starter, bool reapInBackground = false);
    ~CTransferRegistry() override;

    // 1 when a transfer started, 0 when the case already has one, -1 when it
    // could not start.
    int Add(const CTransferRequest& request);
    void Stop(std::uint64_t caseId) override;
    void StopAll() override;
    void Collect() override { Reap(); }
    // Transfers in the map (released ones are no longer counted).
    std::size_t Count() const;

private:
    struct CEntry {
        std::uint64_t generation = 0;
        std::unique_ptr<CITransfer> transfer;
    };
    // Shared with the release callbacks, so that a late release finds it
    // even after the registry is gone.
    struct CState {
        std::mutex lock; // guards everything below
        std::map<std::uint64_t, CEntry> tasks;
        std::vector<std::unique_ptr<CITransfer>> released;
        std::uint64_t nextGeneration = 1;
        std::condition_variable releasedChanged;
        bool closing = false;
    };
    static void Released(const std::weak_ptr<CState>& state, std::uint64_t caseId, std::uint64_t generation);
    // Tears down what released transfers left behind (outside the lock).
    void Reap();

    void RunReaper();

    std::shared_ptr<CState> m_state;
    std::shared_ptr<CITransferStarter> m_starter;
    std::thread m_reaper;
};

} // namespace QEL::Cloud
