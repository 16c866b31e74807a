/*
 * Turns a list of sleep-stage runs into range-bar rows, one row per registered stage code. Stages
 * must be registered before the runs are added, and their order of registration is the order of
 * the rows from the top. Runs are sorted by code and handed to the base class, which draws them.
 */
#include "reportcharts/CReportChartsRangeBarSleepCtrl.h"

#include "platform/log/CQelLog.h"

#include <QMessageBox>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace QEL::VY7::ReportCharts {

namespace {

CReportChartsRangeBarSleepCtrl::ErrorNotifier& Notifier() {
    // One notifier serves all charts of this class; it is created empty on first use.
    static CReportChartsRangeBarSleepCtrl::ErrorNotifier notifier;
    return notifier;
}

// Cuts toward zero; values beyond the int range (or NaN) are held at its ends.
std::int64_t Cut(double value) {
    // NaN becomes 0, so a run with such a value counts as stage 0.
    if (!(value == value)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

void Notify(const std::string& text) {
    QEL_LOG_ERROR("sleep chart: %s", text.c_str());
    // A notifier that is set replaces the message box, which would otherwise wait for the user.
    if (Notifier()) {
        Notifier()(text);
        return;
    }
    QMessageBox::warning(nullptr, QString(), QString::fromStdString(text));
}

} // namespace

CReportChartsRangeBarSleepCtrl::CReportChartsRangeBarSleepCtrl(QWidget* parent)
    : CReportChartsRangeBarEvtCtrl(parent) {}

CReportChartsRangeBarSleepCtrl::~CReportChartsRangeBarSleepCtrl() = default;

void CReportChartsRangeBarSleepCtrl::SetErrorNotifier(ErrorNotifier notifier) {
    Notifier() = std::move(notifier);
}

int CReportChartsRangeBarSleepCtrl::InitChartBarCtrl(const std::string& title, int showLegend,
                                                     float titleFontSize, int category, int type) {
    const int result = InitChartRangeBarCtrl(title, showLegend, titleFontSize, category, type);
    SetMajorGridLinesShow(0);
    return result;
}

void CReportChartsRangeBarSleepCtrl::AddVirualSeries(int stageCode, const std::string& name) {
    // Registering a code again changes its name but keeps its row.
    if (m_stageNames.find(stageCode) == m_stageNames.end()) {
        m_stageOrder.push_back(stageCode);
    }
    m_stageNames[stageCode] = name;
}

int CReportChartsRangeBarSleepCtrl::AddDatas(const std::vector<_ReportChartsVirtualInfo>& runs) {
    if (m_stageOrder.empty()) {
        Notify("error code : 1");
        return 0;
    }
    if (GetCtrl() == nullptr) {
        return 0;
    }
    int rows = 0;
    for (const int code : m_stageOrder) {
        std::vector<int> starts;
        std::vector<int> durations;
        for (const _ReportChartsVirtualInfo& run : runs) {
            // The fraction is cut first, so 2.7 belongs to stage 2. Runs whose code is not
            // registered appear in no row.
            if (Cut(run.value) != code) {
                continue;
            }
            const std::int64_t start = Cut(run.startMs);
            // Both ends are cut before subtracting: 30000.9 to 60000.2 gives 30000 ms. The
            // difference is taken in 64 bits because it can exceed an int.
            const std::int64_t duration =
                std::clamp<std::int64_t>(Cut(run.endMs) - start, INT32_MIN, INT32_MAX);
            starts.push_back(static_cast<int>(start));
            durations.push_back(static_cast<int>(duration));
        }
        // A stage without runs still adds an empty row, so the rows stay the same from night to
        // night.
        rows = AddSeries(static_cast<int>(starts.size()), durations.data(), starts.data(), m_stageNames[code],
                         1);
    }
    return rows;
}

} // namespace QEL::VY7::ReportCharts
