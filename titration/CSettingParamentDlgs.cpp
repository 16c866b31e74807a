/*
 * Lays out a label and a drop-down list for each parameter index the model reports for group 20,
 * and hands each pick to a CSettingsSession. Build creates the session, and with it the snapshot
 * Cancel goes back to, before the lists exist, so no choice can come ahead of the snapshot. The
 * controls are found again by object name, a base number plus the parameter index. OK and Cancel
 * settle the session first and then let QDialog close.
 */
#include "titration/CSettingParamentDlgs.h"

#include "platform/langpack/CQelLangPack.h"
#include "titration/CQelVtlt.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace QEL::Titration {

namespace {

// Without a language pack the key itself becomes the text, so a caption is never left blank for
// want of one.
QString Text(const char* key) {
    auto* lang = GetTitrationLangPack();
    return QString::fromStdString(lang != nullptr ? (*lang)[key] : std::string(key));
}

QString Qs(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// The ramp list rebuilds itself each time it drops down, so it never offers
// more than the Max Ramp.
class CRampList : public QComboBox {
public:
    CRampList(QWidget* parent, std::function<void()> rebuild)
        : QComboBox(parent), m_rebuild(std::move(rebuild)) {}
    void showPopup() override {
        m_rebuild();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_rebuild;
};

} // namespace

CSettingParamentDlgs::CSettingParamentDlgs(CQelVtlt* vtlt, QWidget* parent) : QDialog(parent), m_vtlt(vtlt) {
    setFixedSize(554, 345); // 369 x 206 dialog units at the usual base units
    m_ok = new QPushButton(this);
    m_ok->setGeometry(148, 300, 88, 26);
    m_cancel = new QPushButton(this);
    m_cancel->setGeometry(318, 300, 88, 26);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateUI();
}

CSettingParamentDlgs::~CSettingParamentDlgs() = default;

void CSettingParamentDlgs::Fill(QComboBox* list, const ListSpec& spec) {
    // Clearing and refilling would otherwise emit change signals for the states in between.
    const QSignalBlocker block(list);
    list->clear();
    for (const auto& item : spec.items)
        list->addItem(Qs(item));
    // This has to come last: adding the first item to an empty combo box makes it current, and a
    // selection of -1 must undo that.
    list->setCurrentIndex(spec.selection);
}

void CSettingParamentDlgs::Build() {
    // Without a model nothing is marked as built, so a later call can still build once SetQelVtlt
    // has supplied one.
    if (m_built || m_vtlt == nullptr)
        return;
    m_built = true;
    m_session = std::make_unique<CSettingsSession>(*m_vtlt);
    MakeControls();
}

void CSettingParamentDlgs::Refresh() {
    if (!m_built)
        return;
    // Deleting a child also takes it off the dialog, so Label and List cannot find an old control
    // under the name its successor will carry.
    for (QWidget* control : m_controls)
        delete control;
    m_controls.clear();
    // Lets Build pass its guard. Build then replaces the session, and the new snapshot is what
    // Cancel goes back to from here on.
    m_built = false;
    Build();
}

void CSettingParamentDlgs::MakeControls() {
    std::vector<int> visible;
    m_vtlt->InitialVector(20, visible);
    QFont listFont = font();
    listFont.setPointSize(9);
    // Each parameter uses three cells: label, list and an empty gap. The first takes 1 and 2 and
    // skips 3, the second takes 4 and 5 and skips 6, the third starts the next row at 7.
    int cell = 0;
    for (int p : visible) {
        const CellRect labelCell = SettingsCell(++cell);
        auto* label = new QLabel(Qs(m_vtlt->GetParaName(static_cast<unsigned>(p))), this);
        label->setObjectName(QString::number(kLabelBase + p));
        label->setGeometry(labelCell.left, labelCell.top, labelCell.right - labelCell.left,
                           labelCell.bottom - labelCell.top);
        const CellRect listCell = SettingsCell(++cell);
        QComboBox* list = p == 22 ? new CRampList(this, [this] { RebuildRampList(); }) : new QComboBox(this);
        list->setObjectName(QString::number(kListBase + p));
        list->setFont(listFont);
        // The list is drawn 24 pixels high over a cell of 20, two pixels beyond it at the top and
        // at the bottom.
        list->setGeometry(listCell.left, listCell.top - 2, listCell.right - listCell.left,
                          listCell.bottom - listCell.top + 4);
        Fill(list, SettingsList(*m_vtlt, p));
        // The activated signal comes from a user's pick, not from setCurrentIndex, so Fill cannot
        // lead back into Choose.
        connect(list, &QComboBox::activated, this, [this, p, list](int) {
            // A refused choice: the list shows what the model holds again.
            if (!m_session->Choose(p, list->currentText().toStdWString()))
                Fill(list, SettingsList(*m_vtlt, p));
        });
        ++cell;
        m_controls.push_back(label);
        m_controls.push_back(list);
    }
    // Qt shows a child made while its parent is already shown only when told.
    if (isVisible())
        for (QWidget* control : m_controls)
            control->show();
}

QLabel* CSettingParamentDlgs::Label(int p) const {
    // Parameter 22 has the label "10022" and the list "11022".
    return findChild<QLabel*>(QString::number(kLabelBase + p), Qt::FindDirectChildrenOnly);
}

QComboBox* CSettingParamentDlgs::List(int p) const {
    return findChild<QComboBox*>(QString::number(kListBase + p), Qt::FindDirectChildrenOnly);
}

int CSettingParamentDlgs::ListCount() const {
    return static_cast<int>(findChildren<QComboBox*>(Qt::FindDirectChildrenOnly).size());
}

void CSettingParamentDlgs::RebuildRampList() {
    QComboBox* list = List(22);
    if (list == nullptr || m_vtlt == nullptr)
        return;
    // Text that is no number reads as 0, which leaves the list with the single item "0".
    const int maxRamp = static_cast<int>(std::wcstol(m_vtlt->GetParaValue(4), nullptr, 10));
    const int ramp = static_cast<int>(std::wcstol(m_vtlt->GetParaValue(22), nullptr, 10));
    Fill(list, RampList(maxRamp, ramp));
}

void CSettingParamentDlgs::UpdateUI() {
    setWindowTitle(Text("TITRATE_DIALOG_MORE_TITLE"));
    m_ok->setText(Text("TITRATE_DIALOG_BTN_OK"));
    m_cancel->setText(Text("TITRATE_DIALOG_BTN_CANCEL"));
}

void CSettingParamentDlgs::setVisible(bool visible) {
    if (visible)
        Build();
    QDialog::setVisible(visible);
}

void CSettingParamentDlgs::accept() {
    // There is no session if the dialog never opened with a model. Ok runs before QDialog::accept
    // so that slots on the accepted signal find the changes already handled.
    if (m_session)
        m_session->Ok();
    QDialog::accept();
}

void CSettingParamentDlgs::reject() {
    // Escape and closing the window also end up here, so they restore the model just as the button
    // does.
    if (m_session)
        m_session->Cancel();
    QDialog::reject();
}

} // namespace QEL::Titration
