#pragma once
// The tables a new analysis of the recorder model starts with, as the
// passes read them: the channel table (filters of each channel), the event
// channel selection and the default rule rows. Created in in-memory
// databases through StudyStore, so they always follow its defaults.

#include "studystore/entity/RuleRes.h"
#include "studystore/entity/RuleSnore.h"
#include "studystore/entity/RuleSpO2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::Tools::DetectEval {

struct ChannelFilter {
    std::uint32_t code = 0;
    std::string name;
    int rate = 0;
    // Hz; -1 when off.
    double lowPassHz = -1.0;
    double highPassHz = -1.0;
    bool notch = false;
};

class CAnalysisTables {
public:
    // 0 with a message when the model has no default tables.
    int Load(unsigned int deviceType, std::string& error);
    // As Load, but a recording of a model without default tables (an
    // imported EDF file, device type 0) gets those of the J8 Pro: channels
    // given the suite's codes by label are filtered and selected as that
    // model's, every other channel passes unfiltered.
    int LoadOrDefault(unsigned int deviceType, std::string& error);
    // False when LoadOrDefault fell back on the J8 Pro's tables.
    bool IsOwnModel() const { return m_ownModel; }

    // The channel's filter settings; "-", "-", off for a channel the table lacks.
    ChannelFilter FilterOf(std::uint32_t code) const;
    // Channels selected now for an event type (CurrentMainWaveFlag 1), in table order.
    std::vector<std::uint32_t> SelectedChannels(int eventType) const;

    const VY7::Entity::RuleRes& RespirationRule() const { return m_respiration; }
    const VY7::Entity::RuleSpO2& Spo2Rule() const { return m_spo2; }
    const VY7::Entity::RuleSnore& SnoreRule() const { return m_snore; }

private:
    struct Selection {
        int eventType;
        std::uint32_t code;
        bool current;
    };

    bool m_ownModel = true;
    std::vector<ChannelFilter> m_filters;
    std::vector<Selection> m_selections;
    VY7::Entity::RuleRes m_respiration;
    VY7::Entity::RuleSpO2 m_spo2;
    VY7::Entity::RuleSnore m_snore;
};

} // namespace QEL::Tools::DetectEval
