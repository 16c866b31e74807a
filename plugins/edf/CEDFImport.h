#pragma once
// Imports signals of an EDF or EDF+ file into a new recording of the
// recording store. Constructed and destroyed by the host; one thread uses an
// object at a time.
//
//   CEDFImport job(L"/tmp/night.edf");
//   const EDF_BasicInfo* info = job.Import_GetEDFInfo(callback, user);
//   unsigned long chosen[] = {0, 3};
//   job.Import_EDFFile(L"/data/Record/{GUID}", 1, chosen, 2);
//
// Each chosen signal becomes channel 60000 + its index at samples per data
// record / record duration samples per second; a digital value v is stored as
// v + 32768. The time index holds one entry per whole second of the file
// (0 ... N-1). The file is copied minute by minute, all chosen signals
// together, with (1030, 100, 100 x b / (minutes + 1)) after minute b.
// BDF/BDF+ files and signals without a whole rate are refused.

#include "plugins/edf/EdfTypes.h"
#include "plugins/edf/edf_export.h"

#include <memory>

namespace QEL::VY7::EDF {

class CImportSession;

class EDF_EXPORT CEDFImport {
public:
    explicit CEDFImport(const wchar_t* edfPath);
    ~CEDFImport();
    // An object owns an open file and a recording: it is not copied.
    CEDFImport(const CEDFImport&) = delete;
    CEDFImport& operator=(const CEDFImport&) = delete;

    // Keeps the callback, opens the file and returns its header, owned by the
    // object; null with (1031, 2, 0) when EDFlib refuses the file (the log
    // names its reason).
    const EDF_BasicInfo* Import_GetEDFInfo(ProgressCallBack callback, void* user);

    // Creates the recording in a folder that holds none and copies the chosen
    // signals (selectByList set: the listed indexes below the signal count,
    // each once; clear: all). 1 when complete; 0 after (1031, 2, 0) for BDF, a
    // rate that is no whole number up to 65535 (nothing is created then) or a
    // recording that cannot be created, (1031, 5, 0) for nothing to import,
    // (1031, 3, 0) for a read or write error, or (1031, 4, 0) when stopped
    // through the callback: the recording is closed holding the minutes done.
    int Import_EDFFile(const wchar_t* destinationFolder, int selectByList, const unsigned long* indexes,
                       int count);

private:
    // The one member: an object is one pointer wide, the storage a host that
    // binds the class by name provides for it.
    std::unique_ptr<CImportSession> m_session;
};

} // namespace QEL::VY7::EDF
