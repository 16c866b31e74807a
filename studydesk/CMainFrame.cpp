/*
 * Runs the data manager's main window: it builds the ribbon, carries out its commands, answers
 * window messages from the cloud parts and the other programs, and serves as the host of
 * CCloudSide. A ribbon click goes to Execute, which asks IsCommandEnabled and then opens a dialog,
 * changes the look or language, or calls m_cloud. In return m_cloud calls the host methods here
 * for message boxes, the login button, the badge, client requests and new dialogs. The window
 * handle, the client and the cloud state depend on each other, so the order of construction and
 * teardown matters.
 */
#include "studydesk/CMainFrame.h"

#include "foundation/uitoolkit/CUpdateUIManager.h"
#include "montageeditor/CProcotolDlg.h"
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/download/CDeviceDataDownloadDlg.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonCommandState.h"
#include "platform/ui/CRibbonElement.h"
#include "platform/ui/CRibbonPanel.h"
#include "platform/ui/CWidgetHandle.h"
#include "studydesk/CAboutDlg.h"
#include "studydesk/CBrowseFolderDlg.h"
#include "studydesk/CardInitDialogs.h"
#include "studydesk/CloudDialogAdapters.h"
#include "studydesk/DeskIcons.h"
#include "studydesk/RemovableDisks.h"
#include "studystore/CCloudPatientFileDao.h"
#include "studystore/CSystemConfigDao.h"
#include "suitecommon/CVY7ProcessComm.h"
#include "suitecommon/CVY7ProcessListener.h"
#include "suitecommon/ProgramWindow.h"
#include "suitecommon/cloud/CCloudLinkClient.h"
#include "suitecommon/cloud/CQELFileHandle.h"
#include "suitecommon/cloud/dialogs/CPSGLoginToQELP.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPalette>
#include <QSettings>
#include <QWidget>

#include <chrono>
#include <ctime>
#include <functional>

namespace fs = std::filesystem;
using QEL::LANGPACK::Tr;
using QEL::UI::CMessageBox;
using QEL::UI::CRibbonCommandState;
using QEL::UI::MessageAnswer;
using QEL::UI::MessageButtons;
using QEL::UI::MessageIcon;
using QEL::UI::RibbonElementKind;
using QEL::UI::RibbonElementSize;

namespace QEL::VY7::StudyDesk {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// CQELFileHandle behind the orchestrator interface.
class CFileHandleOrchestrator : public CICloudOrchestrator {
public:
    CFileHandleOrchestrator(Win32::CIMessageLoop& loop, const _CloudUser* user,
                            Comm::CICloudTransferRequests* client, Comm::CloudFolders folders,
                            Win32::HWND mainWnd, std::function<void(const std::string&)> failureBox)
        : m_handle(loop, user, client, std::move(folders), mainWnd), m_failureBox(std::move(failureBox)) {}
    void OnGetCaseId(std::uint64_t caseId, const std::string& guid) override {
        m_handle.OnGetCaseId(caseId, guid);
    }
    void OnUploadFileResult(std::uint64_t caseId, int result) override {
        m_handle.OnUploadFileResult(caseId, result);
    }
    void OnDownLoadFileResult(std::uint64_t caseId, int result) override {
        m_handle.OnDownLoadFileResult(caseId, result);
    }
    void OnUploadReportResult(std::uint64_t caseId) override { m_handle.OnUploadReportResult(caseId); }
    void OnDownLoadReportResult(std::uint64_t caseId) override { m_handle.OnDownLoadReportResult(caseId); }
    // The row keeps its state and archive; the transfer dialog offers a restart.
    void OnTransferError(std::uint64_t, const std::string&) override {}
    void SetFilesVector(const _CloudPatientFile* files, int count) override {
        m_handle.SetFilesVector(files, count);
    }
    // The handle fills a vector passed to it; the interface returns one by value, so callers get
    // their own list to build rows from.
    std::vector<_CloudPatientFile> GetFilesVector() const override {
        std::vector<_CloudPatientFile> files;
        m_handle.GetFilesVector(files);
        return files;
    }
    void EndAllJobs() override { m_handle.EndAllJobs(); }
    // The four calls that start a transfer pass their result to Tell, so a refusal reaches the
    // user. The two that end one have no result to report.
    void UploadFile(const _CloudPatientFile& file) override { Tell(m_handle.UploadFile(&file)); }
    void EndUploadFile(const _CloudPatientFile& file, int cancel) override {
        m_handle.EndUploadFile(&file, cancel);
    }
    void DownloadFile(const _CloudPatientFile& file) override { Tell(m_handle.DownloadFile(&file)); }
    void EndDownloadFile(const _CloudPatientFile& file, int cancel) override {
        m_handle.EndDownloadFile(&file, cancel);
    }
    void UploadReport(const _CloudPatientFile& file) override { Tell(m_handle.UploadReport(&file)); }
    void DownloadReport(const _CloudPatientFile& file) override { Tell(m_handle.DownloadReport(&file)); }
    void AddFile(const _CloudPatientFile& file) override { m_handle.AddFile(file); }

private:
    // A night being recorded here is refused with a word to the user.
    void Tell(Comm::TransferResult result) const {
        // Other results bring no box from here. The callback is tested because calling an empty
        // std::function throws.
        if (result == Comm::TransferResult::BeingRecorded && m_failureBox)
            m_failureBox("studydesk_data_cloud_platform_study_being_recorded");
    }

    Comm::CQELFileHandle m_handle;
    std::function<void(const std::string&)> m_failureBox;
};

// The looks of the ribbon: blue, black, silver and aqua, as colour schemes.
QPalette LookPalette(const QPalette& base, int look) {
    // Starts from the base palette, so colour roles not set below keep the application's values.
    // Blue has no case of its own: its colours are the starting values, and an unknown look gets
    // them too.
    QPalette palette = base;
    QColor window(0xdb, 0xe6, 0xf4);
    QColor text(Qt::black);
    switch (look) {
        case ID_LOOK_BLACK:
            window = QColor(0x3b, 0x3b, 0x3b);
            text = QColor(0xf0, 0xf0, 0xf0);
            break;
        case ID_LOOK_SILVER:
            window = QColor(0xe4, 0xe6, 0xea);
            break;
        case ID_LOOK_AQUA:
            window = QColor(0xd4, 0xec, 0xf2);
            break;
        default:
            break;
    }
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    return palette;
}

} // namespace

// The order of the steps counts. The window handle comes before the process listener, which is
// given it, and the factories and m_deviceDownload are set before BuildRibbon, whose command
// states depend on the latter. RestoreState needs the finished ribbon. Handing *this to m_cloud
// this early works because its constructor only keeps the reference.
CMainFrame::CMainFrame(UI::CQtMessageLoop& loop, DeskContext context, QWidget* parent)
    : QMainWindow(parent), m_loop(loop), m_context(std::move(context)), m_cloud(*this) {
    setObjectName(QStringLiteral("QEL_VY7_STUDYDESK"));
    // The listener asks for the cloud side on each call, so the destructor can cut the link by
    // setting an empty finder.
    m_listener.SetFinder([this] { return &m_cloud; });
    m_hwnd = UI::CWidgetHandle::Attach(
        this, m_loop, [this](Win32::HWND, Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
            return OnMessage(message, wParam, lParam);
        });
    setCentralWidget(new QWidget(this));
    // The dialogs of the other libraries; tests and the shot tool replace them.
    m_deviceDownload = [](QWidget* parent) {
        Download::CDeviceDataDownloadDlg dialog(Download::CDeviceDataDownloadDlg::kDeviceDownload, L"",
                                                parent);
        dialog.exec();
    };
    m_transferFactory = [this](const _CloudUser* user, CICloudOrchestrator* orchestrator, QWidget* parent) {
        return std::unique_ptr<CITransferDialog>(
            std::make_unique<CTransferDialogAdapter>(user, orchestrator, m_context.sysDB, parent));
    };
    m_dataListFactory = [this](const _CloudUser* user, CICloudOrchestrator* orchestrator, QWidget* parent) {
        return std::unique_ptr<CIDataListDialog>(
            std::make_unique<CDataListAdapter>(m_cloud, user, orchestrator, m_context.sysDB, parent));
    };
    BuildRibbon();
    // Without a client the frame still works: the login command, the case list request and the
    // cloud logout test m_client and do nothing, and no orchestrator is made.
    if (m_context.cloudClient) {
        m_client = std::make_unique<Cloud::CCloudLinkClient>(m_loop, &m_listener);
    }
    if (m_context.processListener) {
        m_processListener =
            std::make_unique<Common::CVY7ProcessListener>(Common::CVY7ProcessComm::kStudyDeskClass, m_hwnd);
        if (m_processListener->Start() == 0) {
            QEL_LOG_WARN("StudyDesk takes no messages from the other programs");
        }
    }
    // Comes after BuildRibbon, which sets the blue look; a stored look then replaces it.
    RestoreState();
    UpdateUI();
}

// The process listener stops first, since it was given m_hwnd and would otherwise outlive the
// handle. The client holds a pointer to m_listener, so it goes while the listener is still whole.
CMainFrame::~CMainFrame() {
    if (m_processListener) {
        m_processListener->Stop();
    }
    // The client first: no listener call reaches a half-gone frame.
    m_client.reset();
    // With an empty finder the listener's Side() gives null, so a late event is dropped.
    m_listener.SetFinder({});
    // The handle before the window, so its last messages never reach a half-destroyed frame.
    Win32::DestroyWindow(m_hwnd);
}

void CMainFrame::BuildRibbon() {
    m_ribbon = new UI::CRibbonBar(this);
    setMenuWidget(m_ribbon);
    m_ribbon->SetMainButton("STUDYDESK_TITLE", DeskIcon(DeskIconKind::Main));

    UI::CRibbonCategory* data = m_ribbon->AddCategory("STUDYDESK_RIBBON_CATEGORY_DOWNLOAD", 1);
    data->AddPanel("STUDYDESK_RIBBON_DOWNLOAD_PANEL")
        ->AddButton(ID_DEVICE_DOWNLOAD, "STUDYDESK_RIBBON_DOWNLOAD_PANEL_BTN_DOWNLOAD",
                    RibbonElementSize::Large, DeskIcon(DeskIconKind::Download));
    data->AddPanel("studydesk_data_import_panel_name")
        ->AddButton(ID_IMPORT, "studydesk_data_import_dlg_import_btn", RibbonElementSize::Large,
                    DeskIcon(DeskIconKind::Import));
    data->AddPanel("studydesk_montage_panel_name")
        ->AddButton(ID_MONTAGE_EDITOR, "studydesk_montage_btn_editor", RibbonElementSize::Large,
                    DeskIcon(DeskIconKind::Montage));

    UI::CRibbonCategory* cloud = m_ribbon->AddCategory("studydesk_data_cloud_platform_category_name", 2);
    cloud->AddPanel("studydesk_data_cloud_platform_panel_login")
        ->AddButton(ID_CLOUD_LOGIN, "studydesk_data_cloud_platform_btn_login", RibbonElementSize::Large,
                    DeskIcon(DeskIconKind::Login));
    UI::CRibbonElement* list =
        cloud->AddPanel("studydesk_data_cloud_platform_panel_data_list")
            ->Add(RibbonElementKind::TipButton, ID_CLOUD_DATA_LIST,
                  "studydesk_data_cloud_platform_btn_view_data_list", RibbonElementSize::Large);
    list->SetIcon(DeskIcon(DeskIconKind::DataList));
    cloud->AddPanel("studydesk_data_cloud_platform_panel_upload_and_down")
        ->AddButton(ID_CLOUD_TRANSFER, "studydesk_data_cloud_platform_btn_show", RibbonElementSize::Large,
                    DeskIcon(DeskIconKind::Transfer));

    UI::CRibbonCategory* help = m_ribbon->AddCategory("daq_ribbon_category_help", 3);
    UI::CRibbonPanel* languagePanel = help->AddPanel("daq_ribbon_panel_language");
    UI::CRibbonElement* language = languagePanel->Add(RibbonElementKind::Menu, ID_LANGUAGE,
                                                      "daq_ribbon_button_language", RibbonElementSize::Large);
    language->SetIcon(DeskIcon(DeskIconKind::Language));
    // Without a language list the menu stays empty and the rest of the ribbon is built as usual.
    if (m_context.languages != nullptr) {
        int added = 0;
        for (const LANGPACK::LangProp* lang : m_context.languages->GetAllLang()) {
            // A command id is ID_LANGUAGE_FIRST plus the language's order, so an order outside the
            // id range would run into other commands. If the range held 10 ids, LAST - FIRST would
            // be 9: orders 0 to 9 fit, and the counter, compared before it is raised, lets the
            // first 10 entries through. Skipped entries count as well.
            if (added++ > static_cast<int>(ID_LANGUAGE_LAST - ID_LANGUAGE_FIRST) || lang->m_nOrder < 0 ||
                lang->m_nOrder > static_cast<int>(ID_LANGUAGE_LAST - ID_LANGUAGE_FIRST)) {
                continue;
            }
            language->AddSubItem(ID_LANGUAGE_FIRST + static_cast<unsigned>(lang->m_nOrder),
                                 lang->m_strDisplay, UI::CaptionKind::PlainText);
        }
    }
    UI::CRibbonElement* looks =
        languagePanel->Add(RibbonElementKind::Menu, ID_LOOK_MENU, "daq_ui_style", RibbonElementSize::Large);
    looks->SetIcon(DeskIcon(DeskIconKind::Style));
    looks->AddSubItem(ID_LOOK_BLUE, "studydesk_look_blue", UI::CaptionKind::LanguageKey);
    looks->AddSubItem(ID_LOOK_BLACK, "studydesk_look_black", UI::CaptionKind::LanguageKey);
    looks->AddSubItem(ID_LOOK_SILVER, "studydesk_look_silver", UI::CaptionKind::LanguageKey);
    looks->AddSubItem(ID_LOOK_AQUA, "studydesk_look_aqua", UI::CaptionKind::LanguageKey);
    help->AddPanel("studydesk_about_panel")
        ->AddButton(ID_APP_ABOUT, "studydesk_about_btn", RibbonElementSize::Large,
                    DeskIcon(DeskIconKind::Main));

    // One handler covers the whole 16-bit id range, so a new button needs a case in Execute but no
    // registration of its own.
    m_ribbon->OnCommand(0, 0xFFFF, [this](Win32::UINT id) { Execute(id); });
    // The check marks are worked out from m_context.languageOrder and m_look at each update.
    // LoadLanguage and SetLook therefore only have to store the new value; there is no old mark to
    // clear.
    m_ribbon->OnUpdateCommand(0, 0xFFFF, [this](CRibbonCommandState& state) {
        const unsigned id = state.GetID();
        state.Enable(IsCommandEnabled(id));
        if (id >= ID_LANGUAGE_FIRST && id <= ID_LANGUAGE_LAST) {
            state.SetCheck(static_cast<int>(id - ID_LANGUAGE_FIRST) == m_context.languageOrder ? 1 : 0);
        } else if (id >= ID_LOOK_BLUE && id <= ID_LOOK_AQUA) {
            state.SetCheck(static_cast<int>(id) == m_look ? 1 : 0);
        }
    });
    // Looks up the login button by its id, so it has to follow the panels. The start state is
    // logged out with the visitor's tooltip.
    RefreshLoginElement(false, CCloudSide::kVisitor);
    SetLook(ID_LOOK_BLUE);
}

// Used both for the ribbon's enabled state and by Execute, so a command shown as disabled is also
// refused when Execute is called directly. An id without a case counts as enabled.
bool CMainFrame::IsCommandEnabled(unsigned id) const {
    switch (id) {
        case ID_CLOUD_DATA_LIST:
        case ID_CLOUD_TRANSFER:
            return m_cloud.IsLoggedIn();
        case ID_DEVICE_DOWNLOAD:
            // Execute calls m_deviceDownload without a test of its own; this check keeps an empty
            // function from being called, which would throw.
            return static_cast<bool>(m_deviceDownload);
        default:
            return true;
    }
}

// True means the command was carried out or its dialog was opened and closed, not that the user
// agreed to anything in it. False stands for a disabled or unknown id, or a language that did not
// load.
bool CMainFrame::Execute(unsigned id) {
    if (!IsCommandEnabled(id)) {
        return false;
    }
    // Undoes the mapping of the language menu: the id ID_LANGUAGE_FIRST + 2 gives the order 2.
    if (id >= ID_LANGUAGE_FIRST && id <= ID_LANGUAGE_LAST) {
        return OnMenuLanguage(static_cast<int>(id - ID_LANGUAGE_FIRST));
    }
    if (id >= ID_LOOK_BLUE && id <= ID_LOOK_AQUA) {
        SetLook(static_cast<int>(id));
        return true;
    }
    switch (id) {
        case ID_DEVICE_DOWNLOAD:
            m_deviceDownload(this);
            return true;
        case ID_IMPORT:
            OnImport();
            return true;
        case ID_CARD_INIT:
            OnCardInit();
            return true;
        case ID_MONTAGE_EDITOR:
            OnMontageEditor();
            return true;
        case ID_APP_ABOUT:
            OnAbout();
            return true;
        case ID_CLOUD_LOGIN:
            OnLoginCommand();
            return true;
        case ID_CLOUD_DATA_LIST:
            m_cloud.ShowDataList();
            return true;
        case ID_CLOUD_TRANSFER:
            m_cloud.ShowTransferDialog();
            return true;
        default:
            return false;
    }
}

// Sets the ribbon's palette and that of each child widget existing now; widgets added later are
// not reached by this call. The colours start from the application's palette and not the ribbon's
// current one, so one look leaves no trace in the next. The value kept in m_look is the command id
// itself, which the check marks and SaveState use.
void CMainFrame::SetLook(int look) {
    m_look = look;
    // A plain child widget does not paint the palette's window colour by itself; this makes Qt
    // fill the background with it.
    m_ribbon->setAutoFillBackground(true);
    m_ribbon->setPalette(LookPalette(QApplication::palette(), look));
    for (QWidget* child : m_ribbon->findChildren<QWidget*>()) {
        child->setPalette(LookPalette(QApplication::palette(), look));
    }
}

void CMainFrame::OnImport() {
    // A set opener takes the place of the dialog completely, which lets the command run without
    // the modal loop below.
    if (m_importOpener) {
        m_importOpener(this);
        return;
    }
    CBrowseFolderDlg dialog(m_loop, m_context.recordDataDir, m_context.sysDB, this);
    dialog.exec();
}

void CMainFrame::OnCardInit() {
    // The disks are listed anew for each call and the list is handed over to the dialog, so a disk
    // plugged in later shows up the next time the command runs.
    std::vector<RemovableDisk> disks = ListRemovableDisks();
    if (disks.empty()) {
        CMessageBox::Show(this, "studydesk_removable_disks_none", "", MessageButtons::Ok, MessageIcon::None);
        return;
    }
    CSelectRemovableDiskDlg dialog(std::move(disks), nullptr);
    dialog.exec();
}

void CMainFrame::OnAbout() {
    if (m_aboutOpener) {
        m_aboutOpener(this);
        return;
    }
    CAboutDlg box(this);
    box.exec();
}

void CMainFrame::OnMontageEditor() {
    Montage::CProcotolDlg dialog(0, nullptr);
    dialog.exec();
}

// One button serves both ways: when logged in it asks and logs out, otherwise it opens the login
// dialog. Cancel in either box changes nothing.
void CMainFrame::OnLoginCommand() {
    if (m_cloud.IsLoggedIn()) {
        if (CMessageBox::Show(this, "studydesk_data_cloud_platform_logout_tip", "", MessageButtons::OkCancel,
                              MessageIcon::Information) == MessageAnswer::Ok) {
            m_cloud.Logout();
        }
        return;
    }
    if (!m_client) {
        return;
    }
    Cloud::CPSGLoginToQELP dialog(m_client.get(), m_context.sysDB, this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    Cloud::CPSGLoginToQELP::LoginTexts texts = dialog.TakeLogin();
    DAL::_ColodLoginUser login;
    login.username = texts.user;
    login.password = texts.password;
    login.state = texts.remember;
    login.last_login = 1;
    // The record waits in m_cloud until OnLogin passes it to RecordLogin and wipes its password.
    // SetLoginRecord makes its own copy, so the two local ones can be wiped right after.
    m_cloud.SetLoginRecord(login);
    // No copy of the password stays here.
    CCloudSide::Wipe(texts.password);
    CCloudSide::Wipe(login.password);
}

// The name decides if there is one; the order counts only for an empty name, which is why
// OnCopyData can pass -1. False means that the language list, the pack or the entry is missing, or
// that the file did not load.
bool CMainFrame::LoadLanguage(const std::string& name, int order) {
    if (m_context.langPack == nullptr || m_context.languages == nullptr) {
        return false;
    }
    const LANGPACK::LangProp* lang =
        name.empty() ? m_context.languages->GetLangByOrder(order) : m_context.languages->GetLangByName(name);
    if (lang == nullptr) {
        return false;
    }
    if (m_context.langPack->LoadFile(lang->m_filePath) == 0) {
        return false;
    }
    // Set only after the file has loaded, so after a failure the check mark stays with the
    // previous language.
    m_context.languageOrder = lang->m_nOrder;
    // Painting is held back while the texts change, so the frame repaints once at the end and not
    // text by text. The two calls must stay paired, or the window would stop drawing.
    setUpdatesEnabled(false);
    Util::UI::CUpdateUIManager::GetInstance()->UpdateUI();
    setUpdatesEnabled(true);
    return true;
}

// Loads the language first, and stores it and tells the other programs only if that worked. If
// storing fails, the language still applies to this run and the others are still told; the failure
// is just logged.
bool CMainFrame::OnMenuLanguage(int order) {
    const LANGPACK::LangProp* lang =
        m_context.languages != nullptr ? m_context.languages->GetLangByOrder(order) : nullptr;
    if (lang == nullptr) {
        QEL_LOG_WARN("no language with the order %d", order);
        return false;
    }
    const std::string name = lang->m_strLanguage;
    if (!LoadLanguage(name, order)) {
        QEL_LOG_WARN("the language %s does not load", name.c_str());
        return false;
    }
    DAL::CSystemConfigDao config(m_context.sysDB);
    if (config.SetDefaultLanguage(name) == 0) {
        QEL_LOG_WARN("the language %s could not be stored", name.c_str());
    }
    // Only the menu path sends these. A language received through OnCopyData is loaded but neither
    // stored nor passed on, so the programs do not keep sending a change back and forth.
    Common::CVY7ProcessComm::ChangeAcquisitionLanguage(name);
    Common::CVY7ProcessComm::ChangeAnalysisLanguage(name);
    Common::CVY7ProcessComm::ChangeLauncherLanguage(name);
    return true;
}

// Handles three requests: exit, raise and change language. The result becomes the reply to the
// sender through OnMessage, so an unknown code, an unknown language or a failed load must return
// false.
bool CMainFrame::OnCopyData(unsigned long long code, const std::string& payload) {
    if (code == Common::CVY7ProcessComm::PROCESS_COMM_EXIT) {
        CloseWithoutAsking();
        return true;
    }
    if (code == Common::CVY7ProcessComm::PROCESS_COMM_RAISE) {
        Common::RaiseProgramWindow(this);
        return true;
    }
    if (code != Common::CVY7ProcessComm::PROCESS_COMM_CHANGE_LANGUAGE) {
        return false;
    }
    // Looked up before loading so that the log can tell an unknown name from a language file that
    // does not load.
    if (m_context.languages == nullptr || m_context.languages->GetLangByName(payload) == nullptr) {
        QEL_LOG_ERROR("another program asked for the unknown language %s", payload.c_str());
        return false;
    }
    if (!LoadLanguage(payload, -1)) {
        QEL_LOG_ERROR("the language %s does not load", payload.c_str());
        return false;
    }
    return true;
}

void CMainFrame::CloseWithoutAsking() {
    QEL_LOG_INFO("the program closes on request");
    // Has to be cleared before close(), because closeEvent reads it to decide whether to ask.
    m_context.confirmExit = false;
    // A dialog of the frame may be open: it ends as on Cancel.
    Common::EndModalDialogs();
    close();
}

// The pointers in lParam belong to the sender and are used only during the call, so they must stay
// valid until it returns. Apart from WM_COPYDATA, the messages answer 0 whether or not anything
// was done.
Win32::LRESULT CMainFrame::OnMessage(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
    switch (message) {
        case Win32::WM_COPYDATA: {
            const auto* data = reinterpret_cast<const Win32::COPYDATASTRUCT*>(lParam);
            if (data == nullptr) {
                return 0;
            }
            std::string payload;
            if (data->lpData != nullptr && data->cbData > 0) {
                // The length comes from cbData, so the data needs no closing zero. If there is
                // one, it is removed: three bytes "de" plus zero give "de", which would otherwise
                // match no language name. Just one zero is taken off.
                payload.assign(static_cast<const char*>(data->lpData), data->cbData);
                if (!payload.empty() && payload.back() == '\0') {
                    payload.pop_back();
                }
            }
            // Nonzero only when the request was carried out, so the sender can tell.
            return OnCopyData(data->dwData, payload) ? 1 : 0;
        }
        // A request without a file is ignored. The cloud side also drops requests while nobody is
        // logged in.
        case WM_CLOUD_UPLOAD_REQUEST:
            if (lParam != 0) {
                m_cloud.OnUploadRequest(*reinterpret_cast<const _CloudPatientFile*>(lParam));
            }
            return 0;
        case WM_CLOUD_DOWNLOAD_REQUEST:
            if (lParam != 0) {
                m_cloud.OnDownloadRequest(*reinterpret_cast<const _CloudPatientFile*>(lParam));
            }
            return 0;
        case WM_CLOUD_PENDING_COUNT:
            // Mode 0 sets the badge to the count: 12 shows "12", 0 clears the text, and 1000 or
            // more shows "999+". Badge looks at the lower 16 bits of the count.
            m_cloud.Badge(static_cast<unsigned>(wParam), 0);
            return 0;
        case Comm::WM_CLOUD_FILE_DECOMPRESS_DONE: {
            // A null lParam gives an empty guid, since building a std::string from a null pointer
            // is not allowed.
            const std::string guid = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            // Tells the dialogs that exist and makes none. EnsureTransferDialog or EnsureDataList
            // would create a dialog just to deliver the message.
            if (m_cloud.TransferDialog() != nullptr) {
                m_cloud.TransferDialog()->OnDownloadFileDecompressDone(guid);
            }
            if (m_cloud.DataList() != nullptr) {
                m_cloud.DataList()->OnDownloadFileDecompressDone(guid);
            }
            return 0;
        }
        case Comm::WM_CLOUD_REPORT_DECOMPRESS_DONE: {
            const std::string record = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            if (m_cloud.DataList() != nullptr) {
                m_cloud.DataList()->OnDecompressReportDone(record);
            }
            // Lowered whether or not the data list exists, so the badge follows the finished work
            // and not the open dialogs: 3 becomes 2.
            m_cloud.LowerBadge();
            return 0;
        }
        case WM_CLOUD_ITEM_DECOMPRESS_DONE:
            if (m_cloud.TransferDialog() != nullptr) {
                m_cloud.TransferDialog()->OnDecompressDone();
            }
            return 0;
        default:
            return 0;
    }
}

// Puts the texts of the current language on the title, the ribbon and the open cloud dialogs. It
// also runs at the end of the constructor, when no cloud dialog exists yet, so each of them is
// tested for null.
void CMainFrame::UpdateUI() {
    setWindowTitle(Q(Tr("STUDYDESK_TITLE")));
    m_ribbon->UpdateUI();
    // The role comes from the user data and may lie outside 0 to 3. Then just the caption is
    // renewed and the tooltip stays as it was; RefreshLoginElement would give it the visitor's
    // text.
    if (m_cloud.GetRole() >= 0 && m_cloud.GetRole() <= 3) {
        RefreshLoginElement(m_cloud.IsLoggedIn(), m_cloud.GetRole());
    } else if (UI::CRibbonElement* login = m_ribbon->FindByID(ID_CLOUD_LOGIN)) {
        login->SetCaptionKey(m_cloud.IsLoggedIn() ? "studydesk_data_cloud_platform_btn_logout"
                                                  : "studydesk_data_cloud_platform_btn_login");
    }
    m_ribbon->RecalcLayout();
    // SuiteCommon's cloud dialogs take the new texts too.
    if (auto* transfer = dynamic_cast<CTransferDialogAdapter*>(m_cloud.TransferDialog());
        transfer != nullptr && transfer->Dialog() != nullptr) {
        transfer->Dialog()->UpdateUI();
    }
    if (auto* list = dynamic_cast<CDataListAdapter*>(m_cloud.DataList());
        list != nullptr && list->Dialog() != nullptr) {
        list->Dialog()->UpdateUI();
    }
    // The rows are built again from the orchestrator's list. After a logout there is no data list,
    // as Logout drops it, so nothing happens here.
    if (m_cloud.DataList() != nullptr && m_cloud.Orchestrator() != nullptr) {
        m_cloud.DataList()->ReBuildList(m_cloud.Orchestrator()->GetFilesVector());
    }
}

void CMainFrame::ShowFailureBox(const std::string& key) {
    CMessageBox::Show(this, key, "", MessageButtons::Ok, MessageIcon::Warning);
}

void CMainFrame::ShowTextBox(const std::string& text) {
    CMessageBox::ShowText(this, text, "", MessageButtons::Ok, MessageIcon::None);
}

// The caption is set as a language key, but the tooltip is a text translated at this moment. That
// is why UpdateUI has to call this again after a language change.
void CMainFrame::RefreshLoginElement(bool loggedIn, int role) {
    UI::CRibbonElement* login = m_ribbon->FindByID(ID_CLOUD_LOGIN);
    if (login == nullptr) {
        return;
    }
    login->SetCaptionKey(loggedIn ? "studydesk_data_cloud_platform_btn_logout"
                                  : "studydesk_data_cloud_platform_btn_login");
    std::string tip;
    switch (role) {
        case 0:
            tip = Tr("studydesk_data_cloud_platform_login_full_rights_tip");
            break;
        case 1:
            tip = Tr("studydesk_data_cloud_platform_login_physician_tip");
            break;
        case 2:
            tip = Tr("studydesk_data_cloud_platform_login_clinician_tip");
            break;
        // Covers CCloudSide::kVisitor, which is 3, and any unknown role, so an unexpected value
        // gets the visitor's tip.
        default:
            tip = Tr("studydesk_data_cloud_platform_login_visitor_tip");
            break;
    }
    if (login->GetWidget() != nullptr) {
        login->GetWidget()->setToolTip(Q(tip));
        login->GetWidget()->update();
    }
    // The data list and transfer buttons depend on IsLoggedIn(). CCloudSide changes its flag
    // before it calls here, so the update sees the new state.
    m_ribbon->UpdateCommands();
}

void CMainFrame::SetBadgeText(const std::string& text) {
    // An empty text arrives when the count is zero or below and is passed on like any other.
    if (UI::CRibbonElement* list = m_ribbon->FindByID(ID_CLOUD_DATA_LIST)) {
        list->SetTipText(text);
    }
}

// A failed write is only logged: the login goes on, and OnLogin requests the case list regardless.
void CMainFrame::RecordLogin(const DAL::_ColodLoginUser& login) {
    DAL::CCloudPatientFileDao rows(m_context.sysDB);
    if (rows.LoginAnUser(login) == 0) {
        QEL_LOG_WARN("the login of a cloud user could not be recorded");
    }
}

void CMainFrame::RequestCaseList() {
    if (!m_client) {
        return;
    }
    // The list starts 365 days back, which is 31,536,000 seconds before now, expressed in local
    // time.
    const std::time_t start = std::time(nullptr) - 365LL * 24 * 3600;
    std::tm local{};
    localtime_r(&start, &local);
    Win32::SYSTEMTIME from;
    // std::tm counts years from 1900 and months from 0, while SYSTEMTIME takes the calendar
    // numbers: 124 and 0 become 2024 and 1. Weekdays start at Sunday as 0 in both, so they need no
    // shift.
    from.wYear = static_cast<std::uint16_t>(local.tm_year + 1900);
    from.wMonth = static_cast<std::uint16_t>(local.tm_mon + 1);
    from.wDayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
    from.wDay = static_cast<std::uint16_t>(local.tm_mday);
    from.wHour = static_cast<std::uint16_t>(local.tm_hour);
    from.wMinute = static_cast<std::uint16_t>(local.tm_min);
    from.wSecond = static_cast<std::uint16_t>(local.tm_sec);
    m_client->GetPatientFileList(&from, nullptr);
}

// CCloudSide::Logout calls this after a failed login and without a client too, so a missing client
// must not be an error.
void CMainFrame::CloudLogout() {
    if (m_client) {
        m_client->Logout();
    }
}

// Null without a client; CCloudSide tests its orchestrator before each use and tries again at the
// next login. The failure callback holds this frame's address, which stays valid because the frame
// owns m_cloud and m_cloud owns the orchestrator.
std::unique_ptr<CICloudOrchestrator> CMainFrame::CreateOrchestrator(const _CloudUser* user) {
    if (!m_client) {
        return nullptr;
    }
    Comm::CloudFolders folders;
    folders.downloadDir = m_context.downloadDir;
    folders.recordDataDir = m_context.recordDataDir;
    folders.sysDBPath = m_context.sysDB;
    return std::make_unique<CFileHandleOrchestrator>(m_loop, user, m_client.get(), std::move(folders), m_hwnd,
                                                     [this](const std::string& key) { ShowFailureBox(key); });
}

// An empty factory gives null, and EnsureTransferDialog passes that on to callers, which test for
// it. As nothing is stored then, the next request tries again.
std::unique_ptr<CITransferDialog> CMainFrame::CreateTransferDialog(const _CloudUser* user,
                                                                   CICloudOrchestrator* orchestrator) {
    // SuiteCommon's transfer dialog plugs in here through the factory.
    return m_transferFactory ? m_transferFactory(user, orchestrator, this) : nullptr;
}

std::unique_ptr<CIDataListDialog> CMainFrame::CreateDataListDialog(const _CloudUser* user,
                                                                   CICloudOrchestrator* orchestrator) {
    // SuiteCommon's data list plugs in here through the factory.
    return m_dataListFactory ? m_dataListFactory(user, orchestrator, this) : nullptr;
}

// The question comes first and the state is saved only once closing is certain; a refused close
// writes nothing. With confirmExit off the box is never shown, as the test stops at the first
// condition.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_context.confirmExit &&
        CMessageBox::Show(this, "studydesk_confirm_exit", "", MessageButtons::OkCancel,
                          MessageIcon::Warning) != MessageAnswer::Ok) {
        event->ignore();
        return;
    }
    SaveState();
    event->accept();
}

// An empty settings path turns saving off. The group and key names must match those in
// RestoreState, or a value would silently fall back to its default.
void CMainFrame::SaveState() const {
    if (m_context.settingsFile.empty()) {
        return;
    }
    QSettings settings(QString::fromStdString(m_context.settingsFile.string()), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Settings"));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("ribbonMinimized"), m_ribbon->IsMinimized());
    settings.setValue(QStringLiteral("look"), m_look);
    settings.endGroup();
}

void CMainFrame::RestoreState() {
    // On a first start the file does not exist yet, and the ribbon keeps the look set by
    // BuildRibbon.
    if (m_context.settingsFile.empty() || !fs::exists(m_context.settingsFile)) {
        return;
    }
    QSettings settings(QString::fromStdString(m_context.settingsFile.string()), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Settings"));
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    m_ribbon->SetMinimized(settings.value(QStringLiteral("ribbonMinimized"), false).toBool());
    // The stored look is a command id and the file can be edited by hand, so it is checked against
    // the range of look ids. A text that is no number reads as 0. A value outside the range gives
    // the blue look, so m_look keeps an id that has a menu entry to check.
    const int look = settings.value(QStringLiteral("look"), static_cast<int>(ID_LOOK_BLUE)).toInt();
    SetLook(look >= static_cast<int>(ID_LOOK_BLUE) && look <= static_cast<int>(ID_LOOK_AQUA)
                ? look
                : static_cast<int>(ID_LOOK_BLUE));
    settings.endGroup();
}

} // namespace QEL::VY7::StudyDesk
