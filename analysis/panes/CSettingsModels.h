#pragma once
// The review program's three settings dialogs without a window: the window
// colours and the voltmeter, the general display (mouse wheel and automatic
// page turns), and the notch filter's mains frequency. Values are stored in
// the system database with bound values only; every store is checked, and a
// failure is logged and reported so the dialog stays open. UI thread only.

#include "analysis/panes/PaneLinks.h"
#include "analysis/panes/analysispanes_export.h"
#include "analysis/shell/AnalysisContext.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace QEL::VY7::Analysis::Panes {

// CSettingGeneralWIE: every change is stored and sent at once; cancelling
// the dialog afterwards undoes nothing.
class ANALYSISPANES_EXPORT CWindowColorSettings {
public:
    enum Which { Signal = 0, TrendNavigator = 1, Trend = 2, StageNavigator = 3 };
    static constexpr int kCount = 4;
    // Colour buttons 1198, 1200, 1201, 1202 and their label keys.
    static const int kButtonIds[kCount];
    static const char* const kLabelKeys[kCount];
    static const char* const kColumns[kCount];

    CWindowColorSettings(AnalysisContext& context, PaneLinks links)
        : m_context(context), m_links(std::move(links)) {}

    // The first settings row; without one all white and the voltmeter on.
    void Load();
    std::uint32_t Color(Which which) const { return m_colors[which]; }
    // Item of list 1199: 1 voltmeter shown, 0 not.
    int VoltmeterItem() const { return m_voltmeterItem; }

    // A colour was chosen: black is kept as 1 (0 means "not set" to the
    // windows). Stores, then sends; the colour stored, or none on failure.
    std::optional<std::uint32_t> SetColor(Which which, std::uint32_t color);
    bool SetVoltmeter(int item);

private:
    AnalysisContext& m_context;
    PaneLinks m_links;
    std::array<std::uint32_t, kCount> m_colors{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    int m_voltmeterItem = 1;
};

// CSettingGenralDlg: one of three lists (0 by screen, 1 by seconds) with its
// seconds edit.
class ANALYSISPANES_EXPORT CGeneralDisplaySettings {
public:
    enum Which { Wheel = 0, Backward = 1, Forward = 2 };
    static constexpr int kCount = 3;
    enum class Result { Stored, EmptySeconds, Failed };

    struct Setting {
        int item = 0;        // 0 by screen, 1 by seconds
        std::string seconds; // the edit's text
    };

    CGeneralDisplaySettings(AnalysisContext& context, PaneLinks links)
        : m_context(context), m_links(std::move(links)) {}

    // From the first settings row; without one every list by screen and
    // every edit empty.
    void Load();
    const std::array<Setting, kCount>& Settings() const { return m_settings; }
    // The edit and its label are shown while the list says seconds.
    static bool SecondsShown(int item) { return item == 1; }
    // The edits take digits only, three at most.
    static bool IsSecondsText(const std::string& text);

    // OK: the wheel set to seconds with an empty edit gives EmptySeconds
    // (the dialog shows the message and stays); another empty edit keeps the
    // value shown before. Stores, sets the context, tells the view.
    Result Ok(const std::array<Setting, kCount>& chosen);

private:
    AnalysisContext& m_context;
    PaneLinks m_links;
    std::array<Setting, kCount> m_settings{};
    std::array<int, kCount> m_before{};
};

// CSettingSysDlg: 50 or 60 Hz.
class ANALYSISPANES_EXPORT CNotchSettings {
public:
    CNotchSettings(AnalysisContext& context, std::filesystem::path systemDb)
        : m_context(context), m_systemDb(std::move(systemDb)) {}

    static const char* const kItems[2];
    // The item of the context's notch; -1 when it is neither.
    int SelectedItem() const;
    // OK: the item becomes the context's notch and the stored default. No
    // item keeps the current notch. False (nothing changed) when it could
    // not be stored.
    bool Ok(int item);

private:
    AnalysisContext& m_context;
    std::filesystem::path m_systemDb;
};

} // namespace QEL::VY7::Analysis::Panes
