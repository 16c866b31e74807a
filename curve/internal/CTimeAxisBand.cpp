/*
 * Computes the font, height, texts and label boxes of the time axis. The functions are static and
 * hold no state, so LayLabels has to be given metrics of the same Font that sized the band through
 * Height. Times are whole milliseconds from the OLE epoch, split into day and time of day with
 * floor division, which keeps times before the epoch correct.
 */
#include "curve/internal/CTimeAxisBand.h"

#include <QDate>
#include <QFontMetrics>

#include <algorithm>

namespace QEL::VY7::Curve {

namespace {
constexpr std::int64_t kMsPerDay = 86400000;
// Free pixels between two labels.
constexpr int kLabelGap = 8;
constexpr int kMajorTick = 7;

// C++ division truncates towards zero, which would put -1 ms on day 0; stepping down gives day -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

QFont CTimeAxisBand::Font(int drawHeight) {
    QFont font;
    font.setPixelSize(std::max(12, drawHeight / 70));
    return font;
}

int CTimeAxisBand::Height(int drawHeight) {
    return QFontMetrics(Font(drawHeight)).height() + kMajorTick + 3;
}

QString CTimeAxisBand::Text(std::int64_t clockMs, bool withSeconds) {
    // For -1 ms this yields 86399999 ms into the day, so the text is 23:59:59.
    const std::int64_t secondOfDay = (clockMs - FloorDiv(clockMs, kMsPerDay) * kMsPerDay) / 1000;
    const int hour = static_cast<int>(secondOfDay / 3600);
    const int minute = static_cast<int>(secondOfDay / 60 % 60);
    const int second = static_cast<int>(secondOfDay % 60);
    const auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    QString text = two(hour) + QLatin1Char(':') + two(minute);
    if (withSeconds)
        text += QLatin1Char(':') + two(second);
    return text;
}

QString CTimeAxisBand::DateText(std::int64_t clockMs) {
    // OLE day 0 is 1899-12-30.
    const QDate date = QDate(1899, 12, 30).addDays(FloorDiv(clockMs, kMsPerDay));
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

std::vector<CTimeAxisBand::Label> CTimeAxisBand::LayLabels(const std::vector<Major>& majors, bool withSeconds,
                                                           const QFontMetrics& metrics, int plotLeft,
                                                           int plotRight, int top) {
    std::vector<Label> labels;
    int freeFrom = plotLeft;
    for (const Major& major : majors) {
        const QString text = Text(major.clockMs, withSeconds);
        const int w = metrics.horizontalAdvance(text);
        const QRect box(major.x - w / 2, top, w, metrics.height());
        // A skipped label leaves freeFrom unchanged, so the next one is still measured against the
        // last label kept.
        if (box.left() < freeFrom || box.right() >= plotRight)
            continue;
        labels.push_back({text, box});
        // QRect::right() is the last column inside the box: a box over columns 80 to 119 lets the
        // next start at 128.
        freeFrom = box.right() + 1 + kLabelGap;
    }
    return labels;
}

} // namespace QEL::VY7::Curve
