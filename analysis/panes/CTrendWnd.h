#pragma once
// The trend pane's window: the navigator strip (30 pixels) over the trend
// area, two curve windows filled by CTrendPane, which also answers every
// message the window receives.

#include "analysis/panes/CTrendPane.h"
#include "analysis/panes/analysispanes_export.h"
#include "platform/win32/CIMessageHandler.h"

#include <QWidget>

#include <memory>

namespace QEL::VY7::Curve {
class CKXCurveControl;
}

namespace QEL::VY7::Analysis::Panes {

class ANALYSISPANES_EXPORT CTrendWnd : public QWidget, public Win32::CIMessageHandler {
public:
    CTrendWnd(AnalysisContext& context, std::filesystem::path tmpDir, TrendSenders senders,
              std::function<void(const std::string& key)> errorBox = {}, QWidget* parent = nullptr);
    ~CTrendWnd() override;

    CTrendPane& Pane() { return *m_pane; }
    Win32::LRESULT WndProc(Win32::HWND hwnd, Win32::UINT message, Win32::WPARAM wParam,
                           Win32::LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Curve::CKXCurveControl* m_navigatorWnd = nullptr;
    Curve::CKXCurveControl* m_trendWnd = nullptr;
    std::unique_ptr<CTrendPane> m_pane;
};

} // namespace QEL::VY7::Analysis::Panes
