#pragma once
// Records the EDF library hands to its host, and the host callback.
//
// Layout: the records hold pointers, so they take the natural layout of the
// platform (64-bit here: EDF_ChannelInfo is 32 bytes, EDF_BasicInfo 48, with
// padding after each int that precedes a pointer or double). Wide strings are
// wchar_t (UTF-32 here), NUL-terminated, owned by the object that returned them
// and valid until its next call of the same kind or its destruction.

#include "plugins/common/ProgressCallBack.h"

namespace QEL::VY7::EDF {

// The host callback: (user, code, sub, value). Older hosts declare code and sub
// unsigned; the bits are the same. Codes: see plugins/common/ProgressCallBack.h,
// including (1031, 4, 0) for a job stopped on request.
using ProgressCallBack = ::ProgressCallBack;

// One channel offered for export, or one signal of an EDF file.
struct EDF_ChannelInfo {
    int code;             // export: channel code; import: signal index from 0
    const wchar_t* label; // export: the channel head's label; import: the EDF label without trailing blanks
    int rate;             // export: samples per second; import: samples per data record
    const wchar_t* unit;  // export: the head's unit; import: the EDF physical dimension
};

// An OLE date with its validity, as the host's date type holds it.
struct EDF_OleDate {
    double date; // days since 1899-12-30 00:00, the fraction the time of day
    int status;  // 0 valid, 1 invalid
};

// The header of an EDF file as the import reads it.
struct EDF_BasicInfo {
    int fileType;                   // 0 EDF, 1 EDF+, 2 BDF, 3 BDF+
    EDF_OleDate start;              // start date and time, to the second
    int duration;                   // whole seconds
    int signalCount;                // annotation signals not counted
    const EDF_ChannelInfo* signals; // signalCount entries
    const wchar_t* patientName;     // EDF+: the name subfield; EDF: the whole patient field
};

} // namespace QEL::VY7::EDF
