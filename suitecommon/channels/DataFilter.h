#pragma once
// The channel filter functions as plain calls, forwarding to SignalPrep for
// hosts that filter outside a channel's chain. Each returns SignalPrep's result.

#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common::Filter {

// FIR over raw samples (DataPrep_Filter_Int): n - order outputs.
SUITECOMMON_EXPORT bool DataFilter(const int* in, int n, double* coeffs, int order, int* out, int& outCount);
// FIR over stored samples around 32768 (DataPrep_Filter_UnShortFine).
SUITECOMMON_EXPORT bool DataFilter(const unsigned short* in, int n, double* coeffs, int order,
                                   unsigned short* out, int& outCount);
// DC removal with the 256-sample start (DataPrep_RemoveDC); state is a DealPara.
SUITECOMMON_EXPORT bool DataRemoveDC(const int* in, int* out, int count, void* state);
// DC removal with windows by channel code (DataPrep_RemoveDCNew).
SUITECOMMON_EXPORT bool DataRemoveDC(int channelCode, const int* in, int* out, int count, void* state);
// 16-bit conversion (DataPrep_IntConvertUnShort).
SUITECOMMON_EXPORT bool DataConvert(int channelCode, const int* in, unsigned short* out, int count);

} // namespace QEL::VY7::Common::Filter
