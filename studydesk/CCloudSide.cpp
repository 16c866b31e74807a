/*
 * Carries a cloud session from login to logout and keeps the ribbon in step through the host. An
 * accepted OnLogin copies the user, records the login and asks for the case list; the first list
 * that arrives marks the session as logged in, which the command and request handlers need before
 * they do anything. A bad answer at either stage ends in Logout. The dialogs are made on demand
 * and get the address of m_user and a plain pointer to the orchestrator.
 */
#include "studydesk/CCloudSide.h"

#include <algorithm>
#include <cstring>

namespace QEL::VY7::StudyDesk {

// The zeros go in while the string still has its length; after clear() the fill would have an
// empty range to work on.
void CCloudSide::Wipe(std::string& secret) {
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
    secret.shrink_to_fit();
}

CCloudSide::CCloudSide(CICloudDeskHost& host) : m_host(host) {}

// The dialogs were given the orchestrator's plain pointer, so they go before it.
CCloudSide::~CCloudSide() {
    m_transfer.reset();
    m_dataList.reset();
    m_orchestrator.reset();
    Wipe(m_login.password);
}

void CCloudSide::SetLoginRecord(const DAL::_ColodLoginUser& login) {
    // Wiped before the assignment, which might otherwise release or partly keep the old password's
    // characters.
    Wipe(m_login.password);
    m_login = login;
}

void CCloudSide::OnLogin(int code, const _CloudUser* user) {
    if (code != 200 || user == nullptr) {
        Logout();
        m_host.ShowFailureBox("studydesk_data_cloud_platform_login_failed_msg");
        return;
    }
    std::memcpy(&m_user, user, sizeof m_user);
    m_role = static_cast<int>(m_user.type);
    // The password goes once to the bookkeeping class, then nowhere.
    m_host.RecordLogin(m_login);
    Wipe(m_login.password);
    // Logout keeps the orchestrator, so a second login reuses it. The address it was given still
    // fits, because m_user is refilled in place.
    if (!m_orchestrator) {
        m_orchestrator = m_host.CreateOrchestrator(&m_user);
    }
    m_host.RequestCaseList();
}

void CCloudSide::OnGetPatientFileList(int code, const _CloudPatientFile* list, unsigned int count) {
    if (code != 200) {
        m_host.ShowFailureBox("studydesk_data_cloud_platform_get_data_list_failed_msg");
        Logout();
        return;
    }
    if (m_orchestrator) {
        m_orchestrator->SetFilesVector(list, static_cast<int>(count));
    }
    // Raised here and not in OnLogin, so the cloud commands stay off until a list has arrived.
    // Later lists skip the ribbon refresh.
    if (!m_loggedIn) {
        m_loggedIn = true;
        m_host.RefreshLoginElement(m_loggedIn, m_role);
    }
    if (CIDataListDialog* dataList = EnsureDataList(); dataList != nullptr && m_orchestrator) {
        dataList->ReBuildList(m_orchestrator->GetFilesVector());
    }
}

void CCloudSide::Logout() {
    m_host.CloudLogout();
    if (m_orchestrator) {
        m_orchestrator->EndAllJobs();
    }
    m_loggedIn = false;
    m_role = kVisitor;
    m_host.RefreshLoginElement(m_loggedIn, m_role);
    m_transfer.reset();
    m_dataList.reset();
    m_user = _CloudUser{};
    Wipe(m_login.password);
    Badge(0, 0);
}

// A count below 1000 is set whatever the mode. LowerBadge passes 1000 with mode 2 to get past that
// test, so a badge of 5 becomes 4 and shows "4". Zero or less gives an empty text.
void CCloudSide::Badge(unsigned int n, int mode) {
    n &= 0xFFFFu;
    m_badgeText.clear();
    if (n < 1000) {
        m_badge = static_cast<int>(n);
    } else if (mode == 0) {
        m_badgeText = "999+";
    } else if (mode == 1) {
        ++m_badge;
    } else {
        --m_badge;
    }
    if (m_badge > 0 && m_badgeText.empty()) {
        m_badgeText = std::to_string(m_badge);
    }
    m_host.SetBadgeText(m_badgeText);
}

CITransferDialog* CCloudSide::EnsureTransferDialog() {
    if (!m_transfer) {
        m_transfer = m_host.CreateTransferDialog(&m_user, m_orchestrator.get());
    }
    return m_transfer.get();
}

CIDataListDialog* CCloudSide::EnsureDataList() {
    if (!m_dataList) {
        m_dataList = m_host.CreateDataListDialog(&m_user, m_orchestrator.get());
    }
    return m_dataList.get();
}

void CCloudSide::ShowDataList() {
    if (!m_loggedIn) {
        return;
    }
    if (CIDataListDialog* dataList = EnsureDataList()) {
        if (m_orchestrator) {
            dataList->ReBuildList(m_orchestrator->GetFilesVector());
        }
        dataList->Show();
    }
}

void CCloudSide::ShowTransferDialog() {
    if (!m_loggedIn) {
        return;
    }
    if (CITransferDialog* transfer = EnsureTransferDialog()) {
        transfer->Show();
    }
}

void CCloudSide::OnUploadRequest(const _CloudPatientFile& file) {
    if (!m_loggedIn) {
        return;
    }
    if (CITransferDialog* transfer = EnsureTransferDialog()) {
        transfer->AddOneUploadItem(file, 1);
        transfer->Show();
    }
}

void CCloudSide::OnDownloadRequest(const _CloudPatientFile& file) {
    if (!m_loggedIn) {
        return;
    }
    if (CITransferDialog* transfer = EnsureTransferDialog()) {
        transfer->AddOneDownloadItem(file, 1);
        transfer->Show();
    }
}

} // namespace QEL::VY7::StudyDesk
