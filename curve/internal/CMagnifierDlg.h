#pragma once
// Internal: the floating magnifier window. A tool window that hosts its own
// magnifier container; closing it only hides it and tells the owner.

#include "curve/CKXContainerMagnifier.h"
#include "curve/curve_export.h"

#include <QWidget>

namespace QEL::VY7::Curve {

class CURVE_EXPORT CMagnifierDlg : public QWidget, public CKXContainerMagnifier {
public:
    explicit CMagnifierDlg(CKXContainer* owner);
    ~CMagnifierDlg() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace QEL::VY7::Curve
