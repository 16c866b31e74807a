#pragma once
// The window side shared by every rule page: it shows the balloons and the
// write-error message of the page logic, builds the sub-type grids, and hands
// leaving and Apply to the logic. The widgets only show and collect values.

#include "platform/ui/CPropertyPage.h"
#include "suitecommon/rules/CRulePageSurface.h"
#include "suitecommon/suitecommon_export.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QGridLayout;
class QGroupBox;
class QLineEdit;

namespace QEL::UI {
class CBalloonTip;
class CGrid;
} // namespace QEL::UI

namespace QEL::VY7::Common::Rules {

class CChannelBoxes;
class CRulePageLogic;
class CSubTypeGrid;

class SUITECOMMON_EXPORT CRulePageBase : public QEL::UI::CPropertyPage, public CRulePageSurface {
    Q_OBJECT
public:
    // `balloon` is the sheet's (may be null: no balloons).
    CRulePageBase(const std::string& captionKey, QEL::UI::CBalloonTip* balloon, QWidget* parent = nullptr);
    ~CRulePageBase() override;

    bool OnKillActive() override;
    bool OnApply() override;

    void ShowCellBalloon(int grid, int row, int column, const std::string& key) override;
    void ShowControlBalloon(int control, const std::string& title, const std::string& key, int low,
                            int high) override;
    void ShowWriteError(const std::string& key) override;
    void ShowControlText(int control, const std::string& title, const std::vector<std::string>& bodyKeys,
                         const std::string& suffix) override;
    void ShowWarning(const std::string& key) override;

    // The grid or control of an id, for tests and the gallery.
    QEL::UI::CGrid* GridById(int id) const;
    QWidget* ControlById(int id) const;
    // The text of the last balloon shown (HTML), and where.
    const std::string& LastBalloon() const { return m_lastBalloon; }
    int LastBalloonTarget() const { return m_lastBalloonTarget; }

    // The HTML of a help text: title, rule, body, optional "[low, high]".
    static std::string HelpHtml(const std::string& titleKey, const std::string& bodyKey, int low = 1,
                                int high = 0);
    // COLORREF (red in the low byte) to and from a colour.
    static QColor ToColor(int colorRef);
    static int ToColorRef(const QColor& color);

protected:
    virtual CRulePageLogic& Logic() = 0;
    // Registers a control under its id.
    void Register(int id, QWidget* widget);
    // A group box titled `titleKey` holding a three-column sub-type grid that
    // shows `model`; edits go back into `model` and mark the page modified.
    QGroupBox* MakeSubTypeGroup(int gridId, CSubTypeGrid& model);
    // A group box titled `titleKey` with one check box per channel row at the
    // row's position, ids from `firstId`; every click reaches `boxes` and the
    // modified state.
    QGroupBox* MakeChannelBoxGroup(int groupId, int firstId, CChannelBoxes& boxes);
    // Sets the boxes of such a group from their model again (after a write).
    void RefillChannelBoxes(int firstId, const CChannelBoxes& boxes);
    // Fills a sub-type grid from its model again (after a write).
    void RefillSubTypeGrid(int gridId, const CSubTypeGrid& model);
    // Re-reads the modified state from the logic.
    void RefreshModified();
    // Sets the text of each registered label, group box, button or check box.
    void SetTexts(const std::vector<std::pair<int, const char*>>& texts);
    // One row of a rule grid: label, edit and unit, registered under their
    // ids. The edit takes `maxLength` characters matching `allowed` (a
    // regular expression); every text change reaches `changed`.
    QLineEdit* AddEditRow(QGridLayout* grid, int row, int labelId, int editId, int unitId,
                          const std::string& text, int maxLength, const QString& allowed,
                          const std::function<void(const std::string&)>& changed);
    QEL::UI::CBalloonTip* Balloon() const { return m_balloon; }

private:
    void ShowBalloonAt(QWidget* widget, const QPoint& local, int target, const std::string& html);

    QEL::UI::CBalloonTip* m_balloon;
    std::map<int, QWidget*> m_controls;
    std::string m_lastBalloon;
    int m_lastBalloonTarget = 0;
};

} // namespace QEL::VY7::Common::Rules
