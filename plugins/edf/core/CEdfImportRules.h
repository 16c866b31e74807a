#pragma once
// The rules of the EDF import that need no file: which signals a request
// chooses, the rate of a signal, the stored form of a sample and the values
// of a channel head.

#include "plugins/common/CChannelHeadBuilder.h"
#include "plugins/edf/EdfTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct edf_hdr_struct;
struct edf_param_struct;

namespace QEL::VY7::EDF {

class CEdfImportRules {
public:
    static constexpr std::uint32_t kFirstChannelCode = 60000;

    // With selectByList every listed index below signalCount, in list order,
    // each index once (a repeat would give two channels one code); a null list
    // or a count below 1 chooses nothing. Without it every signal in order.
    static std::vector<int> ChooseSignals(int selectByList, const unsigned long* indexes, int count,
                                          int signalCount);
    // Why the store cannot keep a signal of `samplesPerRecord` samples per
    // data record of `recordDuration` (100-ns units) over `seconds` as one
    // channel: its samples per second are no whole number, more than a
    // channel head holds (FileDataHead::kMaxFrequency), or more than a
    // channel file holds over the file's length. Empty when it can; `rate`
    // is then its samples per second (else 0).
    static std::string StorageFault(int samplesPerRecord, long long recordDuration, long long seconds,
                                    int& rate);
    // A digital value v as the unsigned stored sample: (v as signed 16 bits) + 32768.
    static std::uint16_t ToStored(int digital) {
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(digital) + 32768);
    }
    // (digital max - digital min) / (physical max - physical min); 1.0 for an empty physical range.
    static double ConvertCoef(int digitalMax, int digitalMin, double physicalMax, double physicalMin);
    // The head values of one signal.
    static QEL::VY7::Plugins::ChannelHeadValues HeadValues(const edf_param_struct& signal, int index,
                                                           int rate, const EDF_OleDate& start);
    // The header's start date and time to the second; status 1 when it is no valid date.
    static EDF_OleDate StartOf(const edf_hdr_struct& header);
    // EDF+/BDF+: the patient-name subfield; EDF/BDF: the whole patient field; trailing blanks removed.
    static std::string PatientName(const edf_hdr_struct& header);
};

} // namespace QEL::VY7::EDF
