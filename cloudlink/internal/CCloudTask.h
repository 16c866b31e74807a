#pragma once
// One archive transfer of a cloud handle: the file-service task together with
// the TCP manager of its connection (client mode, protocol 5). The manager
// holds the task's one reference and hands it to the file-service client it
// creates once connected; progress and results go from the connection's
// worker thread straight to the owner window.
//
// The release that drops the last reference (the manager's connect thread
// after three failed attempts, or the owner once it handled the result) only
// tells the handle's transfer map, which tears the task down later on another
// thread. Stop ends the connection and waits for the manager's threads; the
// task is deleted only after that, so no thread of the transport touches it
// afterwards.

#include "cloudlink/internal/CTransferRegistry.h"
#include "comm/devproto/service/CServiceTask.h"
#include "comm/tcplink/CTcpManager.h"

#include <atomic>
#include <functional>
#include <memory>

namespace QEL::Comm::Tcp {
class CTcpCommParameter;
}

namespace QEL::Cloud {

class CCloudTask final : public QEL::Comm::Service::CServiceTask, public CITransfer {
public:
    // `released` runs once, when the last reference goes.
    explicit CCloudTask(std::function<void()> released);
    ~CCloudTask() override;
    CCloudTask(const CCloudTask&) = delete;
    CCloudTask& operator=(const CCloudTask&) = delete;

    // Hands the task's reference to the manager and starts connecting in the
    // background; false (the reference stays here) when the manager cannot run.
    bool Start(QEL::Comm::Tcp::CTcpCommParameter& parameter);
    void Stop() override;

protected:
    void Deallocate() override;

private:
    QEL::Comm::Tcp::CTcpManager m_manager;
    std::function<void()> m_released;
    std::atomic<bool> m_deallocated{false};
};

// Starts transfers on the TCP transport. The request carries the file server's
// address already resolved (dotted IPv4). A download is written to the local
// path with kPartialSuffix appended and moved to the path only once complete
// and verified, so a partial archive never stands where the caller expects the
// finished one; the partial file is where the next download resumes.
class CCloudTransferStarter final : public CITransferStarter {
public:
    static constexpr const char* kPartialSuffix = ".part";
    static constexpr int kTimeoutMs = 20000;

    std::unique_ptr<CITransfer> Start(const CTransferRequest& request,
                                      std::function<void()> released) override;
};

} // namespace QEL::Cloud
