#pragma once
// What the further-settings dialog shows, without widgets: the cells of its
// layout grid, the items and selection of each parameter's list, and the
// session that keeps or restores the model's state.

#include "titration/CVtltSetupModel.h"
#include "titration/titration_export.h"

#include <string>
#include <vector>

namespace QEL::Titration {

class CQelVtlt;

struct CellRect {
    int left;
    int top;
    int right;
    int bottom;
};

struct ListSpec {
    std::vector<std::wstring> items;
    int selection; // -1: none
};

// Cell n (from 1), six to a row; pixels of the dialog's client area.
TITRATION_EXPORT CellRect SettingsCell(int cell);
// Items and initial selection of parameter p's list.
TITRATION_EXPORT ListSpec SettingsList(const CQelVtlt& vtlt, int p);
// "0", "5", ... up to `maxRamp`, the item of `rampTime` / 5 selected.
TITRATION_EXPORT ListSpec RampList(int maxRamp, int rampTime);

// One opening of the dialog: choices go into the model at once; OK sends
// them, Cancel restores what the model held at opening, so nothing cancelled
// is sent later.
class TITRATION_EXPORT CSettingsSession {
public:
    explicit CSettingsSession(CQelVtlt& vtlt);
    // False when the model refused the choice; it then holds its earlier value.
    bool Choose(int p, const std::wstring& text);
    // True when an update went out.
    bool Ok();
    void Cancel();

private:
    CQelVtlt& m_vtlt;
    CVtltSetupModel::Snapshot m_opening;
};

} // namespace QEL::Titration
