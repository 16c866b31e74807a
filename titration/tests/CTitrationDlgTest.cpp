// The floating panel off screen: clicks, its timer, mode changes and the exit menu.

#include "titration/CQelVtlt.h"
#include "titration/CTitrationDlg.h"

#include "VtltModelFixture.h"
#include "platform/win32/CQueueMessageLoop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTest>

namespace QEL::Titration::Test {
namespace {

// The unnamed namespace keeps this class local to its source file, so another test file can define
// a listener of the same name without a clash.
class CSaveCounter : public CIVtltListener {
public:
    void OnGetSetup() override {}
    void OnSetSetup() override {}
    void OnStandby() override {}
    void OnDisconnected() override {}
    void OnGetRealTimingData(const QEL::Vtlt::Device::VtltRealtimeData*,
                             const QEL::Win32::SYSTEMTIME&) override {}
    void OnSaveSetup(int, int) override { ++saves; }
    int saves = 0;
};

class TitrationDlg : public ::testing::Test {
protected:
    // Gives each test a two-level mode with 4.0 as the upper and 10.0 as the lower value. The
    // flags are cleared last, because setting values marks them as pending.
    void SetUp() override {
        Load(m_vtlt.Model(), G2Blocks(), 2, L"E1");
        m_vtlt.ChangeMode(4);
        m_vtlt.SetValue(10, L"4.0");
        m_vtlt.SetValue(9, L"10.0");
        m_vtlt.Model().ClearSetupFlags();
    }
    QEL::Win32::CQueueMessageLoop m_loop;
    CSaveCounter m_listener;
    CQelVtlt m_vtlt{&m_listener, m_loop};
};

TEST_F(TitrationDlg, ClicksShowAtOnceAndOneWriteFollowsTheLastClick) {
    CTitrationDlg panel(&m_vtlt);
    ASSERT_EQ(panel.size(), QSize(180, 180));
    // Each click in the raise band adds 0.5, so five clicks take 4.0 to 6.5.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(100, 33));
    EXPECT_FLOAT_EQ(panel.Logic().Upper(), 6.5F);
    EXPECT_TRUE(panel.IsTimerRunning(CTitrationPanelLogic::kUpperTimer));
    EXPECT_EQ(panel.TimerInterval(CTitrationPanelLogic::kUpperTimer), 1000);
    // The clicks change just the panel's own number; the save waits for the one-second timer.
    EXPECT_EQ(m_listener.saves, 0);
    // FireTimer runs the timer's work without waiting for the second to pass and returns whether
    // that timer was running, hence false on the repeat below.
    ASSERT_TRUE(panel.FireTimer(CTitrationPanelLogic::kUpperTimer));
    EXPECT_FALSE(panel.IsTimerRunning(CTitrationPanelLogic::kUpperTimer));
    EXPECT_EQ(m_listener.saves, 1);
    EXPECT_EQ(std::wstring(m_vtlt.GetParaValue(10)), L"6.5");
    EXPECT_FALSE(panel.FireTimer(CTitrationPanelLogic::kUpperTimer)) << "stopped after its write";
    EXPECT_EQ(m_listener.saves, 1);
}

TEST_F(TitrationDlg, RefreshAfterAModeChangeResizes) {
    m_vtlt.ChangeMode(2);
    CTitrationDlg panel(&m_vtlt);
    EXPECT_EQ(panel.size(), QSize(180, 90));
    m_vtlt.ChangeMode(5);
    // Refresh reads mode and values from the model again: mode 2 shows one value at height 90,
    // mode 5 shows two at 180.
    panel.Refresh();
    EXPECT_EQ(panel.size(), QSize(180, 180));
    EXPECT_FLOAT_EQ(panel.Logic().Lower(), 10.0F);
    EXPECT_TRUE(panel.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(panel.grab().isNull());
}

TEST_F(TitrationDlg, DrawnFromItsPicturesWithTheShippedDigits) {
    // The family is checked by name because digits in a fallback font could still pass the pixel
    // counts below.
    EXPECT_EQ(CTitrationDlg::DigitFamily(), QStringLiteral("Comfortaa"));
    CTitrationDlg panel(&m_vtlt);
    const QImage bi = panel.grab().toImage();
    ASSERT_EQ(bi.size(), QSize(180, 180));
    EXPECT_EQ(qAlpha(bi.pixel(0, 0)), 0) << "rounded corners stay see-through";
    EXPECT_EQ(qAlpha(bi.pixel(179, 179)), 0);
    EXPECT_GT(qAlpha(bi.pixel(30, 100)), 200) << "the plate is drawn";
    // The digits of both values: red to blue pixels inside the white wells.
    auto digitPixels = [](const QImage& image, int top) {
        int n = 0;
        for (int y = top; y < top + 24; ++y)
            for (int x = 114; x < 172; ++x) {
                const QRgb c = image.pixel(x, y);
                // A pixel counts when it is nearly opaque, low in green and has enough red plus
                // blue. White fails on green (255), black fails on the sum (0), while pure red or
                // pure blue passes with 255. The && chain binds tighter than ?:, so the whole
                // condition picks 1 or 0.
                n += qAlpha(c) > 200 && qGreen(c) < 90 && qRed(c) + qBlue(c) > 150 ? 1 : 0;
            }
        return n;
    };
    // Each scan covers 58 by 24 pixels; more than 20 hits shows that digits are there, not which
    // digits.
    EXPECT_GT(digitPixels(bi, 30), 20);
    EXPECT_GT(digitPixels(bi, 118), 20);
    m_vtlt.ChangeMode(2);
    panel.Refresh();
    const QImage single = panel.grab().toImage();
    ASSERT_EQ(single.size(), QSize(180, 90));
    // In the single-level picture the scan starts at row 28 instead of 30.
    EXPECT_GT(digitPixels(single, 28), 20);
}

TEST_F(TitrationDlg, ExitHidesAndKeepsTheValues) {
    CTitrationDlg panel(&m_vtlt);
    panel.show();
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(100, 33));
    // Exit hides the panel without destroying it, so the 4.5 made by one click on 4.0 is still
    // there when it is shown again.
    panel.ExitAction()->trigger();
    EXPECT_FALSE(panel.isVisible());
    panel.show();
    EXPECT_FLOAT_EQ(panel.Logic().Upper(), 4.5F);
    // In a Qt action text the ampersand marks X as the mnemonic key.
    EXPECT_TRUE(panel.ExitAction()->text().endsWith(QStringLiteral("(&X)")));
}

} // namespace
} // namespace QEL::Titration::Test
