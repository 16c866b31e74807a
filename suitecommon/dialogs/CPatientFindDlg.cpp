/*
 * Lists the stored patients in a grid and hands back the one the user picks. The constructor
 * builds the columns, loads the patients into m_patients and adds one row for each, then restores
 * the window's last place. OK and a double-click both end in Choose, which goes from the row to
 * its stored index and copies that patient before accepting. The indexes hold only while
 * m_patients keeps its order, so a reload would have to rebuild the rows too.
 */
#include "suitecommon/dialogs/CPatientFindDlg.h"

#include "platform/ui/CMessageBox.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CAppConfig.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/controls/SuiteCommonResources.h"
#include "suitecommon/dialogs/CPatientFindGridCtrl.h"
#include "suitecommon/dialogs/CPatientFindTable.h"
#include "suitecommon/dialogs/internal/CommonText.h"

#include <QPushButton>
#include <QResizeEvent>

namespace QEL::VY7::Common {

namespace {

const QSize kInitialSize(760, 540);
const QSize kButtonSize(88, 26);
constexpr unsigned kGridID = 7000;

} // namespace

// Works on plain sizes without touching a widget. With a client area of 760 x 540 and buttons of
// 88 x 26, y is 540 - 26 - 8 = 506, OK starts at (760 - 264) / 2 = 248 and Cancel at (760 + 44) /
// 2 = 402. The grid gets the full width and 540 - 26 - 16 = 498 in height, which leaves 8 pixels
// above and below the buttons.
CPatientFindDlg::Layout CPatientFindDlg::ComputeLayout(const QSize& client, const QSize& button) {
    const int w = button.width();
    const int h = button.height();
    const int y = client.height() - h - 8;
    Layout layout;
    layout.ok = QRect((client.width() - 3 * w) >> 1, y, w, h);
    layout.cancel = QRect((client.width() + w / 2) / 2, y, w, h);
    layout.grid = QRect(0, 0, client.width(), client.height() - h - 16);
    return layout;
}

CPatientFindDlg::CPatientFindDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("patientFindDialog"));
    setWindowIcon(QIcon(QStringLiteral(":/SuiteCommon/ICON/%1").arg(kIdiPatientFind)));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(kInitialSize);

    m_grid = new CPatientFindGridCtrl(this);
    m_grid->setObjectName(QStringLiteral("grid%1").arg(kGridID));
    for (const CPatientFindTable::Column& column : CPatientFindTable::GetColumns())
        m_grid->AddColumn({column.headerKey, column.width, Qt::AlignCenter, UI::GridSortOrder::Text,
                           UI::GridEditKind::ReadOnly});
    m_okButton = new QPushButton(this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setFixedSize(kButtonSize);
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setFixedSize(kButtonSize);
    connect(m_okButton, &QPushButton::clicked, this, &CPatientFindDlg::OnBnClickedOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &UI::CGrid::itemDoubleClicked, this, &CPatientFindDlg::OnGridItemDoubleClicked);

    // Comes after the columns are added, since it fills the cells of each row column by column.
    LoadPatients();
    m_grid->EnableFilterRow(true);
    m_grid->SetFilterPrompt("<all>");

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // Without a stored place, or with one of no size, the window keeps the initial size set above.
    if (CAppConfig().LoadPatientFindDlgPos(left, top, width, height) && width > 0 && height > 0)
        setGeometry(left, top, width, height);
    // Qt holds back the resize event of a hidden window until it is shown, so the controls are
    // placed here once by hand.
    LayoutControls();
    UpdateUI();
}

CPatientFindDlg::~CPatientFindDlg() = default;

void CPatientFindDlg::LoadPatients() {
    // Without application paths there is no database to open, and the dialog comes up with an
    // empty grid.
    if (const CAppPath* paths = GetCommonAppPath()) {
        DAL::CPatientDao dao(paths->GetSysDBPath());
        if (!dao.GetAllPatient(m_patients))
            m_patients.clear(); // a failed load shows an empty list
    }
    const auto text = [](std::string_view key) { return Tr(key); };
    for (std::size_t index = 0; index < m_patients.size(); ++index) {
        // The index travels with the row as its data; Choose reads it back with GetRowData.
        const int row = m_grid->AddRow(index);
        const std::vector<std::string> cells = CPatientFindTable::GetCells(m_patients[index], text);
        for (int column = 0; column < static_cast<int>(cells.size()); ++column)
            m_grid->SetCellText(row, column, cells[static_cast<std::size_t>(column)]);
    }
}

void CPatientFindDlg::UpdateUI() {
    setWindowTitle(QString::fromStdString(Tr("common_patient_find_title")));
    m_okButton->setText(QString::fromStdString(Tr("vy7_ok")));
    m_cancelButton->setText(QString::fromStdString(Tr("vy7_cancel")));
}

// Does nothing for a row outside the grid or an index outside the list, and the dialog then stays
// open.
void CPatientFindDlg::Choose(int row) {
    if (row < 0 || row >= m_grid->GetRowCount())
        return;
    const std::size_t index = m_grid->GetRowData(row);
    if (index >= m_patients.size())
        return;
    // The copy must come before accept, which closes the dialog and tells its listeners that the
    // choice is ready.
    m_selPatient = m_patients[index];
    accept();
}

void CPatientFindDlg::OnBnClickedOk() {
    const int row = m_grid->GetCurrentRow();
    // A negative row means that nothing is selected; the user is told so and can go on choosing.
    if (row < 0) {
        UI::CMessageBox::ShowText(this, Tr("common_patient_find_select"), std::string(),
                                  UI::MessageButtons::Ok, UI::MessageIcon::Warning);
        return;
    }
    Choose(row);
}

void CPatientFindDlg::OnGridItemDoubleClicked(int row, int) {
    Choose(row);
}

void CPatientFindDlg::done(int result) {
    // Every way out remembers where the window was.
    const QRect rect = geometry();
    // geometry() leaves out the window frame, and the constructor restores with setGeometry, which
    // does the same, so the window does not creep with each opening. QDialog's accept and reject
    // both pass through done.
    CAppConfig().SavePatientFindDlgPos(rect.left(), rect.top(), rect.width(), rect.height());
    QDialog::done(result);
}

void CPatientFindDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

void CPatientFindDlg::LayoutControls() {
    // A resize can come before the constructor has made the grid.
    if (!m_grid)
        return;
    const Layout layout = ComputeLayout(size(), kButtonSize);
    m_okButton->setGeometry(layout.ok);
    m_cancelButton->setGeometry(layout.cancel);
    m_grid->setGeometry(layout.grid);
}

} // namespace QEL::VY7::Common
