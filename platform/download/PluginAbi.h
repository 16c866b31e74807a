#pragma once
// The plug-ins as their host knows them: callbacks, records and exported
// names, declared from the plug-ins' documentation without including or
// linking anything of them (the plug-ins stand in a higher tier). The
// download module and the plugin-host tool both load them with these. The
// layouts are those of the platform's natural alignment (64-bit:
// EDF_ChannelInfo 32 bytes, EDF_BasicInfo 48, EDF_ConvertChnInfo 56); the
// plug-ins' tests check the same figures on their own declarations.

#include <cstddef>

namespace QEL::Download::Abi {

// (user, code, sub, value): 1030 progress (total, done; or 100, percent),
// 1031 error (sub 2 cannot open, 3 file error, 4 stopped, 5 nothing to do).
// A progress report answered with 0 asks the plug-in to stop.
using ProgressCallBack = int (*)(void* user, int code, int sub, long value);
constexpr int kProgress = 1030;
constexpr int kError = 1031;
constexpr int kPercent = 100;
constexpr int kCannotOpen = 2;
constexpr int kFileError = 3;
constexpr int kStopped = 4;
constexpr int kNothing = 5;
// EdfConverter: (seconds done, total seconds) after each 60-s block.
using ConvertEdfCallBack = void (*)(int secondsDone, int totalSeconds);

// EDF library: one offered channel (natural layout, 32 bytes on 64-bit).
struct EDF_ChannelInfo {
    int code;
    const wchar_t* label;
    int rate;
    const wchar_t* unit;
};
static_assert(sizeof(void*) != 8 || sizeof(EDF_ChannelInfo) == 32, "EDF_ChannelInfo is 32 bytes on 64-bit");

// EDF library: what an EDF file holds (CEDFImport).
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
static_assert(sizeof(void*) != 8 || sizeof(EDF_BasicInfo) == 48, "EDF_BasicInfo is 48 bytes on 64-bit");

// EdfConverter: one offered channel.
struct EDF_ConvertChnInfo {
    int code;
    int rate;
    char label[32];
    char unit[16];
};
static_assert(sizeof(EDF_ConvertChnInfo) == 56, "EDF_ConvertChnInfo is 56 bytes");

// A CEDFExport or CEDFImport object is one pointer wide; the host provides
// its storage and runs the exported constructor and destructor on it.
constexpr std::size_t kEdfObjectSize = sizeof(void*);
constexpr std::size_t kEdfObjectAlign = alignof(void*);
constexpr const char* kEdfLibrary = "libEDF.so";
constexpr const char* kExportCtor = "_ZN3QEL3VY73EDF10CEDFExportC1EPKw";
constexpr const char* kExportDtor = "_ZN3QEL3VY73EDF10CEDFExportD1Ev";
constexpr const char* kExportGetAll = "_ZN3QEL3VY73EDF10CEDFExport20Export_GetAllChnInfoERiPFiPviilES4_";
constexpr const char* kExportFile = "_ZN3QEL3VY73EDF10CEDFExport14Export_EDFFileEPKwiPKii";
constexpr const char* kImportCtor = "_ZN3QEL3VY73EDF10CEDFImportC1EPKw";
constexpr const char* kImportDtor = "_ZN3QEL3VY73EDF10CEDFImportD1Ev";
constexpr const char* kImportGetInfo = "_ZN3QEL3VY73EDF10CEDFImport17Import_GetEDFInfoEPFiPviilES3_";
constexpr const char* kImportFile = "_ZN3QEL3VY73EDF10CEDFImport14Import_EDFFileEPKwiPKmi";
using ExportCtor = void (*)(void* self, const wchar_t* recordingFolder);
using ExportDtor = void (*)(void* self);
using ExportGetAll = const EDF_ChannelInfo* (*)(void* self, int& count, ProgressCallBack callback,
                                                void* user);
using ExportFile = int (*)(void* self, const wchar_t* path, int selectByList, const int* codes, int count);

// SdCardReader: records packed to four bytes.
#pragma pack(push, 4)
struct SD_OleDate {
    double date;
    int status;
};
// number -1: a damaged index entry (no record marker), listed but never available.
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

constexpr const char* kSdLibrary = "libSdCardReader.so";
namespace Sd {
using CreateObject = void* (*)();
using FreeObject = void (*)(void*);
using GetIdxInfo = bool (*)(void*, const wchar_t*, SD_IdxInfo**, int*, ProgressCallBack, void*);
using GetEvent = bool (*)(void*, int, SD_EventInfo**, int*);
using GetIdxChannelInfo = bool (*)(void*, int, int**, int*);
using GetDeviceInfo = bool (*)(void*, int*, char**, int*);
using DownLoadFile = bool (*)(void*, const wchar_t*, void*, const int*, int);
using DownLoadFileBK = bool (*)(void*, const wchar_t*, int);
} // namespace Sd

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

constexpr const char* kTfLibrary = "libTfCardReader.so";
namespace Tf {
using CreateObject = void* (*)();
using FreeObject = void (*)(void*);
using GetIdxInfo = bool (*)(void*, const wchar_t*, TF_IdxInfo**, int*, ProgressCallBack, void*);
// out[0] the device code, then 32 bytes of device text (36 bytes in all).
using GetDeviceInfo = bool (*)(void*, int*);
using DownLoadFile = bool (*)(void*, const wchar_t*, int);
} // namespace Tf

// LegacyImport: the old recording files converted.
namespace Legacy {
using CreateObject = void* (*)();
using FreeObject = void (*)(void*);
using Open = bool (*)(void*, const wchar_t*, ProgressCallBack, void*);
using Go = bool (*)(void*, const wchar_t*);
using GetDeviceType = bool (*)(void*, int*);
} // namespace Legacy

} // namespace QEL::Download::Abi
