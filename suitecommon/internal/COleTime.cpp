/*
 * Turns a calendar date and time into whole days plus a fraction of a day; 1970-01-01 12:00 gives
 * 25569.5.
 */
#include "suitecommon/internal/COleTime.h"

namespace QEL::VY7::Common::internal {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count with the year before, which puts the leap day last in the counted
    // year.
    y -= m <= 2;
    // Rounds towards minus infinity for negative years, where plain division would round towards
    // zero.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

} // namespace

double COleTime::FromStudyDateTime(const Entity::StudyDateTime& date) {
    constexpr long long kOleEpochFromUnix = -25569; // 1899-12-30
    const long long days =
        DaysFromCivil(date.Year, static_cast<unsigned>(date.Month), static_cast<unsigned>(date.Day)) -
        kOleEpochFromUnix;
    return static_cast<double>(days) + (date.Hour * 3600.0 + date.Minute * 60.0 + date.Second) / 86400.0;
}

} // namespace QEL::VY7::Common::internal
