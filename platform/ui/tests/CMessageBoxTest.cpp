/*
 * Tests that a message box request reaches the answer hook with the right texts, buttons and icon,
 * and that the hook's answer comes back to the caller. With the hook set, no window waits for a
 * click.
 */
#include "platform/ui/CMessageBox.h"

#include <gtest/gtest.h>

using namespace QEL::UI;

namespace {

TEST(MessageBox, TheHookAnswersWithTheLookedUpTexts) {
    MessageBoxRequest seen;
    CMessageBox::SetAnswerHook([&](const MessageBoxRequest& request) {
        seen = request;
        return MessageAnswer::Cancel;
    });
    // No language is loaded here, so a key's text is the key itself.
    EXPECT_EQ(CMessageBox::Show(nullptr, "ANALYSIS_ARE_YOU_SURE_QUIT", "ANALYSIS_CLOSE_PROGRAME",
                                MessageButtons::OkCancel, MessageIcon::Warning),
              MessageAnswer::Cancel);
    EXPECT_EQ(seen.text, "ANALYSIS_ARE_YOU_SURE_QUIT");
    EXPECT_EQ(seen.caption, "ANALYSIS_CLOSE_PROGRAME");
    EXPECT_EQ(seen.buttons, MessageButtons::OkCancel);
    EXPECT_EQ(seen.icon, MessageIcon::Warning);
    // The numeric values of the answers are pinned too, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(MessageAnswer::Ok), 1);
    EXPECT_EQ(static_cast<int>(MessageAnswer::Cancel), 2);
    // The hook refers to the local "seen", so it must be gone before this test returns.
    CMessageBox::SetAnswerHook({});
}

TEST(MessageBox, AFixedCaptionReachesTheHookAsItIs) {
    MessageBoxRequest seen;
    CMessageBox::SetAnswerHook([&](const MessageBoxRequest& request) {
        seen = request;
        return MessageAnswer::Ok;
    });
    // Both strings are texts and not keys; they must arrive unchanged, including their non-ASCII
    // characters.
    CMessageBox::ShowFixedText(nullptr, "存在同名协议！", "提示", MessageButtons::Ok,
                               MessageIcon::Information);
    EXPECT_EQ(seen.text, "存在同名协议！");
    EXPECT_EQ(seen.caption, "提示");
    EXPECT_EQ(seen.icon, MessageIcon::Information);
    CMessageBox::SetAnswerHook({});
}

} // namespace
