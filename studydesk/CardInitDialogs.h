#pragma once
// Card initialisation: the list of removable disks and the patient form of a
// card. A row keeps its disk's mount root as data; the write test runs there.
// The form's confirmation writes nothing (nothing is written to the card in
// this form of the system), so its OK and Clear do nothing.

#include "studydesk/RemovableDisks.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QTableWidget;
class QDialogButtonBox;

namespace QEL::VY7::StudyDesk {

class CSelectRemovableDiskDlg : public QDialog {
    Q_OBJECT
public:
    CSelectRemovableDiskDlg(std::vector<RemovableDisk> disks, QWidget* parent = nullptr);

    // A double click on a row: the write test on the row's root, then the
    // form, or the error box. Returns the error number (0: writable).
    int OnRowActivated(int row);
    // Where the form is opened (tests and the shot tool replace it).
    void SetFormOpener(std::function<void(const std::filesystem::path& root)> opener) {
        m_formOpener = std::move(opener);
    }
    QTableWidget* GetList() const { return m_list; }
    // The mount root a row carries.
    std::filesystem::path RootOf(int row) const;

private:
    std::vector<RemovableDisk> m_disks;
    QTableWidget* m_list = nullptr;
    std::function<void(const std::filesystem::path&)> m_formOpener;
};

class CPatientSDIniDlg : public QDialog {
    Q_OBJECT
public:
    // The drive is shown in the caption only; nothing is kept of it.
    CPatientSDIniDlg(const std::string& drive, QWidget* parent = nullptr);
};

} // namespace QEL::VY7::StudyDesk
