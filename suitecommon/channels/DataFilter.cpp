/*
 * Thin adapters that turn reference outputs into the pointers SignalPrep takes and pass its
 * success flag back unchanged; no state is kept here.
 */
#include "suitecommon/channels/DataFilter.h"

#include "signalprep/SignalPrep.h"

namespace QEL::VY7::Common::Filter {

namespace {

// Middle of the unsigned 16-bit range, the level that stands for a signal of zero.
constexpr unsigned short kStoredZero = 32768;

} // namespace

bool DataFilter(const int* in, int n, double* coeffs, int order, int* out, int& outCount) {
    return DataPrep_Filter_Int(in, n, coeffs, order, out, &outCount);
}

bool DataFilter(const unsigned short* in, int n, double* coeffs, int order, unsigned short* out,
                int& outCount) {
    return DataPrep_Filter_UnShortFine(in, n, coeffs, order, out, &outCount, 1, kStoredZero);
}

// The cast is unchecked, so state has to point to a real DealPara.
bool DataRemoveDC(const int* in, int* out, int count, void* state) {
    return DataPrep_RemoveDC(in, out, count, static_cast<DealPara*>(state));
}

bool DataRemoveDC(int channelCode, const int* in, int* out, int count, void* state) {
    return DataPrep_RemoveDCNew(channelCode, in, out, count, static_cast<DealPara*>(state));
}

bool DataConvert(int channelCode, const int* in, unsigned short* out, int count) {
    return DataPrep_IntConvertUnShort(channelCode, in, out, count);
}

} // namespace QEL::VY7::Common::Filter
