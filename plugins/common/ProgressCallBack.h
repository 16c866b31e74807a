#pragma once
// The progress and error callback every plug-in with a host callback shares,
// and the codes it carries. Plain C types: hosts written in C include it too.
//
// callback(user, code, sub, value): `user` is the host's pointer, passed back
// unchanged. Older hosts of the EDF classes declare code and sub unsigned;
// the bits are the same, so one type with int code and sub serves them all.
// Inside a loop a progress report answered with 0 asks the plug-in to stop;
// the answers to error reports are ignored.
//
//   1030  total units  units done   progress of a conversion
//   1030  100          percent      progress in percent
//   1030  100          100          the conversion has ended successfully
//   1031  2            0            input cannot be opened or is of a wrong kind; an
//                                   output cannot be created; an unsupported variant
//   1031  3            0            input too short, or a file error while converting
//   1031  4            0            stopped on request: the host answered a progress
//                                   report with 0; the job did not complete
//   1031  5            0            nothing to convert

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*ProgressCallBack)(void* user, int code, int sub, long value);

enum PluginReportCode { kPluginProgress = 1030, kPluginError = 1031 };

enum PluginReportSub {
    kPluginPercent = 100,
    kPluginCannotOpen = 2,
    kPluginFileError = 3,
    kPluginStopped = 4,
    kPluginNothingToConvert = 5
};

#ifdef __cplusplus
}
#endif
