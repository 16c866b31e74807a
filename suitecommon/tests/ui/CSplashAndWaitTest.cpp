/*
 * Checks the splash window and the wait window, both on the GUI thread and when a worker thread
 * asks for a change. A worker's request needs the GUI thread to handle events, so those tests spin
 * the event loop until the worker sets an atomic flag, and join only after that. The splash tool
 * tests share a fixture that writes a one-colour picture to the temporary folder and removes it
 * again.
 */
#include "platform/ui/CQtMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/dialogs/CSplashDlg.h"
#include "suitecommon/dialogs/CSplashTool.h"
#include "suitecommon/dialogs/CWaitDlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <atomic>
#include <filesystem>
#include <thread>
#include <unistd.h>

using namespace QEL::VY7::Common;
namespace fs = std::filesystem;

namespace {

// Spins the GUI thread's loop until `done` or two seconds passed.
void SpinUntil(const std::atomic<bool>& done) {
    // Each pass handles events for about 10 ms at most before the flag and the deadline are looked
    // at again.
    const QDeadlineTimer deadline(2000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class CSplashToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run side by side from overwriting or removing
        // each other's picture.
        m_picture = fs::path(::testing::TempDir()) / ("splash-" + std::to_string(::getpid()) + ".png");
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(QColor(20, 60, 110));
        ASSERT_TRUE(image.save(QString::fromStdString(m_picture.string())));
    }
    void TearDown() override { fs::remove(m_picture); }

    fs::path m_picture;
};

TEST(CSplashDlgTest, PictureSitsAtTheWorkAreaCentreWithoutItsOffset) {
    // Half of the spare room on each axis: (1920 - 600) / 2 = 660 and (1040 - 400) / 2 = 320. A
    // picture larger than the area gives a negative position, (500 - 600) / 2 = -50, and so
    // overhangs evenly on both sides.
    EXPECT_EQ(CSplashDlg::ComputePosition(QSize(1920, 1040), QSize(600, 400)), QPoint(660, 320));
    EXPECT_EQ(CSplashDlg::ComputePosition(QSize(500, 300), QSize(600, 400)), QPoint(-50, -50));
}

TEST_F(CSplashToolTest, TextBeforeAPictureKeepsTheWindowHiddenUntilAPictureLoads) {
    CSplashTool tool;
    CSplashDlg* window = tool.GetWindow();
    ASSERT_NE(window, nullptr);
    tool.SetText("Loading the language...");
    window->show(); // refused while there is no picture
    EXPECT_FALSE(window->isVisible());
    // Loading a picture shows the window without a call to show(), and the text given earlier must
    // still be there.
    tool.SetBkImage(m_picture);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->GetText(), QStringLiteral("Loading the language..."));
    const QSize workArea = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(window->geometry(),
              QRect(CSplashDlg::ComputePosition(workArea, QSize(600, 400)), QSize(600, 400)));
    const QImage shown = window->grab().toImage();
    // PNG keeps colours without loss, so the pixel must match the fill colour exactly.
    EXPECT_EQ(shown.pixelColor(300, 100), QColor(20, 60, 110));

    tool.SetBkImage(m_picture.string() + ".missing");
    EXPECT_FALSE(window->isVisible()) << "a picture that fails hides the splash";
    tool.Exit();
    EXPECT_EQ(tool.GetWindow(), nullptr);
    tool.Exit(); // harmless
    // The window is gone by now, so this passes if the late call simply returns.
    tool.SetText("after the end");
}

TEST_F(CSplashToolTest, AnotherThreadsCallsReachTheWindowAndWait) {
    CSplashTool tool;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        tool.SetBkImage(m_picture);
        tool.SetText("Opening the system database...");
        // Set last, so a true flag means that both calls have returned.
        done = true;
    });
    SpinUntil(done);
    worker.join();
    ASSERT_TRUE(done);
    EXPECT_TRUE(tool.GetWindow()->isVisible());
    EXPECT_EQ(tool.GetWindow()->GetText(), QStringLiteral("Opening the system database..."));
}

TEST(CWaitDlgTest, WindowIsTheAnimationPlusFiveHundredPixelsAndTheTextStartsBesideIt) {
    CWaitDlg wait(0);
    EXPECT_TRUE(wait.isVisible()) << "modeless: shown at once";
    EXPECT_EQ(wait.GetAnimationSize(), QSize(37, 37));
    EXPECT_EQ(wait.GetFrameCount(), 16);
    EXPECT_EQ(wait.size(), QSize(537, 37));
    // The 37 pixels of the animation plus a gap of 10.
    EXPECT_EQ(wait.GetTextLeft(), 47);

    wait.UpdateText("Importing recording 1 of 3");
    QImage picture = wait.grab().toImage();
    // Scans column by column from the left, skipping the animation, for the first dark pixel of
    // the text. If there is none the value stays -1 and the lower limit fails. The upper limit of
    // 50 leaves a few pixels for the blank edge of the first letter.
    int firstDark = -1;
    for (int x = 0; x < picture.width() && firstDark < 0; ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (x >= 37 && picture.pixelColor(x, y).lightness() < 100) {
                firstDark = x;
                break;
            }
        }
    }
    EXPECT_GE(firstDark, 47);
    EXPECT_LE(firstDark, 50);
}

TEST(CWaitDlgTest, WorkerChangesTheTextThroughTheWindowMessage) {
    QEL::UI::CQtMessageLoop loop;
    CWaitDlg wait(0);
    const QEL::Win32::HWND hwnd = wait.AttachHandle(loop);
    ASSERT_NE(hwnd, nullptr);
    std::atomic<bool> done{false};
    QEL::Win32::LRESULT result = 0;
    std::thread worker([&] {
        std::string text = "Importing recording 2 of 3";
        // SendMessage returns only after the window has handled the message, so the pointer to the
        // local string stays valid for as long as the window reads it.
        result = QEL::Win32::SendMessage(hwnd, CWaitDlg::WM_WAIT_UPDATE_TEXT, 0,
                                         reinterpret_cast<QEL::Win32::LPARAM>(text.c_str()));
        text.assign("gone"); // the window copied it during the call
        done = true;
    });
    SpinUntil(done);
    worker.join();
    // A plain variable may be read here because join() orders this read after the worker's write.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(wait.GetText(), QStringLiteral("Importing recording 2 of 3"));
    wait.UpdateText("done");
    EXPECT_EQ(wait.GetText(), QStringLiteral("done"));
}

} // namespace
