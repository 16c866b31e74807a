#pragma once
// A trend pane over the view tests' small study (J8 Pro "Default"): a
// recording of 1-per-second channels written through CKXBuffer, the default
// trend rows the analysis was made with, and the pane built off screen.

#include "ViewFixture.h"

#include "analysis/panes/CTrendPane.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include "buffer/CKXBuffer.h"
#include "buffer/FileDataHead.h"
#include "studystore/CTrendInfoDao.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace PanesTest {

class TrendStudy {
public:
    TrendStudy() : m_tmp(m_study.Files().Root() / "tmp") {
        Context().m_db.OpenSystemDb(m_study.Files().SysDb());
        UseModelRows(0x60004);
    }

    // The trend table as a new analysis of that model gets it (the model's
    // default rows of the system database).
    void UseModelRows(unsigned deviceType) {
        m_study.Exec("DELETE FROM TrendInfoTable");
        auto model = QEL::VY7::DAL::CTrendInfoDao::GetTrendInfoDao(deviceType);
        ASSERT_TRUE(model);
        ASSERT_EQ(model->Open(m_study.Files().SysDb()), 1);
        QEL::VY7::Entity::TrendInfoMap rows;
        ASSERT_EQ(model->GetAllTrendInfo(rows), 1);
        QEL::VY7::DAL::CTrendInfoDao study(m_study.Files().AnalysisDb());
        ASSERT_EQ(study.SaveTrendInfo(rows), 1);
    }

    // A recording of one 1-per-second channel at exactly these device seconds.
    void RecordSeconds(const std::vector<int>& seconds, std::uint32_t code,
                       const std::vector<std::uint16_t>& values) {
        QEL::VY7::Buffer::FileDataHead h;
        h.version = 2;
        h.timeKind = 3;
        h.deviceType = 0x60004;
        h.dataID = code;
        h.frequency = 1;
        h.bytesPerSample = 2;
        h.convertCoef = 1.0;
        h.zoom = 1.0;
        h.deviceStartTime = {2024, 3, 1, 23, 0, 0, 5};
        h.localStartTime = {2024, 3, 1, 23, 0, 0, 5};
        using QEL::VY7::Buffer::CKXBuffer;
        CKXBuffer recording(0, 4, 0);
        ASSERT_EQ(recording.Open(m_study.RecordingFolder(), CKXBuffer::kModeCreate, &h, 1), 1)
            << recording.GetErrorText();
        for (std::size_t i = 0; i < seconds.size(); ++i) {
            recording.WriteTime(seconds[i], static_cast<std::int64_t>(seconds[i]) * 1000);
            ASSERT_EQ(recording.WriteData(code, &values[i], 2), 1);
        }
        recording.Flush(1);
        recording.Close();
    }

    ViewTest::ViewStudy& Study() { return m_study; }
    QEL::VY7::Analysis::AnalysisContext& Context() { return m_study.Context(); }
    std::filesystem::path Tmp() const { return m_tmp; }

    // 120 s from device second 0: position 2, SpO2 95, unless given.
    void Record(std::vector<ViewTest::Channel> channels = {}) {
        if (channels.empty())
            channels = {ViewTest::SecondValues(19, {2}), ViewTest::SecondValues(21, {95})};
        m_study.Record(0, 120, channels);
    }

    QEL::VY7::Analysis::Panes::CTrendPane& Build() {
        m_pane = std::make_unique<QEL::VY7::Analysis::Panes::CTrendPane>(
            Context(), m_tmp, QEL::VY7::Analysis::Panes::TrendSenders{},
            [this](const std::string& key) { m_boxes.push_back(key); });
        m_pane->Create();
        return *m_pane;
    }
    QEL::VY7::Analysis::Panes::CTrendPane& Pane() { return *m_pane; }

    // Curve ids of the trend area in display order.
    std::vector<unsigned> Ids() const {
        std::vector<unsigned> ids;
        int count = 0;
        auto* const* curves = m_pane->TrendArea().GetAllCurves(count);
        for (int i = 0; i < count; ++i)
            ids.push_back(curves[i]->GetID());
        return ids;
    }

    // Keeps only the trend rows of these ids.
    void KeepRows(const std::set<int>& ids) {
        std::string list;
        for (int id : ids)
            list += (list.empty() ? "" : ",") + std::to_string(id);
        m_study.Exec("DELETE FROM TrendInfoTable WHERE WaveIndex NOT IN (" + list + ")");
    }

    const std::vector<std::string>& Boxes() const { return m_boxes; }

private:
    ViewTest::ViewStudy m_study;
    std::filesystem::path m_tmp;
    std::vector<std::string> m_boxes;
    std::unique_ptr<QEL::VY7::Analysis::Panes::CTrendPane> m_pane;
};

} // namespace PanesTest
