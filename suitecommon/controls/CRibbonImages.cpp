/*
 * Maps ribbon caption keys to theme icon names and plugs that lookup into the ribbon code. One
 * static table feeds both the full listing and the single lookup. InstallRibbonImages registers a
 * callback that the ribbon code can call with a button's key and caption; the callback looks the
 * key up and lets ThemeIcon build the icon. Until it has been called, this table has no effect on
 * the ribbons.
 */
#include "suitecommon/controls/CRibbonImages.h"

#include "platform/ui/CThemeIcon.h"

#include <QString>

#include <map>
#include <string_view>

namespace QEL::VY7::Common {

namespace {

// The map is built on the first call and then shared by reference for the rest of the run. Its
// string_view keys and char pointers refer to string literals, which live as long as the program;
// an entry made from a temporary string would dangle. Keys are compared byte by byte, so case
// matters. Should a key be listed twice, the map keeps the first entry and drops the later one
// without any message.
const std::map<std::string_view, const char*>& Table() {
    static const std::map<std::string_view, const char*> table = {
        // Acquisition
        {"daq_ribbon_button_patient", "contact-new"},
        {"daq_ribbon_button_record_start", "media-record"},
        {"daq_ribbon_button_record_stop", "media-playback-stop"},
        {"daq_ribbon_button_record_error", "dialog-warning"},
        {"daq_ribbon_button_print", "document-print"},
        {"daq_ribbon_button_preview", "document-print-preview"},
        {"daq_ribbon_button_preview_next", "go-next"},
        {"daq_ribbon_button_preview_pre", "go-previous"},
        {"daq_ribbon_button_preview_zoomin", "zoom-in"},
        {"daq_ribbon_button_preview_zoomout", "zoom-out"},
        {"daq_ribbon_button_device_info", "dialog-information"},
        {"daq_ribbon_button_impedance_detection", "network-wired"},
        {"daq_ribbon_button_biological_calibration", "emblem-system"},
        {"daq_ribbon_button_time_synchronization", "appointment-soon"},
        {"daq_ribbon_button_freeze", "media-playback-pause"},
        {"daq_ribbon_button_save_image", "camera-photo"},
        {"daq_ribbon_button_help", "help-contents"},
        {"daq_ribbon_button_language", "preferences-desktop-locale"},
        {"daq_ribbon_button_about", "help-about"},
        {"daq_ribbon_button_first_screen", "go-first"},
        {"daq_ribbon_button_pre_screen", "go-previous"},
        {"daq_ribbon_button_next_screen", "go-next"},
        {"daq_ribbon_button_last_screen", "go-last"},
        {"daq_ribbon_button_straightedge", "format-justify-fill"},
        {"daq_ribbon_button_callipers", "object-flip-horizontal"},
        {"daq_ribbon_button_magnifier", "edit-find"},
        {"daq_ribbon_button_forward", "media-seek-forward"},
        {"daq_ribbon_button_backward", "media-seek-backward"},
        {"daq_ui_style", "preferences-desktop-theme"},
        // Titration
        {"TITRATE_RIBBON_PANEL_SUBMIT_OK", "document-send"},
        {"TITRATE_RIBBON_PANEL_SUBMIT_SHOW", "view-restore"},
        {"TITRATE_RIBBON_PANEL_SUBMIT_START", "media-playback-start"},
        {"TITRATE_RIBBON_PANEL_SUBMIT_STOP", "media-playback-stop"},
        {"TITRATE_RIBBON_PANEL_SETTING_MORE", "document-properties"},
        // Review
        {"ANALYSIS_Ribbon_Category1_OpenFile", "document-open"},
        {"ANALYSIS_Ribbon_Category1_StartAnalysis", "system-run"},
        {"ANALYSIS_Ribbon_Category1_FirstScreen", "go-first"},
        {"ANALYSIS_Ribbon_Category1_PreviousScreen", "go-previous"},
        {"ANALYSIS_Ribbon_Category1_NextScreen", "go-next"},
        {"ANALYSIS_Ribbon_Category1_LastScreen", "go-last"},
        {"ANALYSIS_Ribbon_Category1_Straightedge", "format-justify-fill"},
        {"ANALYSIS_Ribbon_Category1_Callipers", "object-flip-horizontal"},
        {"ANALYSIS_Ribbon_Category1_Magnifier", "edit-find"},
        {"ANALYSIS_Ribbon_Category1_LoadWorkspace", "document-open-recent"},
        {"ANALYSIS_Ribbon_Category1_SaveWorkspace", "document-save"},
        {"ANALYSIS_Properties_AutoBackwardTurn", "media-seek-backward"},
        {"ANALYSIS_Properties_AutoPreTurn", "media-seek-forward"},
        {"ANALYSIS_Ribbon_Category2_ModuleRules", "preferences-system"},
        {"ANALYSIS_Ribbon_Category4_GeneralSetting", "preferences-desktop"},
        {"ANALYSIS_Ribbon_Category4_SettingWIE", "preferences-other"},
        {"ANALYSIS_Ribbon_Category5_Report", "x-office-document-template"},
        {"ANALYSIS_Ribbon_Category5_OutputEDF", "document-save-as"},
        {"ANALYSIS_Ribbon_Category5_Print", "document-print"},
        {"ANALYSIS_Ribbon_Category5_PrintPreview", "document-print-preview"},
        // StudyDesk
        {"STUDYDESK_RIBBON_DOWNLOAD_PANEL_BTN_DOWNLOAD", "emblem-downloads"},
        {"studydesk_data_import_dlg_import_btn", "document-open"},
        {"studydesk_montage_btn_editor", "preferences-desktop-peripherals"},
        {"studydesk_data_cloud_platform_btn_login", "dialog-password"},
        {"studydesk_data_cloud_platform_btn_show", "network-transmit-receive"},
        {"studydesk_about_btn", "help-about"},
        {"vy7_close", "application-exit"},
    };
    return table;
}

} // namespace

// Copies every entry into strings that the caller owns. The order is that of the map, not of the
// source text: capitals sort before small letters, so ANALYSIS_Properties_AutoBackwardTurn comes
// first and vy7_close last. Names can repeat, since several keys share an icon: go-previous stands
// for three of them.
std::vector<std::pair<std::string, std::string>> RibbonImageTable() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, name] : Table())
        out.emplace_back(std::string(key), name);
    return out;
}

std::string RibbonImageName(const std::string& captionKey) {
    // The string converts to a string_view for the search, so no copy of the key is made.
    const auto found = Table().find(captionKey);
    // The end check has to come before the entry is read. For example, daq_ribbon_button_freeze
    // gives media-playback-pause, while an unlisted key gives an empty string.
    return found != Table().end() ? found->second : std::string();
}

void InstallRibbonImages() {
    // The lambda captures nothing and reads the static table at call time, so it can be kept and
    // called long after this function has returned.
    QEL::UI::SetRibbonImageProvider([](const std::string& key, const std::string& caption) -> QIcon {
        // Buttons without a caption carry their own picture (the stage buttons).
        if (key.empty() && caption.empty())
            return QIcon();
        const std::string name = RibbonImageName(key);
        // A key without an entry arrives here as an empty name rather than ending early, so
        // ThemeIcon still receives the caption to work with. The same happens to a button that has
        // a caption but no key.
        return QEL::UI::ThemeIcon(name.c_str(), QString::fromStdString(caption));
    });
}

} // namespace QEL::VY7::Common
