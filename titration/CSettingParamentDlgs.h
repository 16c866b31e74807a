#pragma once
// The further-settings dialog: one label and one drop-down list per visible
// parameter of the further settings, built from the model at opening. A
// choice goes into the model at once; OK sends the changes, Cancel restores
// the model as it was at opening.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "titration/CSettingsLayout.h"
#include "titration/titration_export.h"

#include <QDialog>

#include <memory>

class QComboBox;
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
    // Builds the labels and lists from the model (done when shown).
    void Build();
    // Language refresh: caption and buttons.
    void UpdateUI() override;
    // The list of parameter p, or null.
    QComboBox* List(int p) const;
    int ListCount() const;
    // Rebuilds the ramp list up to the Max Ramp (as when it drops down).
    void RebuildRampList();
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static void Fill(QComboBox* list, const ListSpec& spec);

    CQelVtlt* m_vtlt;
    std::unique_ptr<CSettingsSession> m_session;
    std::vector<QWidget*> m_controls;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_built = false;
};

} // namespace QEL::Titration
