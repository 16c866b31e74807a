// The progress window: shown on construction, texts shown at once, closed by
// Exit or when the tool goes away, never taking the focus.

#include "reportkit/dialogs/CLoadingDlg.h"
#include "reportkit/dialogs/CLoadingTool.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <atomic>
#include <thread>

namespace {

using namespace QEL::VY7::Report;

// Counts hidden windows too, so a window that was closed but not deleted would still show up.
int OpenWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<CLoadingDlg*>(widget) != nullptr)
            ++count;
    return count;
}

TEST(LoadingToolTest, ShowsTextsAndClosesOnExitOnce) {
    CLoadingTool tool;
    // A QPointer turns null when its window is deleted, which the checks after Exit rely on.
    QPointer<CLoadingDlg> window = tool.GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->windowType(), Qt::Tool); // no task-bar entry
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(OpenWindows(), 1);

    tool.SetText("Reading the sleep figures...");
    EXPECT_EQ(window->GetText(), QStringLiteral("Reading the sleep figures..."));
    // Init answers 0 while a window exists and makes no second one; after Exit it answers 1 and
    // opens a new one.
    EXPECT_EQ(tool.Init(), 0);
    EXPECT_EQ(tool.GetWindow(), window.data());
    EXPECT_EQ(OpenWindows(), 1);

    tool.Exit();
    QApplication::processEvents();
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(OpenWindows(), 0);
    // After Exit, a text must not bring the window back, and a second Exit does nothing.
    tool.SetText("after exit");
    EXPECT_EQ(tool.GetWindow(), nullptr);
    tool.Exit();
    EXPECT_EQ(OpenWindows(), 0);

    EXPECT_EQ(tool.Init(), 1);
    EXPECT_EQ(OpenWindows(), 1);
}

TEST(LoadingToolTest, GoingOutOfScopeWithoutExitClosesTheWindow) {
    QPointer<CLoadingDlg> window;
    {
        CLoadingTool tool;
        window = tool.GetWindow();
        tool.SetText("Saving the trend pictures...");
        ASSERT_TRUE(window && window->isVisible());
    }
    // No events run between the end of the scope and this check, so the destructor itself has to
    // delete the window.
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(OpenWindows(), 0);
}

TEST(LoadingToolTest, AnotherThreadDrivesTheWindowOnTheGuiThread) {
    std::atomic<bool> done{false};
    // Starts at -1 so that a worker that never stored its answer differs from one that got no
    // window.
    std::atomic<int> shown{-1};
    std::thread worker([&] {
        // The tool is built and used on the worker while its window belongs to the GUI thread.
        CLoadingTool tool;
        shown = tool.GetWindow() != nullptr ? 1 : 0;
        tool.SetText("from a worker");
        EXPECT_EQ(tool.Init(), 0);
        tool.Exit();
        tool.Exit();
        done = true;
    });
    // The GUI thread runs its events until the worker is through.
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Joined only after the loop: a GUI thread blocked in join could not run the events the worker
    // waits for.
    worker.join();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(OpenWindows(), 0);
}

} // namespace
