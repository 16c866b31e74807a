#pragma once
// The ST-segment rule page: the QRS count, the four measuring points and a
// preview of one recorded beat with the points as draggable labels. Dragging
// a label writes its time into the point's edit (WM_ST_LABEL_MOVED through
// the page's window handle); leaving an edit moves its label.

#include "suitecommon/rules/CECGSTRuleLogic.h"
#include "suitecommon/rules/CRulePageBase.h"
#include "suitecommon/rules/CSTAnalysisKXHandler.h"

#include "platform/win32/Win32Types.h"

#include <array>
#include <memory>

class QComboBox;
class QLineEdit;

namespace QEL::UI {
class CQtMessageLoop;
}

namespace QEL::VY7::Curve {
class CKXCurveControl;
}

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CECGSTRulePage : public CRulePageBase {
    Q_OBJECT
public:
    static constexpr int kPreviewId = 0xFFFF;
    static constexpr int kHAxisMin = -505;
    static constexpr int kHAxisMax = 505;

    // `recording` (may be null) feeds the preview; the R waves are read now.
    CECGSTRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                   CIAnalysisRuleHandler* handler, Buffer::CKXBuffer* recording,
                   QEL::UI::CBalloonTip* balloon, QWidget* parent = nullptr);
    ~CECGSTRulePage() override;

    void OnInitPage() override;
    void UpdateUI() override;
    CECGSTRuleLogic& PageLogic() { return m_logic; }
    Curve::CKXCurveControl* Preview() const { return m_preview; }
    Curve::CKXHandler* PreviewHandler() { return &m_handler; }
    // The handle WM_ST_LABEL_MOVED reaches the page through.
    Win32::HWND Handle() const { return m_hwnd; }
    // Leaving point edit `point` (what EN_KILLFOCUS does).
    void OnPointEditLeft(CECGSTRuleLogic::Point point);

protected:
    CRulePageLogic& Logic() override { return m_logic; }

private:
    void BuildPreview();
    void PlaceLabel(CECGSTRuleLogic::Point point, int time);
    Win32::LRESULT OnLabelMoved(Win32::WPARAM wParam, Win32::LPARAM lParam);

    CECGSTRuleLogic m_logic;
    Buffer::CKXBuffer* m_recording;
    CSTAnalysisKXHandler m_handler;
    std::unique_ptr<QEL::UI::CQtMessageLoop> m_loop;
    Win32::HWND m_hwnd = nullptr;
    Curve::CKXCurveControl* m_preview = nullptr;
    QComboBox* m_qrs = nullptr;
    std::array<QLineEdit*, 4> m_points{};
};

} // namespace QEL::VY7::Common::Rules
