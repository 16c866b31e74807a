#pragma once
// The catalogue display pages of the rule sheets and the technician-marker
// display dialog: a header row, then per catalogue entry its name, a label
// edit and a colour button (and for stages the shortcut key). The editing
// rules and the store are CDisplayPageModel's; a store that fails shows an
// error and leaves the page or dialog open.
//
// The rule sheets add a page with CreateDisplayPage(eventType, context,
// links): 2 the sleep stages, 10 the characteristic waves, 1, 3 to 8 and 11
// the event sub-types of that main type; null for any other type. The page's
// own button ("IDAPPLYNOW") and the sheet's OK or Apply both store it.
// The main frame runs CDisplayTechnicianMarkerDlg modally. GUI thread only.

#include "analysis/panes/CDisplayPageModel.h"
#include "analysis/panes/analysispanes_export.h"
#include "platform/ui/CPropertyPage.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace QEL::UI {
class CColorButton;
}

namespace QEL::VY7::Analysis::Panes {

// The rows of one editor as controls over its model.
class ANALYSISPANES_EXPORT CDisplayRowsView {
public:
    struct RowControls {
        QLabel* name = nullptr;
        QLineEdit* label = nullptr;
        UI::CColorButton* color = nullptr;
        QLineEdit* shortcut = nullptr;
    };

    explicit CDisplayRowsView(std::unique_ptr<CDisplayPageModel> model) : m_model(std::move(model)) {}

    // Reads the rows and places the header and one row of controls each on
    // `host`, which is `height` pixels high.
    void Build(QWidget* host, int height);
    // Takes the controls' values into the model and stores them; false (with
    // an error box over `parent`) when nothing was stored.
    bool Apply(QWidget* parent);

    CDisplayPageModel& Model() { return *m_model; }
    const std::vector<RowControls>& Controls() const { return m_controls; }

private:
    std::unique_ptr<CDisplayPageModel> m_model;
    std::vector<RowControls> m_controls;
};

// A page of a rule sheet.
class ANALYSISPANES_EXPORT CDisplayPropertyPage : public UI::CPropertyPage {
public:
    CDisplayPropertyPage(std::unique_ptr<CDisplayPageModel> model, QWidget* parent = nullptr);
    ~CDisplayPropertyPage() override;

    void OnInitPage() override;
    bool OnApply() override;
    CDisplayRowsView& Rows() { return m_rows; }
    QPushButton* ApplyButton() const { return m_apply; }

private:
    CDisplayRowsView m_rows;
    QPushButton* m_apply = nullptr;
};

class ANALYSISPANES_EXPORT CEventDisSetPropertyPage : public CDisplayPropertyPage {
public:
    CEventDisSetPropertyPage(AnalysisContext& context, PaneLinks links, int mainType,
                             const std::string& prefix, QWidget* parent = nullptr);
};

class ANALYSISPANES_EXPORT CDisplayCharacteristicWavePropertyPage : public CDisplayPropertyPage {
public:
    CDisplayCharacteristicWavePropertyPage(AnalysisContext& context, PaneLinks links,
                                           QWidget* parent = nullptr);
};

class ANALYSISPANES_EXPORT CDisSetSleepStagePropertyPage : public CDisplayPropertyPage {
public:
    CDisSetSleepStagePropertyPage(AnalysisContext& context, PaneLinks links, QWidget* parent = nullptr);
};

// The page a rule sheet of `eventType` shows; null when it has none.
ANALYSISPANES_EXPORT UI::CPropertyPage* CreateDisplayPage(int eventType, AnalysisContext& context,
                                                          PaneLinks links, QWidget* parent = nullptr);

class ANALYSISPANES_EXPORT CDisplayTechnicianMarkerDlg : public QDialog {
public:
    CDisplayTechnicianMarkerDlg(AnalysisContext& context, PaneLinks links, QWidget* parent = nullptr);

    CDisplayRowsView& Rows() { return m_rows; }
    // OK: stores and closes; a failed store keeps the dialog open.
    void OnOk();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CDisplayRowsView m_rows;
};

} // namespace QEL::VY7::Analysis::Panes
