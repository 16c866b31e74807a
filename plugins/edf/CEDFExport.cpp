/*
 * Forwards the host's calls to one CExportSession, converting wide paths on the way and turning
 * exceptions into null or 0. The constructor creates the session that both export calls share.
 */
#include "plugins/edf/CEDFExport.h"

#include "plugins/common/CPluginText.h"
#include "plugins/edf/core/CExportSession.h"

#include <new>

namespace QEL::VY7::EDF {

using QEL::VY7::Plugins::CPluginText;

// No exception leaves the library: a job that cannot even start answers null or 0.
CEDFExport::CEDFExport(const wchar_t* recordingFolder) {
    try {
        // Failed allocation yields null rather than an exception, and the later calls test for it.
        m_session.reset(new (std::nothrow) CExportSession(CPluginText::WidePath(recordingFolder)));
    } catch (...) {
        m_session.reset();
    }
}

// Defined here because deleting the session needs its complete type, which the header only
// declares.
CEDFExport::~CEDFExport() = default;

const EDF_ChannelInfo* CEDFExport::Export_GetAllChnInfo(int& count, ProgressCallBack callback, void* user) {
    count = 0;
    try {
        return m_session ? m_session->GetAllChnInfo(count, callback, user) : nullptr;
    } catch (...) {
        // The session may have set the count before it threw.
        count = 0;
        return nullptr;
    }
}

int CEDFExport::Export_EDFFile(const wchar_t* edfPath, int selectByList, const int* codes, int count) {
    try {
        return m_session ? m_session->ExportFile(CPluginText::WidePath(edfPath), selectByList, codes, count)
                         : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace QEL::VY7::EDF
