/*
 * Builds the pane's value rows and turns their numbers into text with CChannelPropRules. The
 * constructors set their first value through the same setters the pane calls after an accepted
 * edit, so a value looks alike in both cases. Nothing is checked here; the pane does that before
 * it calls a setter.
 */
#include "suitecommon/panes/CChannelPropItems.h"

#include "suitecommon/panes/CChannelPropRules.h"

#include <QString>

namespace QEL::VY7::Control {

using Common::CChannelPropRules;
using UI::PropertyKind;

CChannelLabelProp::CChannelLabelProp(const std::string& nameKey, const std::string& descriptionKey,
                                     const std::string& label, std::uintptr_t data)
    : CPropertyItem(PropertyKind::Text, nameKey, descriptionKey, data) {
    SetText(label);
}

CChannelZoomProp::CChannelZoomProp(const std::string& nameKey, const std::string& descriptionKey, double zoom,
                                   std::uintptr_t data)
    : CPropertyItem(PropertyKind::Options, nameKey, descriptionKey, data) {
    for (const char* option : {"0.25", "0.5", "1", "2", "4"})
        AddOption(option, UI::OptionText::Plain);
    // The five factors are only suggestions; another number may be typed.
    SetOptionsMode(UI::OptionsMode::FreeValueAllowed);
    SetZoom(zoom);
}

void CChannelZoomProp::SetZoom(double zoom) {
    SetText(CChannelPropRules::ZoomText(zoom));
}

CChannelLimitProp::CChannelLimitProp(const std::string& nameKey, const std::string& descriptionKey,
                                     double value, int precision, std::uintptr_t data)
    : CPropertyItem(PropertyKind::Text, nameKey, descriptionKey, data), m_precision(precision) {
    SetLimit(value);
}

void CChannelLimitProp::SetLimit(double value) {
    SetText(CChannelPropRules::LimitText(value, m_precision));
}

CFilterCornerProp::CFilterCornerProp(const std::string& nameKey, const std::string& descriptionKey,
                                     double corner, double recommended, double upperBound,
                                     const double* otherCorner, std::uintptr_t data)
    : CPropertyItem(PropertyKind::Options, nameKey, descriptionKey, data), m_recommended(recommended),
      m_upperBound(upperBound), m_otherCorner(otherCorner) {
    SetOptionsMode(UI::OptionsMode::FreeValueAllowed);
    // Three decimals match the default of SetCorner, so the current corner and the recommended one
    // are written alike.
    SetOptions(3);
    SetCorner(corner);
}

// -1 shows the "close" key, while 0 is still written as a number.
void CFilterCornerProp::SetCorner(double corner, int decimals) {
    SetText(corner < 0 ? std::string(kClose) : CChannelPropRules::CornerText(corner, decimals));
}

// Leaves the row's text to the caller. A recommendation of 0 or less is not offered, which leaves
// "close" as the only option.
void CFilterCornerProp::SetOptions(int decimals) {
    ClearOptions();
    if (m_recommended > 0)
        AddOption(CChannelPropRules::CornerText(m_recommended, decimals), UI::OptionText::Plain);
    AddOption(kClose);
}

} // namespace QEL::VY7::Control
