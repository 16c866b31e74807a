/*
 * Keeps two process-wide pointers, set without locking, and answers text and folder requests
 * through them, falling back to the language pack's Tr or a default folder layout while the
 * pointer is null.
 */
#include "reportkit/ReportModule.h"

#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/CAppPath.h"

namespace QEL::VY7::Report {

namespace {
QEL::LANGPACK::CQelLangPack* g_langPack = nullptr;
QEL::VY7::Common::CAppPath* g_appPath = nullptr;
} // namespace

void InitReportModule(QEL::LANGPACK::CQelLangPack* langPack, QEL::VY7::Common::CAppPath* appPath) {
    g_langPack = langPack;
    g_appPath = appPath;
}

QEL::LANGPACK::CQelLangPack* GetReportLangPack() {
    return g_langPack;
}

QEL::VY7::Common::CAppPath* GetReportAppPath() {
    return g_appPath;
}

std::string ReportText(const char* key) {
    if (key == nullptr || *key == '\0')
        return {};
    if (g_langPack != nullptr)
        return (*g_langPack)[key];
    return QEL::LANGPACK::Tr(key);
}

std::filesystem::path GetReportTmpDir() {
    if (g_appPath != nullptr)
        return g_appPath->GetTmpDir();
    // Built on the first call that needs it, then shared by later ones.
    static const QEL::VY7::Common::CAppPath fallback;
    return fallback.GetTmpDir();
}

} // namespace QEL::VY7::Report
