#pragma once
// The add-wave dialog: every channel of the analysis with a check box
// (ticked when shown) and a three-state check-all box over CAddWaveModel.
// No Cancel button: closing or Escape cancels.

#include "analysis/view/CAddWaveModel.h"
#include "analysis/view/window/analysisviewwindow_export.h"

#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace QEL::VY7::Analysis::View {

class ANALYSISVIEWWINDOW_EXPORT CNewAddWaveDlg : public QDialog, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    CNewAddWaveDlg(CAddWaveModel& model, const std::string& deviceModel, QWidget* parent = nullptr);

    QListWidget& List() { return *m_lstWaves; }
    QCheckBox& CheckAllBox() { return *m_btnCheckAll; }
    QPushButton& OkButton() { return *m_ok; }
    void UpdateUI() override;

private:
    void OnBnClickedCheckAll();
    void OnItemChanged(QListWidgetItem* item);
    void ShowCheckAllState();
    void ShowTicks();

    CAddWaveModel& m_model;
    std::string m_deviceModel;
    QLabel* m_current = nullptr;
    QLabel* m_modelText = nullptr;
    QListWidget* m_lstWaves = nullptr;
    QCheckBox* m_btnCheckAll = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_updating = false;
};

} // namespace QEL::VY7::Analysis::View
