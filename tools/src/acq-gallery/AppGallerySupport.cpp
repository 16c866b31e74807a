/*
 * Builds a scratch acquisition environment in which a dialog can be created, painted and saved,
 * then takes it down again. The constructor prepares folders, texts and the system database, and
 * callers check IsReady before going on. Hub makes the device hub on first use, while Save and the
 * teardown both rely on PumpUntil to let Qt handle its events.
 */
#include "AppGallerySupport.h"

#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <thread>

namespace fs = std::filesystem;

namespace AcqGallery {

CAppScene::CAppScene() {
    m_programFolder = fs::path(QCoreApplication::applicationDirPath().toStdString());
    m_root = fs::temp_directory_path() / ("acq-gallery-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier run is cleared first.
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    m_paths = std::make_unique<QEL::VY7::Common::CAppPath>(m_programFolder, "Acquisition", m_root / "appdata",
                                                           m_root / "docs", true);
    fs::create_directories(m_paths->GetSysDBPath().parent_path());
    if (m_english.LoadFile(m_paths->GetLanguageDir() / "English.lang") == 0) {
        std::fprintf(stderr, "acq-gallery: no English texts in %s\n", m_paths->GetLanguageDir().c_str());
        // m_ready stays false, and the destructor still cleans up.
        return;
    }
    QEL::LANGPACK::CQelLangPack::SetCurrent(&m_english);
    QEL::VY7::Common::InitCommonModule(&m_english, m_paths.get());
    m_ready = QEL::VY7::Common::CInitDatabase::InitSysDB(m_paths->GetSysDBPath()) == 1;
}

CAppScene::~CAppScene() {
    if (m_hub) {
        m_hub->GetWnd().Close();
        // The condition is never true, so events run for the full 100 ms while the hub still
        // exists.
        PumpUntil([] { return false; }, std::chrono::milliseconds(100));
        m_hub.reset();
    }
    // Unregisters m_paths and m_english before these members are destroyed.
    QEL::VY7::Common::InitCommonModule(nullptr, nullptr);
    QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr);
    std::error_code error;
    fs::remove_all(m_root, error);
}

QEL::DAq::CDeviceHub& CAppScene::Hub() {
    if (!m_hub)
        m_hub = std::make_unique<QEL::DAq::CDeviceHub>(m_loop, m_programFolder / "Battery");
    return *m_hub;
}

bool CAppScene::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more, so a condition met during the last pass counts even after the deadline.
    return done();
}

int CAppScene::Save(QWidget& window, const QString& out) {
    window.show();
    PumpUntil([] { return false; }, std::chrono::milliseconds(150));
    if (!window.grab().save(out)) {
        std::fprintf(stderr, "acq-gallery: cannot write %s\n", out.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

} // namespace AcqGallery
