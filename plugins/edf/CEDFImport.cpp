/*
 * Forwards the host's calls to one CImportSession, which keeps its state between reading the
 * header and importing. Paths are converted here, and exceptions become null or 0.
 */
#include "plugins/edf/CEDFImport.h"

#include "plugins/common/CPluginText.h"
#include "plugins/edf/core/CImportSession.h"

#include <new>

namespace QEL::VY7::EDF {

using QEL::VY7::Plugins::CPluginText;

// No exception leaves the library: a job that cannot even start answers null or 0.
CEDFImport::CEDFImport(const wchar_t* edfPath) {
    try {
        // Null after a failed allocation. The catch covers a throw from the path conversion or the
        // session's constructor.
        m_session.reset(new (std::nothrow) CImportSession(CPluginText::WidePath(edfPath)));
    } catch (...) {
        m_session.reset();
    }
}

// The session type is complete here, as its deletion requires.
CEDFImport::~CEDFImport() = default;

const EDF_BasicInfo* CEDFImport::Import_GetEDFInfo(ProgressCallBack callback, void* user) {
    try {
        return m_session ? m_session->GetEDFInfo(callback, user) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

int CEDFImport::Import_EDFFile(const wchar_t* destinationFolder, int selectByList,
                               const unsigned long* indexes, int count) {
    try {
        // Without a session the destination path is not even converted.
        return m_session ? m_session->ImportFile(CPluginText::WidePath(destinationFolder), selectByList,
                                                 indexes, count)
                         : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace QEL::VY7::EDF
