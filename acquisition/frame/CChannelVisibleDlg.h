#pragma once
// The dialog that chooses which curves of a curve window are shown: one
// ticked entry per visible curve; OK shows and hides as ticked and keeps the
// channel-property pane's selector in step.

#include "acquisition/frame/acquisitionframe_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"

#include <QDialog>

class QListWidget;
class QLabel;
class QPushButton;

namespace QEL::VY7::Curve {
class CKXContainer;
}
class CChannelPropBar;

namespace QEL::DAq::Frame {

class ACQUISITIONFRAME_EXPORT CChannelVisibleDlg : public QDialog, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    CChannelVisibleDlg(QEL::VY7::Curve::CKXContainer* container, ::CChannelPropBar* properties,
                       QWidget* parent = nullptr);

    QListWidget* GetList() const { return m_list; }
    void OnOK();
    void UpdateUI() override;

private:
    QEL::VY7::Curve::CKXContainer* m_container;
    ::CChannelPropBar* m_properties;
    QListWidget* m_list = nullptr;
    QLabel* m_instruction = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace QEL::DAq::Frame
