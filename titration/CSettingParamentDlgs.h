#pragma once
// The further-settings dialog: one label and one drop-down list per visible
// parameter of the further settings, built from the model when it opens
// (before Qt shows its children, so exec() shows them). A choice goes into
// the model at once; OK sends the changes, Cancel restores the model as it
// was at opening, or at the last Refresh.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "titration/CSettingsLayout.h"
#include "titration/titration_export.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace QEL::Titration {

class CQelVtlt;

class TITRATION_EXPORT CSettingParamentDlgs : public QDialog, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    static constexpr int kLabelBase = 10000;
    static constexpr int kListBase = 11000;

    explicit CSettingParamentDlgs(CQelVtlt* vtlt, QWidget* parent = nullptr);
    ~CSettingParamentDlgs() override;

    void SetQelVtlt(CQelVtlt* vtlt) { m_vtlt = vtlt; }
    CQelVtlt* GetQelVtlt() const { return m_vtlt; }
    // Builds the labels and lists from the model (opening does it).
    void Build();
    // The model changed while the dialog is open (another mode, a setup from
    // the ventilator): the labels and lists are made again from it and shown,
    // and Cancel no longer takes back what the model now holds.
    void Refresh();
    // Language refresh: caption and buttons.
    void UpdateUI() override;
    // The label and the list of parameter p, or null.
    QLabel* Label(int p) const;
    QComboBox* List(int p) const;
    int ListCount() const;
    // Rebuilds the ramp list up to the Max Ramp (as when it drops down).
    void RebuildRampList();
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override;
    // Opening builds the controls first: children made after Qt showed the
    // dialog's children would stay hidden.
    void setVisible(bool visible) override;

private:
    static void Fill(QComboBox* list, const ListSpec& spec);
    void MakeControls();

    CQelVtlt* m_vtlt;
    std::unique_ptr<CSettingsSession> m_session;
    std::vector<QWidget*> m_controls;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_built = false;
};

} // namespace QEL::Titration
