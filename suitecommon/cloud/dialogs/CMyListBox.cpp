/*
 * Keeps the transfer rows in one vector whose order is also their order on screen, so an index
 * alone gives a row's place. Events come in keyed by case id or GUID, a search over the rows'
 * records turns the key into an index, and the row at that index does the rest. An upload leaves
 * the list on result 200; a download first gets OnDownloadDone and leaves when the decompress
 * event for its GUID arrives. The selection is a plain index, so a removal has to correct it along
 * with the rows' own indices.
 */
#include "suitecommon/cloud/dialogs/CMyListBox.h"

#include "suitecommon/cloud/dialogs/CloudDialogRules.h"
#include "suitecommon/dialogs/internal/CommonText.h"

#include <QLabel>
#include <QTimer>

#include <cstring>

namespace QEL::Cloud {

using namespace Dialogs;
using QEL::VY7::Common::QTr;

namespace {

constexpr int kRowWidth = 840;

// Stops at the size of the field, so a GUID that fills the array without a terminating zero is
// still read within its bounds.
std::string GuidOf(const _CloudPatientFile& file) {
    return std::string(file.guid, strnlen(file.guid, sizeof file.guid));
}

} // namespace

CMyListBox::CMyListBox(const _CloudUser* user, CITransferHost* host, QWidget* parent)
    : QScrollArea(parent), m_user(user), m_host(host), m_rowArea(new QWidget) {
    setWidget(m_rowArea);
    // The scroll area leaves the inner widget at the size set here, so each change in the number
    // of rows has to resize m_rowArea itself.
    setWidgetResizable(false);
    m_rowArea->resize(kRowWidth, 0);
}

// The popup is created without a parent, so Qt does not destroy it with the list. If it has
// already closed, the QPointer is null and the delete does nothing.
CMyListBox::~CMyListBox() {
    delete m_popup.data();
}

int CMyListBox::AddItem(const QString& name, const QString& info, const _CloudPatientFile& record,
                        int optType) {
    if (FindByGuid(GuidOf(record)) >= 0)
        return -1;
    auto* row = new CChildFileDlg(m_user, m_host, optType, m_rowArea);
    // Read before push_back, so the count is the new row's index: with two rows present the new
    // one gets index 2 and y = 100.
    const int index = RowCount();
    row->SetIndex(index);
    row->SetItemString(name);
    row->SetItemInfo(info);
    row->move(0, index * kRowPitch);
    row->SetItemData(record);
    // A child added to a parent that is already visible stays hidden until it is shown.
    row->show();
    connect(row, &CChildFileDlg::Clicked, this, &CMyListBox::OnRowClicked);
    m_rows.push_back(row);
    m_rowArea->resize(kRowWidth, RowCount() * kRowPitch);
    return index;
}

// The records are collected in row order, so the position the search returns is also the index
// into m_rows.
int CMyListBox::FindByCaseId(std::uint64_t caseId) const {
    std::vector<_CloudPatientFile> records;
    for (const auto* row : m_rows)
        records.push_back(row->GetItemData());
    return FindRowByCaseId(records, caseId);
}

int CMyListBox::FindByGuid(const std::string& guid) const {
    std::vector<_CloudPatientFile> records;
    for (const auto* row : m_rows)
        records.push_back(row->GetItemData());
    return FindRowByGuid(records, guid);
}

// Found by GUID and not by case id, because this call is what gives the row its case id; the
// events keyed by that id can find the row only afterwards.
void CMyListBox::SetCaseId(std::uint64_t caseId, const std::string& guid) {
    if (const int i = FindByGuid(guid); i >= 0)
        Row(i)->SetCaseId(caseId);
}

void CMyListBox::SetUploadFileProgress(std::uint64_t caseId, std::int64_t total, std::int64_t sent) {
    if (const int i = FindByCaseId(caseId); i >= 0)
        Row(i)->SetPos(total, sent);
}

void CMyListBox::OnUploadFileResult(std::uint64_t caseId, int result) {
    const int i = FindByCaseId(caseId);
    if (i < 0)
        return;
    if (result == 200) {
        // The popup text needs the row's name, so it is built before RemoveItem deletes the row.
        ShowPopupMSG(QTr("cloud_platform_operation_popup_msg") + Row(i)->GetItemString() +
                     QTr("cloud_platform_operation_popup_msg_upload_done"));
        RemoveItem(i);
    } else {
        Row(i)->OnFailed(TransferFailure::Failed);
    }
}

void CMyListBox::OnDownLoadFileResult(std::uint64_t caseId, int result) {
    if (const int i = FindByCaseId(caseId); i >= 0) {
        if (result == 200)
            Row(i)->OnDownloadDone();
        else
            Row(i)->OnFailed(TransferFailure::Failed);
    }
}

void CMyListBox::OnDownloadFileDecompressDone(const std::string& guid) {
    if (const int i = FindByGuid(guid); i >= 0) {
        ShowPopupMSG(QTr("cloud_platform_operation_popup_msg") + Row(i)->GetItemString() +
                     QTr("cloud_platform_operation_popup_msg_download_done"));
        RemoveItem(i);
    }
}

void CMyListBox::OnTransferError(std::uint64_t caseId, TransferFailure failure) {
    if (const int i = FindByCaseId(caseId); i >= 0)
        Row(i)->OnFailed(failure);
}

void CMyListBox::OnCaseRefused(const std::string& guid) {
    if (const int i = FindByGuid(guid); i >= 0)
        Row(i)->OnFailed(TransferFailure::ServerRefused);
}

void CMyListBox::RemoveItem(int index) {
    if (index < 0 || index >= RowCount())
        return;
    delete m_rows[static_cast<std::size_t>(index)];
    m_rows.erase(m_rows.begin() + index);
    // The selection follows its row: with row 3 selected, removing row 1 makes it 2, while
    // removing row 3 itself leaves nothing selected.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    // The rows behind the gap move up by one; after row 1 goes, the former row 2 has index 1 and y
    // = 50. The index must be renewed too, since Clicked reports it.
    for (int k = index; k < RowCount(); ++k) {
        Row(k)->SetIndex(k);
        Row(k)->move(0, k * kRowPitch);
    }
    m_rowArea->resize(kRowWidth, RowCount() * kRowPitch);
}

void CMyListBox::OnRowClicked(int index) {
    if (index == m_selected)
        return;
    if (m_selected >= 0 && m_selected < RowCount())
        Row(m_selected)->SetItemCheck(false);
    m_selected = index;
}

void CMyListBox::ShowPopupMSG(const QString& text) {
    // The old popup goes together with its timer, so a timeout left over from it cannot close the
    // new one early.
    delete m_popup.data();
    auto* popup = new QLabel(text, nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Closing deletes the label, which also sets m_popup back to null.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setMargin(16);
    popup->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #8090a0; }"));
    auto* timer = new QTimer(popup);
    timer->setObjectName(QStringLiteral("popup-close"));
    timer->setSingleShot(true);
    timer->setInterval(kPopupMs);
    connect(timer, &QTimer::timeout, popup, &QWidget::close);
    timer->start();
    popup->show();
    m_popup = popup;
}

} // namespace QEL::Cloud
