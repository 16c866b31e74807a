#pragma once
// What the titration ribbon shows and does, without a window: the mode
// buttons for a ventilator, which modes may be chosen, how each parameter of
// the titration link's model appears (edit with a decimal spin range, or a
// list), the VT switch, the submit order (stored first, then sent) and the
// therapy start/stop. The ribbon window (CTitrationRibbon) only renders it.
//
// One object per titration category; user-interface thread only.

#include "acquisition/bars/acquisitionbars_export.h"
#include "platform/win32/Win32Types.h"

#include <functional>
#include <string>
#include <vector>

namespace QEL::Titration {
class CQelVtlt;
}

namespace QEL::DAq::Bars {

// Command ids of the category's elements.
namespace TitrationId {
inline constexpr Win32::UINT kModeCpap = 30001;
inline constexpr Win32::UINT kModeAuto = 30002;
inline constexpr Win32::UINT kModeAutoCpap = 30003;
inline constexpr Win32::UINT kModeS = 30004;
inline constexpr Win32::UINT kModeST = 30005;
inline constexpr Win32::UINT kModeT = 30006;
inline constexpr Win32::UINT kModeAutoS = 30007;
inline constexpr Win32::UINT kLaunchSettings = 30008;
inline constexpr Win32::UINT kSubmit = 30009;
inline constexpr Win32::UINT kShowPanel = 30010;
inline constexpr Win32::UINT kTherapy = 30011;
inline constexpr Win32::UINT kParameterFirst = 11000; // + parameter index 0..20
inline constexpr Win32::UINT kParameterLast = 11020;
inline constexpr Win32::UINT kVtOff = 15019;
} // namespace TitrationId

struct TitrationModeButton {
    int mode = 0;
    Win32::UINT id = 0;
    std::string text; // the name, a line feed and the key tip
    int image = 0;
};

enum class TitrationElementKind { None, Edit, Combo };

// How one parameter (index 0 to 20) appears in the settings panel.
struct TitrationParameterElement {
    TitrationElementKind kind = TitrationElementKind::None;
    Win32::UINT id = 0;
    unsigned shown = 0; // the parameter whose name and value are shown (21 for 9 while VT applies)
    std::wstring label;
    std::wstring text;
    float minimum = 0.0F;
    float maximum = 0.0F;
    float step = 0.0F;
    std::vector<std::wstring> items; // lists only
    int selection = -1;              // lists only
    bool vtSwitch = false;           // the "VT OFF" box goes before this element
};

enum class TitrationSubmitResult { Sent, StoreFailed };

class ACQUISITIONBARS_EXPORT CTitrationRibbonLogic {
public:
    static constexpr int kModeTitration = 1;

    explicit CTitrationRibbonLogic(QEL::Titration::CQelVtlt& vtlt);

    // The mode buttons in ribbon order for a ventilator with this serial.
    static std::vector<TitrationModeButton> ModeButtons(const std::wstring& serial);
    static int ModeOfCommand(Win32::UINT id);

    // Takes the selected mode (the model's, unless that is Titration) and
    // the run state the therapy button shows.
    void Begin();
    int GetSelectedMode() const { return m_selectedMode; }
    int GetCachedRunState() const { return m_cachedRunState; }
    bool IsModeSupported(int mode) const;

    // The parameters the settings panel lists for a mode, in order (only 0-20).
    std::vector<int> VisibleParameters(int mode) const;
    TitrationParameterElement Describe(unsigned index) const;

    // A mode button: true when the mode differs from the model's current one,
    // which is then changed (and marked) and the panels must be rebuilt;
    // false when the shown values are only refreshed in place.
    bool ChooseMode(int deviceMode, int wantedMode);

    // An edit (by parameter index) or list finished with this text; false
    // when the model refused it (the element must show the held value again).
    bool OnParameterText(unsigned index, const std::wstring& text);
    // Ticked while parameter 19 is "OFF"; 11019 and 11020 enabled otherwise.
    bool IsVtOff() const;
    // A click on "VT OFF": switches parameter 19 and answers the label for 11009.
    std::wstring ToggleVt();

    // Stores the setup snapshot, then sends the pending changes; a failed
    // store sends nothing.
    TitrationSubmitResult Submit(const std::function<bool()>& store);

    // The question before starting or stopping, by the cached run state.
    std::string TherapyQuestionKey() const;
    // After an OK: standby with the cached state, which flips at once.
    void ToggleTherapy();
    // Follows the model's run state; true when it changed.
    bool SyncRunState();
    static std::string TherapyTextKey(int runState);
    static int TherapyImage(int runState);

private:
    QEL::Titration::CQelVtlt& m_vtlt;
    int m_selectedMode = 0;
    int m_cachedRunState = 0;
};

} // namespace QEL::DAq::Bars
