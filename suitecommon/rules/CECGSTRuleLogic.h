#pragma once
// Logic of the ST-segment page: how many QRS complexes are averaged and the
// four measuring points I, J, ST and K (milliseconds from the R wave), and
// the beat preview: one second around the sixth R wave of the analysis, read
// from the recording's ECG channel.
//
// Time base: the ECG pass stores R waves on the review axis, which is the
// recording's device time less 2000 ms. The preview therefore asks the
// recording for S + 2000 to E + 2000 ms (device time) and indexes the samples
// it gets from S (review axis). It steps by the channel's own sample rate and
// never reads past the samples the recording returned.

#include "suitecommon/rules/CRulePageLogic.h"

#include "studystore/entity/EcgRWaveInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace QEL::VY7::Buffer {
class CKXBuffer;
}

namespace QEL::VY7::Common::Rules {

struct STPreviewPlan {
    // R wave, start and end of the whole seconds around it (review axis).
    int r = 0;
    int s = 0;
    int e = 0;
    // What the recording is asked for (device time).
    int requestStart = 0;
    int requestEnd = 0;
    // Index of the sample 500 ms before R in the returned data.
    int first = 0;
    int frequency = 0;
};

struct STPreviewCurve {
    // (ms from R, sample), -500 to 500.
    std::vector<std::pair<int, int>> points;
    int low = 0;
    int high = 65535;
};

class SUITECOMMON_EXPORT CECGSTRuleLogic : public CRulePageLogic {
public:
    static constexpr int kQrsCombo = 7187;
    static constexpr int kFirstPointEdit = 7189;
    static constexpr int kPointLow = -500;
    static constexpr int kPointHigh = 500;
    static constexpr int kMinRWaves = 16;
    static constexpr int kRWaveUsed = 5;
    static constexpr int kReviewOffsetMs = 2000;
    static constexpr std::array<int, 4> kQrsNumbers{8, 12, 16, 20};

    // I, J, ST, K: label ids 1 to 4, label types 0xC01 to 0xC04.
    enum Point { I, J, ST, K };

    // Reads the R waves of the analysis at `dbPath`.
    CECGSTRuleLogic(unsigned model, std::filesystem::path dbPath, CAnalysisRules* rules,
                    CIAnalysisRuleHandler* handler, CRulePageSurface* surface);

    void Load();
    const std::vector<Entity::EcgRWaveInfo>& RWaves() const { return m_rWaves; }
    // The combo entry (-1: none, for a count that is not one of the four).
    int QrsIndex() const { return m_qrsIndex; }
    int SavedQrsIndex() const { return m_savedQrsIndex; }
    void SelectQrs(int index) { m_qrsIndex = index; }
    const std::string& Text(Point point) const { return m_texts[point]; }
    void SetText(Point point, const std::string& text) { m_texts[point] = text; }
    // A text that passes the point check (-500..500), or a balloon at its edit.
    bool CheckPoint(Point point, int& value) const;
    // A label was dragged to `time`: the edit of label `id` (1 to 4) takes
    // the time; false for another id.
    bool OnLabelMoved(unsigned id, int time);

    // The ECG channel of the preview: the last analysed one, else the last
    // current one; -1 when none.
    int PreviewChannel() const;
    // The R wave the preview is centred on; false (with the warning shown
    // once) when the analysis has too few.
    bool PreviewRWave(int& r);
    static STPreviewPlan PlanPreview(int r, int frequency);
    static STPreviewCurve BuildPreview(const STPreviewPlan& plan, const std::uint16_t* data, int count);
    // Everything above against a recording; false when there is nothing to show.
    bool LoadPreview(Buffer::CKXBuffer* recording, STPreviewCurve& curve);
    // The channel's sample rate from the study's channel table, else from the
    // recording; 0 when neither knows it.
    int ChannelFrequency(int wave, Buffer::CKXBuffer* recording) const;

    bool Check() override;
    bool HasChanged() const override;
    bool SetInfoToSignalDB(const std::filesystem::path& path) override;

private:
    int RuleValue(Point point) const;

    std::vector<Entity::EcgRWaveInfo> m_rWaves;
    std::array<std::string, 4> m_texts;
    int m_qrsIndex = -1;
    int m_savedQrsIndex = -1;
    bool m_warned = false;
};

} // namespace QEL::VY7::Common::Rules
