/*
 * Holds the decisions of an import that need no open file: which signals to take, whether a signal
 * fits the recording store, and what its channel head says. The functions keep no state and work
 * from their arguments. The rate that StorageFault yields is the one HeadValues expects.
 */
#include "plugins/edf/core/CEdfImportRules.h"

#include "buffer/CKXBuffer.h"
#include "foundation/utility/COleDate.h"
#include "plugins/common/CPluginText.h"

#include <edflib.h>

#include <algorithm>
#include <cstdio>

namespace QEL::VY7::EDF {

using QEL::VY7::Plugins::CPluginText;

// Keeps the order of the list and drops indexes out of range and repeats: with 4 signals, {3, 0,
// 9, 3} gives {3, 0}. An empty result means there is nothing to import.
std::vector<int> CEdfImportRules::ChooseSignals(int selectByList, const unsigned long* indexes, int count,
                                                int signalCount) {
    std::vector<int> chosen;
    if (selectByList == 0) {
        for (int i = 0; i < signalCount; ++i)
            chosen.push_back(i);
        return chosen;
    }
    if (indexes == nullptr || count < 1)
        return chosen;
    for (int i = 0; i < count; ++i) {
        // Compared as unsigned long before the narrowing to int, so a huge index cannot wrap into
        // range. The max keeps a negative signal count from becoming a huge limit.
        if (indexes[i] >= static_cast<unsigned long>(std::max(signalCount, 0)))
            continue;
        const int index = static_cast<int>(indexes[i]);
        if (std::find(chosen.begin(), chosen.end(), index) == chosen.end())
            chosen.push_back(index);
    }
    return chosen;
}

// Returns an empty text when the signal can be stored, otherwise the reason it cannot. The rate is
// set only on success and stays 0 with every refusal.
std::string CEdfImportRules::StorageFault(int samplesPerRecord, long long recordDuration, long long seconds,
                                          int& rate) {
    using QEL::VY7::Buffer::CKXBuffer;
    using QEL::VY7::Buffer::FileDataHead;
    rate = 0;
    if (samplesPerRecord <= 0 || recordDuration <= 0)
        return "its data records hold no samples";
    // The record duration is in EDFlib's units of 100 ns, so the samples are scaled to match. The
    // product needs 64 bits: 256 samples already give 2,560,000,000.
    const long long scaled = static_cast<long long>(samplesPerRecord) * EDFLIB_TIME_DIMENSION;
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.7g",
                  static_cast<double>(recordDuration) / EDFLIB_TIME_DIMENSION);
    const std::string perRecord =
        std::to_string(samplesPerRecord) + " samples per " + duration + "-s data record";
    // 100 samples in 0.5 s give 1,000,000,000 / 5,000,000 = 200 per second and pass. One sample in
    // 30 s leaves a remainder and is refused.
    if (scaled % recordDuration != 0)
        return perRecord + " are no whole number of samples per second";
    const long long perSecond = scaled / recordDuration;
    if (perSecond > FileDataHead::kMaxFrequency)
        return perRecord + " are " + std::to_string(perSecond) + " samples per second, more than the " +
               std::to_string(FileDataHead::kMaxFrequency) + " a channel holds";
    // Two bytes per sample after the head: 28,800 s at 200 per second take 11,520,000 bytes plus
    // the head.
    const long long bytes = FileDataHead::kSize + std::max(seconds, 0LL) * perSecond * 2;
    if (bytes > CKXBuffer::kMaxChannelFileBytes)
        return std::to_string(seconds) + " s at " + std::to_string(perSecond) + " samples per second are " +
               std::to_string(bytes) + " bytes, more than the " +
               std::to_string(CKXBuffer::kMaxChannelFileBytes) + " a channel file holds";
    rate = static_cast<int>(perSecond);
    return {};
}

// Digital steps per physical unit: -32768 to 32767 over -3276.8 to 3276.7 gives 65535 / 6553.5 =
// 10. An inverted physical range gives a negative factor, and an empty one gives 1 instead of a
// division by zero.
double CEdfImportRules::ConvertCoef(int digitalMax, int digitalMin, double physicalMax, double physicalMin) {
    const double span = physicalMax - physicalMin;
    return span != 0.0 ? static_cast<double>(digitalMax - digitalMin) / span : 1.0;
}

QEL::VY7::Plugins::ChannelHeadValues CEdfImportRules::HeadValues(const edf_param_struct& signal, int index,
                                                                 int rate, const EDF_OleDate& start) {
    QEL::VY7::Plugins::ChannelHeadValues v;
    v.dataID = kFirstChannelCode + static_cast<std::uint32_t>(index);
    // Lossless only for a rate that StorageFault has accepted, since larger values would be cut to
    // 16 bits.
    v.rate = static_cast<std::uint16_t>(rate);
    v.convertCoef = ConvertCoef(signal.dig_max, signal.dig_min, signal.phys_max, signal.phys_min);
    // Trailing blanks are removed first, so the header's padding does not reach the stored label.
    v.label = CPluginText::ToPrintableAscii(CPluginText::TrimRight(signal.label), 16);
    v.unit = CPluginText::ToPrintableAscii(CPluginText::TrimRight(signal.physdimension), 8);
    v.digitalMax = signal.dig_max;
    v.digitalMin = signal.dig_min;
    v.physicalMax = signal.phys_max;
    v.physicalMin = signal.phys_min;
    if (start.status == 0)
        v.deviceStart = QEL::VY7::Buffer::CKXBuffer::GetVY7DateTime(start.date);
    else
        v.deviceStart = {0xFFFF, 255, 255, 255, 255, 255, 254}; // the store's invalid date
    return v;
}

EDF_OleDate CEdfImportRules::StartOf(const edf_hdr_struct& header) {
    const QEL::Util::COleDate::Fields fields{header.startdate_year,
                                             header.startdate_month,
                                             header.startdate_day,
                                             header.starttime_hour,
                                             header.starttime_minute,
                                             header.starttime_second,
                                             0,
                                             0};
    double date = 0.0;
    if (QEL::Util::COleDate::FromFields(fields, date) == 1)
        return {date, 0};
    // The status must be read before the date, because 0.0 is itself a valid day, 1899-12-30.
    return {0.0, 1};
}

std::string CEdfImportRules::PatientName(const edf_hdr_struct& header) {
    // EDFlib fills patient_name only for the plus formats and patient only for the plain ones, so
    // the file type decides which holds the text.
    const bool plus =
        header.filetype == EDFLIB_FILETYPE_EDFPLUS || header.filetype == EDFLIB_FILETYPE_BDFPLUS;
    return CPluginText::TrimRight(plus ? header.patient_name : header.patient);
}

} // namespace QEL::VY7::EDF
