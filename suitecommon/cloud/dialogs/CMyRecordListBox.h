#pragma once
// The transfer dialog's record of finished transfers: the bookkeeping rows of
// the system database (role 1: uploads of states 1 and 2; other roles:
// downloads of states 2 and 3), newest first, under a caption line of file
// name, size and time, in the current language.

#include "cloudlink/CloudLink.h"
#include "studystore/entity/_CloudUpAndDownRecord.h"
#include "suitecommon/suitecommon_export.h"

#include <QTreeWidget>

#include <filesystem>
#include <vector>

namespace QEL::Cloud {

class SUITECOMMON_EXPORT CMyRecordListBox : public QTreeWidget {
    Q_OBJECT
public:
    CMyRecordListBox(const _CloudUser* user, std::filesystem::path sysDB, QWidget* parent = nullptr);

    // Reads the rows again (also a language change's refresh).
    void OnRebuildListBox();
    void UpdateUI() { OnRebuildListBox(); }
    const std::vector<QEL::VY7::DAL::_CloudUpAndDownRecord>& GetRecords() const { return m_records; }

private:
    const _CloudUser* m_user;
    std::filesystem::path m_sysDB;
    std::vector<QEL::VY7::DAL::_CloudUpAndDownRecord> m_records;
};

} // namespace QEL::Cloud
