#pragma once
// The data manager's window: a ribbon over an empty view. Its work is done in
// dialogs opened from the ribbon: the import of record folders, the cloud
// login, data list and transfer dialogs, the montage editor, the language
// menu and the looks. It joins the language refresh, takes the inter-program
// messages of the class "QEL_VY7_STUDYDESK" and keeps the cloud side.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/Win32Types.h"
#include "studydesk/CCloudLinkListener.h"
#include "studydesk/CCloudSide.h"

#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace QEL::LANGPACK {
class CQelLangPack;
class CLangPackHelper;
} // namespace QEL::LANGPACK
namespace QEL::UI {
class CQtMessageLoop;
class CRibbonBar;
} // namespace QEL::UI
namespace QEL::Cloud {
class CCloudLinkClient;
}
namespace QEL::VY7::Common {
class CVY7ProcessListener;
}

namespace QEL::VY7::StudyDesk {

// Commands of the frame.
enum DeskCommand : unsigned {
    ID_DEVICE_DOWNLOAD = 28673,
    ID_CARD_INIT = 28672,
    ID_MONTAGE_EDITOR = 28674,
    ID_LANGUAGE = 28675,
    ID_CLOUD_LOGIN = 28676,
    ID_CLOUD_DATA_LIST = 28677,
    ID_CLOUD_TRANSFER = 28678,
    ID_IMPORT = 28682,
    ID_LANGUAGE_FIRST = 10000,
    ID_LANGUAGE_LAST = 10100,
    ID_LOOK_BLUE = 32831,
    ID_LOOK_BLACK = 32832,
    ID_LOOK_SILVER = 32833,
    ID_LOOK_AQUA = 32834,
    ID_LOOK_MENU = 32830,
    ID_APP_ABOUT = 57664,
};

// Messages the cloud parts send to the main window.
inline constexpr Win32::UINT WM_CLOUD_UPLOAD_REQUEST = 0x488;
inline constexpr Win32::UINT WM_CLOUD_DOWNLOAD_REQUEST = 0x489;
inline constexpr Win32::UINT WM_CLOUD_PENDING_COUNT = 0x48A;
inline constexpr Win32::UINT WM_CLOUD_ITEM_DECOMPRESS_DONE = 0xA84;

struct DeskContext {
    LANGPACK::CQelLangPack* langPack = nullptr;
    LANGPACK::CLangPackHelper* languages = nullptr;
    int languageOrder = -1;
    std::filesystem::path sysDB;
    std::filesystem::path recordDataDir;
    std::filesystem::path downloadDir;
    // Window and ribbon state; empty: not kept.
    std::filesystem::path settingsFile;
    // Start the cloud client (off in tests that fake the cloud).
    bool cloudClient = true;
    // Listen for the other programs' messages.
    bool processListener = true;
    // Ask before closing.
    bool confirmExit = true;
};

class CMainFrame : public QMainWindow, public Util::UI::CIUpdateUI, public CICloudDeskHost {
    Q_OBJECT
public:
    using DialogOpener = std::function<void(QWidget* parent)>;
    using TransferDialogFactory =
        std::function<std::unique_ptr<CITransferDialog>(const _CloudUser*, CICloudOrchestrator*, QWidget*)>;
    using DataListFactory =
        std::function<std::unique_ptr<CIDataListDialog>(const _CloudUser*, CICloudOrchestrator*, QWidget*)>;

    CMainFrame(UI::CQtMessageLoop& loop, DeskContext context, QWidget* parent = nullptr);
    ~CMainFrame() override;

    void UpdateUI() override;

    // Commands by id, as the ribbon runs them.
    bool Execute(unsigned id);
    // The language of the menu with this order; false when nothing changed.
    bool OnMenuLanguage(int order);
    // WM_COPYDATA of another program: code 1 closes without the exit
    // question, code 2 switches to the named language, code 3 raises the
    // window; true only when the request was carried out.
    bool OnCopyData(unsigned long long code, const std::string& payload);
    // The close request of another program or a stop signal: open dialogs
    // end as on Cancel, then the frame closes without asking.
    void CloseWithoutAsking();

    // Places for the dialogs that live elsewhere (unset: the command is off).
    // The frame plugs in the download module's device-download dialog and
    // SuiteCommon's transfer dialog and data list; tests replace them.
    void SetDeviceDownloadOpener(DialogOpener opener) { m_deviceDownload = std::move(opener); }
    void SetTransferDialogFactory(TransferDialogFactory factory) { m_transferFactory = std::move(factory); }
    void SetDataListFactory(DataListFactory factory) { m_dataListFactory = std::move(factory); }
    // The import dialog's run (tests and the shot tool replace it).
    void SetImportOpener(DialogOpener opener) { m_importOpener = std::move(opener); }
    // The About box's run (tests and the shot tool replace it).
    void SetAboutOpener(DialogOpener opener) { m_aboutOpener = std::move(opener); }

    UI::CRibbonBar* GetRibbon() const { return m_ribbon; }
    CCloudSide& GetCloudSide() { return m_cloud; }
    CCloudLinkListener& GetListener() { return m_listener; }
    Win32::HWND GetHandle() const { return m_hwnd; }
    int GetLanguageOrder() const { return m_context.languageOrder; }
    int GetLook() const { return m_look; }
    // Whether the command is enabled now (the ribbon's update rule).
    bool IsCommandEnabled(unsigned id) const;

    // CICloudDeskHost
    void ShowFailureBox(const std::string& key) override;
    void ShowTextBox(const std::string& text) override;
    void RefreshLoginElement(bool loggedIn, int role) override;
    void SetBadgeText(const std::string& text) override;
    void RecordLogin(const DAL::_ColodLoginUser& login) override;
    void RequestCaseList() override;
    void CloudLogout() override;
    std::unique_ptr<CICloudOrchestrator> CreateOrchestrator(const _CloudUser* user) override;
    std::unique_ptr<CITransferDialog> CreateTransferDialog(const _CloudUser* user,
                                                           CICloudOrchestrator* orchestrator) override;
    std::unique_ptr<CIDataListDialog> CreateDataListDialog(const _CloudUser* user,
                                                           CICloudOrchestrator* orchestrator) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildRibbon();
    void SetLook(int look);
    void OnLoginCommand();
    void OnImport();
    void OnCardInit();
    void OnMontageEditor();
    void OnAbout();
    void ApplyLanguageTexts();
    bool LoadLanguage(const std::string& name, int order);
    Win32::LRESULT OnMessage(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam);
    void SaveState() const;
    void RestoreState();

    UI::CQtMessageLoop& m_loop;
    DeskContext m_context;
    UI::CRibbonBar* m_ribbon = nullptr;
    Win32::HWND m_hwnd = nullptr;
    int m_look = ID_LOOK_BLUE;
    CCloudSide m_cloud;
    CCloudLinkListener m_listener;
    std::unique_ptr<Cloud::CCloudLinkClient> m_client;
    std::unique_ptr<Common::CVY7ProcessListener> m_processListener;
    DialogOpener m_deviceDownload;
    DialogOpener m_importOpener;
    DialogOpener m_aboutOpener;
    TransferDialogFactory m_transferFactory;
    DataListFactory m_dataListFactory;
};

} // namespace QEL::VY7::StudyDesk
