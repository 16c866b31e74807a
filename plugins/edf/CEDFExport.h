#pragma once
// Exports one recording of the recording store as an EDF+C file. Constructed
// and destroyed by the host; one thread uses an object at a time.
//
//   CEDFExport job(L"/data/Record/{GUID}");
//   int n = 0;
//   const EDF_ChannelInfo* offered = job.Export_GetAllChnInfo(n, callback, user);
//   job.Export_EDFFile(L"/tmp/night.edf", 1, codes, codeCount);
//
// The file starts 2 s after the device start (where the exported data begin),
// holds every chosen channel at its own rate in 1-s data records, with units,
// ranges and labels by channel code, the equipment "QEL Record Convert EDF",
// and one "Data gap" annotation for each stretch of seconds the recording
// lacks (written as physical 0). Reports through the callback: see
// plugins/edf/EdfTypes.h and plugins/common/ProgressCallBack.h.

#include "plugins/edf/EdfTypes.h"
#include "plugins/edf/edf_export.h"

#include <memory>

namespace QEL::VY7::EDF {

class CExportSession;

class EDF_EXPORT CEDFExport {
public:
    explicit CEDFExport(const wchar_t* recordingFolder);
    ~CEDFExport();
    CEDFExport(const CEDFExport&) = delete;
    CEDFExport& operator=(const CEDFExport&) = delete;

    // Keeps the callback, opens the recording and returns the channels it
    // offers (all but Battery and Impedance), owned by the object until the
    // next call or its destruction; null and 0 when it cannot be opened
    // (reported as (1031, 2, 0)) or offers nothing.
    const EDF_ChannelInfo* Export_GetAllChnInfo(int& count, ProgressCallBack callback, void* user);

    // Writes the file with the listed channels (selectByList set: the first
    // offered channel of each code) or with every offered channel. 1 when the
    // file is complete; 0 for a null or empty list, no channel chosen
    // (1031, 5, 0), a file that cannot be created (1031, 2, 0), a failure on
    // the way (1031, 3, 0) or a stop asked through the callback (1031, 4, 0):
    // then no file is left behind.
    int Export_EDFFile(const wchar_t* edfPath, int selectByList, const int* codes, int count);

private:
    // The one member: an object is one pointer wide, the storage a host that
    // binds the class by name provides for it.
    std::unique_ptr<CExportSession> m_session;
};

} // namespace QEL::VY7::EDF
