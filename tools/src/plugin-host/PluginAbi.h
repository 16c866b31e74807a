#pragma once
// The plug-ins as their outside host knows them: the records, callbacks and
// exported names of the EDF library and of EdfConverter, declared here as a
// host declares them from the plug-ins' documentation, without including or
// linking anything of the plug-ins. The layouts are those of the platform's
// natural alignment (64-bit: EDF_ChannelInfo 32 bytes, EDF_BasicInfo 48,
// EDF_ConvertChnInfo 56); the plug-ins' tests check the same figures on their
// own declarations, and the host's tests would fail on any difference.

#include <cstddef>

namespace QEL::Tools::PluginHost {

// (user, code, sub, value); code 1030 progress, 1031 error; 0 answered to a
// progress report asks the plug-in to stop.
using ProgressCallBack = int (*)(void* user, int code, int sub, long value);
// EdfConverter: (seconds done, total seconds) after each 60-s block.
using ConvertEdfCallBack = void (*)(int secondsDone, int totalSeconds);

struct EDF_ChannelInfo {
    int code;
    const wchar_t* label;
    int rate;
    const wchar_t* unit;
};

struct EDF_OleDate {
    double date;
    int status;
};

struct EDF_BasicInfo {
    int fileType;
    EDF_OleDate start;
    int duration;
    int signalCount;
    const EDF_ChannelInfo* signals;
    const wchar_t* patientName;
};

struct EDF_ConvertChnInfo {
    int code;
    int rate;
    char label[32];
    char unit[16];
};

static_assert(sizeof(void*) != 8 || sizeof(EDF_ChannelInfo) == 32, "EDF_ChannelInfo is 32 bytes on 64-bit");
static_assert(sizeof(void*) != 8 || sizeof(EDF_BasicInfo) == 48, "EDF_BasicInfo is 48 bytes on 64-bit");
static_assert(sizeof(EDF_ConvertChnInfo) == 56, "EDF_ConvertChnInfo is 56 bytes");

// A CEDFExport or CEDFImport object: the host provides its storage, one
// pointer wide, and runs the exported constructor and destructor on it.
constexpr std::size_t kEdfObjectSize = sizeof(void*);
constexpr std::size_t kEdfObjectAlign = alignof(void*);

// The exported members of the EDF library (Itanium C++ names).
namespace EdfNames {
constexpr const char* kExportCtor = "_ZN3QEL3VY73EDF10CEDFExportC1EPKw";
constexpr const char* kExportDtor = "_ZN3QEL3VY73EDF10CEDFExportD1Ev";
constexpr const char* kExportGetAll = "_ZN3QEL3VY73EDF10CEDFExport20Export_GetAllChnInfoERiPFiPviilES4_";
constexpr const char* kExportFile = "_ZN3QEL3VY73EDF10CEDFExport14Export_EDFFileEPKwiPKii";
constexpr const char* kImportCtor = "_ZN3QEL3VY73EDF10CEDFImportC1EPKw";
constexpr const char* kImportDtor = "_ZN3QEL3VY73EDF10CEDFImportD1Ev";
constexpr const char* kImportGetInfo = "_ZN3QEL3VY73EDF10CEDFImport17Import_GetEDFInfoEPFiPviilES3_";
constexpr const char* kImportFile = "_ZN3QEL3VY73EDF10CEDFImport14Import_EDFFileEPKwiPKmi";
} // namespace EdfNames

// SdCardReader: records packed to four bytes.
#pragma pack(push, 4)
struct SD_OleDate {
    double date;
    int status;
};
struct SD_IdxInfo {
    int number;
    SD_OleDate start;
    int seconds;
    char patient[48];
    int available;
};
struct SD_EventInfo {
    int sequence;
    int a;
    int b;
    int c;
    int d;
};
#pragma pack(pop)
static_assert(sizeof(SD_IdxInfo) == 72, "SD_IdxInfo is 72 bytes");
static_assert(sizeof(SD_EventInfo) == 20, "SD_EventInfo is 20 bytes");

// TfCardReader: one listed record, packed to four bytes.
#pragma pack(push, 4)
struct TF_IdxInfo {
    int number;
    double startDate;
    int startStatus;
    int seconds;
    int reserved;
};
#pragma pack(pop)
static_assert(sizeof(TF_IdxInfo) == 24, "TF_IdxInfo is 24 bytes");

namespace TfAbi {
using CreateObject = void* (*)();
using FreeObject = void (*)(void*);
using GetIdxInfo = bool (*)(void*, const wchar_t*, TF_IdxInfo**, int*, ProgressCallBack, void*);
using DownLoadFile = bool (*)(void*, const wchar_t*, int);
} // namespace TfAbi

namespace LegacyAbi {
using CreateObject = void* (*)();
using FreeObject = void (*)(void*);
using Open = bool (*)(void*, const wchar_t*, ProgressCallBack, void*);
using Go = bool (*)(void*, const wchar_t*);
using GetDeviceType = bool (*)(void*, int*);
} // namespace LegacyAbi

namespace SdAbi {
using CreateObject = void* (*)();
using FreeObject = void (*)(void*);
using GetIdxInfo = bool (*)(void*, const wchar_t*, SD_IdxInfo**, int*, ProgressCallBack, void*);
using GetEvent = bool (*)(void*, int, SD_EventInfo**, int*);
using GetIdxChannelInfo = bool (*)(void*, int, int**, int*);
using DownLoadFile = bool (*)(void*, const wchar_t*, void*, const int*, int);
using DownLoadFileBK = bool (*)(void*, const wchar_t*, int);
} // namespace SdAbi

} // namespace QEL::Tools::PluginHost
