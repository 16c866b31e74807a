#pragma once
// What a rule page tells the owner of the shared rules after it has written a
// change to the analysis database. The code is main type << 8 | sub-type
// (sub-type 0: the whole main type).

#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CIAnalysisRuleHandler {
public:
    virtual ~CIAnalysisRuleHandler();
    // Labels or colours of a catalogue changed.
    virtual void OnEventDisplayChange(unsigned code) = 0;
    // The main channel of an event type or characteristic wave changed.
    virtual void OnEventWaveSelectChange(unsigned code) = 0;
};

} // namespace QEL::VY7::Common
