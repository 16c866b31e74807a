#pragma once
// Sleep-stage chart of the report (hypnogram as range bars): one row per stage,
// in the order the stages were added, each with the runs of that stage.

#include "reportcharts/CReportChartsRangeBarEvtCtrl.h"
#include "reportcharts/_ReportChartsVirtualInfo.h"

#include <functional>
#include <map>
#include <vector>

namespace QEL::VY7::ReportCharts {

class REPORTCHARTS_EXPORT CReportChartsRangeBarSleepCtrl : public CReportChartsRangeBarEvtCtrl {
    Q_OBJECT
public:
    // Shows a failure to the user; the default is a warning message box.
    using ErrorNotifier = std::function<void(const std::string& text)>;

    explicit CReportChartsRangeBarSleepCtrl(QWidget* parent = nullptr);
    ~CReportChartsRangeBarSleepCtrl() override;

    // As InitChartRangeBarCtrl, without row grid lines. Returns 1.
    int InitChartBarCtrl(const std::string& title, int showLegend, float titleFontSize, int category,
                         int type);
    // Names a stage code; rows follow the order of these calls. Naming a code
    // again renames it in place.
    void AddVirualSeries(int stageCode, const std::string& name);
    // One row per named stage with the runs whose value (cut to an integer) is
    // its code. Without any named stage the notifier is told "error code : 1"
    // and nothing is drawn. Returns the number of rows; 0 on failure.
    int AddDatas(const std::vector<_ReportChartsVirtualInfo>& runs);

    const std::vector<int>& GetStageOrder() const { return m_stageOrder; }

    // Replaces the notifier of every sleep chart (tests, batch reports); an empty
    // function restores the message box.
    static void SetErrorNotifier(ErrorNotifier notifier);

private:
    std::map<int, std::string> m_stageNames;
    std::vector<int> m_stageOrder;
};

} // namespace QEL::VY7::ReportCharts
