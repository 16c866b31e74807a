/*
 * Packs and unpacks the quit setting and turns it into the action to take. DecideQuit loads the
 * stored flag, asks unless the high half forbids it, and maps the low half to an action; it does
 * not save the answer itself.
 */
#include "launcher/CExitFlag.h"

namespace QEL::VY7::Launcher {

ExitChoice CExitFlag::Choice(int flag) {
    switch (ChoiceBits(flag)) {
        case 1:
            return ExitChoice::ClosePanel;
        case 2:
            return ExitChoice::CloseAll;
        default:
            return ExitChoice::HideToTray;
    }
}

// Keeps the high half: 0x10000 with CloseAll gives 0x10002.
int CExitFlag::WithChoice(int flag, ExitChoice choice) {
    return static_cast<int>((static_cast<unsigned>(flag) & 0xFFFF0000U) | static_cast<unsigned>(choice));
}

// Keeps the choice: 2 with true gives 0x10002, and false gives 2 again.
int CExitFlag::WithDoNotAsk(int flag, bool doNotAsk) {
    return static_cast<int>((static_cast<unsigned>(flag) & 0xFFFFU) | (doNotAsk ? 0x10000U : 0U));
}

void CExitSettingModel::Open() {
    // Read into a local so a failed load cannot disturb the held value.
    int stored = 0;
    if (m_store.LoadMainExitFlag(stored) == 1)
        m_flag = stored;
}

QuitAction DecideQuit(CIExitFlagStore& store, const std::function<std::optional<int>()>& ask) {
    int flag = 0;
    // An unreadable flag counts as 0, which means ask.
    if (store.LoadMainExitFlag(flag) != 1)
        flag = 0;
    if (!CExitFlag::DoNotAsk(flag)) {
        const std::optional<int> chosen = ask ? ask() : std::nullopt;
        if (!chosen)
            return QuitAction::None;
        flag = *chosen;
    }
    switch (CExitFlag::Choice(flag)) {
        case ExitChoice::ClosePanel:
            return QuitAction::ClosePanel;
        case ExitChoice::CloseAll:
            return QuitAction::CloseAll;
        case ExitChoice::HideToTray:
            break;
    }
    return QuitAction::HideToTray;
}

} // namespace QEL::VY7::Launcher
