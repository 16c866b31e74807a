#include "suitecommon/CommonModule.h"

#include "suitecommon/controls/CRibbonImages.h"

#include <atomic>

namespace QEL::VY7::Common {

namespace {
// Set once on the UI thread before any worker starts; atomics keep a late
// reader on another thread well-defined.
std::atomic<QEL::LANGPACK::CQelLangPack*> g_langPack{nullptr};
std::atomic<CAppPath*> g_appPath{nullptr};
} // namespace

void InitCommonModule(QEL::LANGPACK::CQelLangPack* langPack, CAppPath* appPath) {
    g_langPack = langPack;
    g_appPath = appPath;
    InstallRibbonImages();
}

QEL::LANGPACK::CQelLangPack* GetCommonLangPack() {
    return g_langPack;
}

CAppPath* GetCommonAppPath() {
    return g_appPath;
}

} // namespace QEL::VY7::Common
