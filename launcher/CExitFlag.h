#pragma once
// The quit button's setting: one integer whose low 16 bits are the choice
// (0 hide the panel to the tray, 1 close the panel only, 2 close all) and
// whose high 16 bits say "do not ask again" (0 ask each time, 1 act on the
// stored choice). Plain logic; the dialog and the panel act on it.

#include "launcher/launchercore_export.h"

#include <functional>
#include <optional>

namespace QEL::VY7::Launcher {

enum class ExitChoice { HideToTray = 0, ClosePanel = 1, CloseAll = 2 };

class LAUNCHERCORE_EXPORT CExitFlag {
public:
    static int ChoiceBits(int flag) { return flag & 0xFFFF; }
    static bool DoNotAsk(int flag) { return (static_cast<unsigned>(flag) >> 16) != 0; }
    // Any choice other than 1 and 2 is hiding to the tray.
    static ExitChoice Choice(int flag);
    static int WithChoice(int flag, ExitChoice choice);
    static int WithDoNotAsk(int flag, bool doNotAsk);
};

// Where the flag is kept (the shared settings of the system database).
class CIExitFlagStore {
public:
    virtual ~CIExitFlagStore() = default;
    // 1 when a value was read into `flag`.
    virtual int LoadMainExitFlag(int& flag) = 0;
    virtual int SaveMainExitFlag(int flag) = 0;
};

// The exit-setting dialog without its window: each opening reloads the
// stored flag, clicks change the held value, OK stores it, Cancel does not.
class LAUNCHERCORE_EXPORT CExitSettingModel {
public:
    explicit CExitSettingModel(CIExitFlagStore& store) : m_store(store) {}

    // A flag that cannot be read leaves the last value (0 on first use).
    void Open();
    int GetFlag() const { return m_flag; }
    ExitChoice GetChoice() const { return CExitFlag::Choice(m_flag); }
    bool IsDoNotAsk() const { return CExitFlag::DoNotAsk(m_flag); }
    void Choose(ExitChoice choice) { m_flag = CExitFlag::WithChoice(m_flag, choice); }
    void SetDoNotAsk(bool doNotAsk) { m_flag = CExitFlag::WithDoNotAsk(m_flag, doNotAsk); }
    // Stores the held value; a failed save is not reported.
    void Ok() { m_store.SaveMainExitFlag(m_flag); }

private:
    CIExitFlagStore& m_store;
    int m_flag = 0;
};

enum class QuitAction { None, HideToTray, ClosePanel, CloseAll };

// What the quit button does: with "do not ask" stored, the stored choice;
// otherwise `ask` shows the dialog and gives its flag after OK, or nothing
// after Cancel (then nothing happens).
LAUNCHERCORE_EXPORT QuitAction DecideQuit(CIExitFlagStore& store,
                                          const std::function<std::optional<int>()>& ask);

} // namespace QEL::VY7::Launcher
