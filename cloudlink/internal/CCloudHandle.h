#pragma once
// What a cloud handle holds: the logged-in user and token, the HTTP session,
// the arrays the list calls hand out, the addresses the caller configured,
// and the archive transfers.

#include "cloudlink/CloudLink.h"
#include "cloudlink/internal/CHttpSession.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QEL::Cloud {

// The background archive transfers of a handle, by case id. The task map
// has its own lock; a task is taken out of it under the lock and torn down
// after the lock is released, never on a thread of the task's connection.
class CITransferTasks {
public:
    virtual ~CITransferTasks() = default;
    // Stops and removes the case's transfer, if one runs.
    virtual void Stop(std::uint64_t caseId) = 0;
    virtual void StopAll() = 0;
    // Tears down transfers whose last reference went since the last call.
    virtual void Collect() = 0;
};

class CTransferRegistry;

struct CCloudHandle {
    _CloudUser user{};
    CHttpSession http;
    std::string token; // UTF-8, exactly as the login reply gave it
    std::vector<_CloudPatientFile> cases;
    std::vector<_CloudOrganization> organizations;

    std::string baseUrl; // without a trailing '/'
    std::string cloudHost;
    long cloudPort = 443;
    std::string storageHost;
    std::string fileServerHost;
    unsigned short fileServerPort = 8090;

    std::unique_ptr<CTransferRegistry> transfers;

    ~CCloudHandle();
};

} // namespace QEL::Cloud
