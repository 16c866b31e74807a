// The ribbon image table: every freedesktop name it gives is one the
// installed themes have (a misspelt name would silently fall back to the
// drawn letter), and the provider it installs serves ribbon buttons.

#include "suitecommon/controls/CRibbonImages.h"

#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CThemeIcon.h"

#include <gtest/gtest.h>

#include <QToolButton>

using namespace QEL::VY7::Common;

TEST(RibbonImages, EveryNameInTheTableIsInAnInstalledTheme) {
    const auto table = RibbonImageTable();
    ASSERT_GT(table.size(), 40U);
    for (const auto& [key, name] : table)
        EXPECT_TRUE(QEL::UI::HasThemeIcon(name.c_str())) << key << " -> " << name;
    EXPECT_EQ(RibbonImageName("ANALYSIS_Ribbon_Category1_OpenFile"), "document-open");
    EXPECT_EQ(RibbonImageName("no_such_key"), "");
}

TEST(RibbonImages, InstalledTheyGiveEveryCaptionedButtonAnImage) {
    InstallRibbonImages();
    QEL::UI::CRibbonBar bar;
    QEL::UI::CRibbonPanel* panel =
        bar.AddCategory("daq_ribbon_category_device", 1)->AddPanel("daq_ribbon_panel_print");
    for (const char* key : {"daq_ribbon_button_print", "daq_ribbon_button_record_start", "no_such_key"}) {
        QEL::UI::CRibbonElement* button = panel->AddButton(1, key, QEL::UI::RibbonElementSize::Large);
        EXPECT_FALSE(qobject_cast<QToolButton*>(button->GetWidget())->icon().isNull()) << key;
    }
    QEL::UI::SetRibbonImageProvider({});
}
