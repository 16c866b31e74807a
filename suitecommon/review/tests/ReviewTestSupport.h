#pragma once
// Shared pieces of the controller tests: a study in a scratch folder (record
// folder with personal database and the analysis "Default" of a J8 Pro)
// registered as the program's folders, and the containers a host gives the
// controllers.

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/channels/tests/ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ReviewTest {

namespace fs = std::filesystem;
using QEL::VY7::Common::CAppPath;
using QEL::VY7::Common::CInitDatabase;
using QEL::VY7::Curve::CKXContainer;
using QEL::VY7::Curve::CKXCurve;

// A record folder "record" of a J8 Pro with its personal database and the
// analysis "Default", registered for as long as the object lives (the review
// controller reads no system database).
class Study {
public:
    explicit Study(const fs::path& root, bool withAnalysis = true)
        : m_appPath(root / "app", "Analysis", root / "data", root / "documents", true),
          m_previousLang(QEL::VY7::Common::GetCommonLangPack()),
          m_previousPath(QEL::VY7::Common::GetCommonAppPath()) {
        const fs::path record = root / "record";
        fs::create_directories(record);
        m_appPath.SetUsrDataDir(record);
        m_ready = CInitDatabase::InitPersonalDB(m_appPath.GetUsrDBPath(), kDeviceJ8Pro) == 1;
        if (withAnalysis) {
            m_appPath.SetAnalysisName("Default");
            fs::create_directories(m_appPath.GetAnalysisDir());
            m_ready = m_ready &&
                      CInitDatabase::InitSingleAnalysisDB(m_appPath.GetAnalysisDBPath(), kDeviceJ8Pro) == 1;
        }
        QEL::VY7::Common::InitCommonModule(m_previousLang, &m_appPath);
    }
    ~Study() { QEL::VY7::Common::InitCommonModule(m_previousLang, m_previousPath); }
    Study(const Study&) = delete;
    Study& operator=(const Study&) = delete;

    bool IsReady() const { return m_ready; }
    CAppPath& Paths() { return m_appPath; }

private:
    CAppPath m_appPath;
    QEL::LANGPACK::CQelLangPack* m_previousLang;
    CAppPath* m_previousPath;
    bool m_ready = false;
};

// A history-mode signal container without a window, 1160 x 600 pixels.
inline void MakeSignalWindow(CKXContainer& window, int spanMs) {
    const QEL::VY7::Curve::CKXRect rect(0, 0, 1160, 600);
    window.SetDrawRect(&rect);
    window.SetDrawMode(CKXContainer::History);
    window.SetHAxisRange(0, spanMs);
}

// A hypnogram: one stage curve with the window marker of one epoch.
inline void MakeHypnogram(CKXContainer& window) {
    const QEL::VY7::Curve::CKXRect rect(0, 0, 1160, 120);
    window.SetDrawRect(&rect);
    window.SetDrawMode(CKXContainer::History);
    window.SetHAxisRange(0, 8 * 3600000);
    CKXCurve* stages = window.AddCurve(0, CKXCurve::TypeStage, 1);
    stages->AddEvent(CKXCurve::EventGroup0, 0x901, 1, 0, 30000);
    window.HypodispersionCurves();
}

} // namespace ReviewTest
