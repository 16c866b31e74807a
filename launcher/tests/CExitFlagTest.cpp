// The exit setting: its bits, the dialog's choices and what the quit button
// does with them.

#include "launcher/CExitFlag.h"
#include "launcher/CExitSettingDlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>

#include <optional>
#include <vector>

namespace QEL::VY7::Launcher::Test {
namespace {

// Stands in for the stored exit flag and records each save in order, so a test can tell one save
// from two or none.
class CMemoryStore : public CIExitFlagStore {
public:
    explicit CMemoryStore(std::optional<int> stored) : m_stored(stored) {}
    int LoadMainExitFlag(int& flag) override {
        // Returning 0 says that nothing is stored and leaves flag untouched; the "absent" rows of
        // both tables come through here.
        if (!m_stored)
            return 0;
        flag = *m_stored;
        return 1;
    }
    int SaveMainExitFlag(int flag) override {
        m_saves.push_back(flag);
        // A later load sees the saved flag, as with real storage.
        m_stored = flag;
        return 1;
    }
    std::optional<int> m_stored;
    std::vector<int> m_saves;
};

enum class Step { TickBox, ClearBox, HideToTray, ClosePanel, CloseAll, Ok, Cancel };

// Opens the dialog on a stored flag, checks the selected choice and the box, runs the clicks and
// compares the saves. Ticking the box adds 65536 to the choice, which is 0, 1 or 2 for hide, close
// panel and close all.
TEST(ExitSetting, OpeningAndClicksAsATable) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        ExitChoice openedChoice;
        bool openedBox;
        std::vector<Step> steps;
        std::vector<int> saves;
    };
    // From 0, ticking the box and choosing close panel gives 65536 + 1 = 65537; from 65538,
    // clearing the box leaves 2. The stored 65543 is 65536 + 7: it shows as hide to tray, yet OK
    // without a click writes the 7 back, not 0.
    const Case cases[] = {
        {"tick and close the panel only",
         0,
         ExitChoice::HideToTray,
         false,
         {Step::TickBox, Step::ClosePanel, Step::Ok},
         {65537}},
        {"a stored 2 opens with close all and stores 2 again",
         2,
         ExitChoice::CloseAll,
         false,
         {Step::Ok},
         {2}},
        {"a stored low part 7 opens as hide to tray",
         65543,
         ExitChoice::HideToTray,
         true,
         {Step::Ok},
         {65543}},
        {"absent is hide to tray, asking", std::nullopt, ExitChoice::HideToTray, false, {Step::Ok}, {0}},
        {"cancel stores nothing",
         1,
         ExitChoice::ClosePanel,
         false,
         {Step::TickBox, Step::CloseAll, Step::Cancel},
         {}},
        {"clearing the box keeps the choice",
         65538,
         ExitChoice::CloseAll,
         true,
         {Step::ClearBox, Step::Ok},
         {2}},
    };
    for (const Case& c : cases) {
        CMemoryStore store(c.stored);
        CExitSettingDlg dialog(store);
        dialog.Reload();
        EXPECT_TRUE(dialog.Radio(c.openedChoice)->isChecked()) << c.name;
        EXPECT_EQ(dialog.DoNotAskBox()->isChecked(), c.openedBox) << c.name;
        for (Step step : c.steps) {
            switch (step) {
                case Step::TickBox:
                case Step::ClearBox:
                    // A click toggles, so it is sent only when the box is not yet in the wanted
                    // state; a blind click could undo it.
                    if (dialog.DoNotAskBox()->isChecked() != (step == Step::TickBox))
                        dialog.DoNotAskBox()->click();
                    break;
                case Step::HideToTray:
                    dialog.Radio(ExitChoice::HideToTray)->click();
                    break;
                case Step::ClosePanel:
                    dialog.Radio(ExitChoice::ClosePanel)->click();
                    break;
                case Step::CloseAll:
                    dialog.Radio(ExitChoice::CloseAll)->click();
                    break;
                case Step::Ok:
                    dialog.accept();
                    break;
                case Step::Cancel:
                    dialog.reject();
                    break;
            }
        }
        // Comparing the whole list also shows that OK saved exactly once and that Cancel, with its
        // empty list, saved nothing.
        EXPECT_EQ(store.m_saves, c.saves) << c.name;
    }
}

// Without the 65536 part the answer decides and the stored choice does not: a stored 2 answered
// with 1 closes only the panel. With that part set, the question is skipped and the low part
// decides.
TEST(ExitSetting, TheQuitButtonAsksOnlyWithoutDoNotAsk) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        std::optional<int> answer; // the dialog's flag after OK, nothing on Cancel
        bool asks;
        QuitAction action;
    };
    const Case cases[] = {
        {"65537 closes the panel without asking", 65537, std::nullopt, false, QuitAction::ClosePanel},
        {"65538 closes all without asking", 65538, std::nullopt, false, QuitAction::CloseAll},
        {"low part 7 with do-not-ask hides", 65543, std::nullopt, false, QuitAction::HideToTray},
        {"0 asks; the answer decides", 0, 2, true, QuitAction::CloseAll},
        {"a stored 2 still asks", 2, 1, true, QuitAction::ClosePanel},
        {"absent asks; cancel does nothing", std::nullopt, std::nullopt, true, QuitAction::None},
        {"an answer of 7 hides", 0, 7, true, QuitAction::HideToTray},
    };
    for (const Case& c : cases) {
        CMemoryStore store(c.stored);
        int asked = 0;
        // The callback takes the dialog's place: it counts the calls and gives the prepared
        // answer, where nullopt plays Cancel.
        const QuitAction action = DecideQuit(store, [&] {
            ++asked;
            return c.answer;
        });
        EXPECT_EQ(action, c.action) << c.name;
        EXPECT_EQ(asked, c.asks ? 1 : 0) << c.name;
        // DecideQuit itself must write nothing, even when an answer came back.
        EXPECT_TRUE(store.m_saves.empty()) << c.name;
    }
}

} // namespace
} // namespace QEL::VY7::Launcher::Test
