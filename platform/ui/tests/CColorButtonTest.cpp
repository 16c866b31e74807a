/*
 * Tests choosing a colour on the button and saving a widget's picture to a file. A hook stands in
 * for the colour dialog, so nothing waits for a user, and a signal spy counts the real changes.
 */
#include "platform/ui/CColorButton.h"
#include "platform/ui/CWindowPicture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>

using namespace QEL::UI;

namespace {

TEST(ColorButton, PaletteAndOtherChooseTheColour) {
    CColorButton button;
    QSignalSpy changed(&button, &CColorButton::colorChanged);
    ASSERT_GE(button.GetPaletteColors().size(), 16u);
    button.ChoosePaletteColor(2);
    EXPECT_EQ(button.GetColor(), button.GetPaletteColors()[2]);
    button.ChoosePaletteColor(999); // out of range changes nothing
    EXPECT_EQ(changed.count(), 1);

    // The hook is static and so shared by all buttons; an optional without a value means the
    // dialog was cancelled.
    CColorButton::SetDialogHook([](const QColor&) { return std::optional<QColor>(QColor(1, 2, 3)); });
    button.ChooseOther();
    EXPECT_EQ(button.GetColor(), QColor(1, 2, 3));
    CColorButton::SetDialogHook([](const QColor&) { return std::optional<QColor>(); }); // cancelled
    button.ChooseOther();
    EXPECT_EQ(button.GetColor(), QColor(1, 2, 3));
    // Removed again so that it does not reach into later tests.
    CColorButton::SetDialogHook({});
    // One change from the palette and one from the dialog; index 999 and the cancelled dialog add
    // none.
    EXPECT_EQ(changed.count(), 2);
}

TEST(WindowPicture, SavesAPngOfTheWidgetSize) {
    QTemporaryDir dir;
    CColorButton button;
    button.resize(60, 24);
    const std::filesystem::path file = dir.filePath(QStringLiteral("button.png")).toStdString();
    ASSERT_EQ(CWindowPicture::SavePng(&button, file), 1);
    const QImage image(QString::fromStdString(file.string()));
    EXPECT_EQ(image.size(), QSize(60, 24));
    EXPECT_EQ(CWindowPicture::SavePng(nullptr, file), 0);
    // A missing folder is not created; saving reports 0, as it does for a null widget.
    EXPECT_EQ(
        CWindowPicture::SavePng(&button, dir.filePath(QStringLiteral("no/such/dir/x.png")).toStdString()), 0);
}

} // namespace
