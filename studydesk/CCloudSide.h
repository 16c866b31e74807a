#pragma once
// The data manager's cloud state and steps: login, case list, logout, the
// pending-count badge, the cloud commands and the cloud messages. It owns
// the orchestrator and the two dialogs; the frame owns it and the client.
//
// Logging out means logged out: the client is asked to log out, the
// orchestrator's jobs end, the user copy and the stored password are dropped.

#include "studydesk/CloudSideInterfaces.h"

#include <cstdint>
#include <memory>
#include <string>

namespace QEL::VY7::StudyDesk {

class CCloudSide {
public:
    static constexpr int kVisitor = 3;
    static constexpr int kCommandDataList = 28677;

    explicit CCloudSide(CICloudDeskHost& host);
    ~CCloudSide();
    CCloudSide(const CCloudSide&) = delete;
    CCloudSide& operator=(const CCloudSide&) = delete;

    // The login dialog closed with OK: its texts, copied (the caller wipes its
    // password).
    void SetLoginRecord(const DAL::_ColodLoginUser& login);
    // Overwrites and empties a secret text.
    static void Wipe(std::string& secret);

    void OnLogin(int code, const _CloudUser* user);
    void OnGetPatientFileList(int code, const _CloudPatientFile* list, unsigned int count);
    void Logout();

    // Badge step with (n, mode): mode 0 sets, 1 raises, others lower.
    void Badge(unsigned int n, int mode);
    void LowerBadge() { Badge(1000, 2); }

    // Commands.
    void ShowDataList();
    void ShowTransferDialog();
    // Messages from the cloud parts.
    void OnUploadRequest(const _CloudPatientFile& file);
    void OnDownloadRequest(const _CloudPatientFile& file);

    bool IsLoggedIn() const { return m_loggedIn; }
    int GetRole() const { return m_role; }
    int GetBadgeValue() const { return m_badge; }
    const std::string& GetBadgeText() const { return m_badgeText; }
    const _CloudUser& GetUser() const { return m_user; }
    const DAL::_ColodLoginUser& GetLoginRecord() const { return m_login; }

    CICloudOrchestrator* Orchestrator() const { return m_orchestrator.get(); }
    CITransferDialog* TransferDialog() const { return m_transfer.get(); }
    CIDataListDialog* DataList() const { return m_dataList.get(); }
    CICloudDeskHost& Host() const { return m_host; }

    // Makes the dialogs on demand (null while they cannot be made).
    CITransferDialog* EnsureTransferDialog();
    CIDataListDialog* EnsureDataList();

private:
    CICloudDeskHost& m_host;
    _CloudUser m_user{};
    DAL::_ColodLoginUser m_login;
    bool m_loggedIn = false;
    int m_role = kVisitor;
    int m_badge = 0;
    std::string m_badgeText;
    std::unique_ptr<CICloudOrchestrator> m_orchestrator;
    std::unique_ptr<CITransferDialog> m_transfer;
    std::unique_ptr<CIDataListDialog> m_dataList;
};

} // namespace QEL::VY7::StudyDesk
