#pragma once
// What the acquisition program's dialogs need off screen: the suite's folders
// in a scratch folder (texts and defaults from beside the tool), the English
// texts registered, a Qt message loop and a device hub; and saving a window.

#include "acquisition/CDeviceHub.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CQtMessageLoop.h"
#include "suitecommon/CAppPath.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace AcqGallery {

class CAppScene {
public:
    CAppScene();
    ~CAppScene();
    CAppScene(const CAppScene&) = delete;
    CAppScene& operator=(const CAppScene&) = delete;

    bool IsReady() const { return m_ready; }
    QEL::VY7::Common::CAppPath& Paths() { return *m_paths; }
    QEL::UI::CQtMessageLoop& Loop() { return m_loop; }
    QEL::DAq::CDeviceHub& Hub();
    const std::filesystem::path& ProgramFolder() const { return m_programFolder; }

    // Runs the event loop until `done` or the time is up.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within);
    // Lays the window out, draws it and writes it; 0 on success.
    int Save(QWidget& window, const QString& out);

private:
    std::filesystem::path m_root;
    std::filesystem::path m_programFolder;
    std::unique_ptr<QEL::VY7::Common::CAppPath> m_paths;
    QEL::LANGPACK::CQelLangPack m_english;
    QEL::UI::CQtMessageLoop m_loop;
    std::unique_ptr<QEL::DAq::CDeviceHub> m_hub;
    bool m_ready = false;
};

} // namespace AcqGallery
