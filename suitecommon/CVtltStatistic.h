#pragma once
// Titration summary between two times for the report: treatment pressure
// (from the ventilator's settings history in the titration database), leak
// (channel 66) and SpO2 (channel 21) of the recording. Each series is read
// when one of its values is first asked for, once. Every getter gives 0 when
// its source is missing or the series is empty. Report thread only.

#include "suitecommon/CQELStatistic.h"
#include "suitecommon/suitecommon_export.h"

#include <cstdint>
#include <filesystem>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CVtltStatistic {
public:
    // `recording` (may be null) is not owned; times are OLE dates.
    CVtltStatistic(QEL::VY7::Buffer::CKXBuffer* recording, const std::filesystem::path& titrationDbPath,
                   double startOle, double endOle);

    int GetPressAvg();
    int GetPressMax();
    int GetPressMin();
    int GetPressMedian();
    int GetPressPercent(double fraction);
    int GetLeakAvg();
    int GetLeakMax();
    int GetLeakMin();
    int GetLeakMedian();
    int GetLeakPercent(double fraction);
    int GetSpO2Avg();
    int GetSpO2Max();
    int GetSpO2Min();
    int GetSpO2Median();
    int GetSpO2Percent(double fraction);

    static constexpr std::uint32_t kLeakChannel = 66;
    static constexpr std::uint32_t kSpO2Channel = 21;

private:
    using Series = CQELStatistic<std::uint16_t>;
    struct Source {
        Series series;
        bool computed = false;
        bool available = true;
    };

    Series* CalculatePress();
    Series* CalculateBuf(std::uint32_t channel, Source& source);

    QEL::VY7::Buffer::CKXBuffer* m_recording;
    std::filesystem::path m_dbPath;
    double m_start;
    double m_end;
    Source m_press;
    Source m_leak;
    Source m_spo2;
};

} // namespace QEL::VY7::Common
