/*
 * Fills a dock pane with a curve box and a property list, and turns accepted edits into changes of
 * the curve and its ChannelInfo. Choosing a curve, through the box or through OnSelectCurve, sets
 * m_curve and then rebuilds the rows in UpdatePropList. Edits come back through OnPropertyChanged,
 * which finds the row by its PropId, and the three filter rows go on to ChangeFilters. m_curve
 * must be set before UpdatePropList runs, because the caption and the later edits use the member
 * and not the argument. Box entries carry curve ids, not pointers, so a curve is looked up in the
 * container when it is chosen.
 */
#include "suitecommon/panes/CChannelPropBar.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CPropertyList.h"
#include "studystore/entity/ChannelInfo.h"
#include "suitecommon/channels/CVY7Channel.h"
#include "suitecommon/panes/CChannelPropItems.h"
#include "suitecommon/panes/CChannelPropRules.h"
#include "suitecommon/review/CCurveController.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

using namespace QEL;
using namespace QEL::VY7::Control;
using QEL::UI::CPropertyItem;
using QEL::UI::PropertyKind;
using QEL::VY7::Common::CChannelPropRules;
using QEL::VY7::Common::CCurveController;
using QEL::VY7::Entity::ChannelInfo;

namespace {

// These are language keys, not display words. Rows hold the key as their text, so a test such as
// GetText() == kClose works in every language.
constexpr const char* kYes = "vy7_yes";
constexpr const char* kNo = "vy7_no";
constexpr const char* kOpen = "vy7_open";
constexpr const char* kClose = "vy7_close";

// Red sits in the lowest byte: 0x80FF gives red 255, green 128, blue 0. Bits above the lower 24
// are dropped, and the cast to unsigned keeps the shifts well defined for negative values.
QColor FromColorRef(std::int32_t color) {
    const auto c = static_cast<std::uint32_t>(color);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

// Inverse of FromColorRef: red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. Alpha is not
// carried over.
std::uint32_t ToColorRef(const QColor& color) {
    return static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}

// The container's user data is taken as the address of its CCurveController without any check, so
// a container used with this pane must hold nothing else there. A null container or empty user
// data gives null, which the callers test for.
CCurveController* ControllerOf(const VY7::Curve::CKXContainer* container) {
    return container ? reinterpret_cast<CCurveController*>(container->GetUserData()) : nullptr;
}

// Makes a two-way row whose text is one of the two option keys. Later comparisons rely on the text
// being exactly `first` or `second`.
CPropertyItem* OptionsItem(const char* nameKey, const char* descriptionKey, std::uintptr_t data,
                           const char* first, const char* second, bool firstChosen) {
    auto* item = new CPropertyItem(PropertyKind::Options, nameKey, descriptionKey, data);
    item->AddOption(first);
    item->AddOption(second);
    item->SetText(firstChosen ? first : second);
    return item;
}

// Channels with these codes get editable upper and lower limits when UpdatePropList has no digital
// range for a zoom row.
bool IsCodeWithLimits(int code) {
    return code == CCurveController::kCpap || code == CCurveController::kSpO2 ||
           code == CCurveController::kPulseRate || code == CCurveController::kVtltPressure;
}

} // namespace

// The box and the list must both exist before UpdatePropList(nullptr) is called, since it uses
// both to set up the empty state.
CChannelPropBar::CChannelPropBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("ChannelPropBar"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_combo = new QComboBox(body);
    m_combo->setObjectName(QStringLiteral("combo%1").arg(kComboId));
    QFont font = m_combo->font();
    // QFontInfo gives the size actually used in pixels; QFont::pixelSize() is -1 for a font set in
    // points, and adding 1 to that would give 0.
    font.setPixelSize(QFontInfo(font).pixelSize() + 1);
    m_combo->setFont(font);
    layout->addWidget(m_combo);
    m_list = new UI::CPropertyList(body);
    m_list->setObjectName(QStringLiteral("list%1").arg(kListId));
    m_list->EnableHeader(false);
    m_list->EnableDescriptionArea(true);
    m_list->GetTree()->setContextMenuPolicy(Qt::NoContextMenu);
    m_list->SetChangeHandler(
        [this](CPropertyItem& item, const QVariant& previous) { return OnPropertyChanged(item, previous); });
    layout->addWidget(m_list, 1);
    setWidget(body);
    setFocusProxy(m_list);
    // activated is sent only for a choice by the user, so the setCurrentIndex calls in this class
    // do not lead back into OnComboSelChange.
    connect(m_combo, &QComboBox::activated, this, &CChannelPropBar::OnComboSelChange);
    UpdatePropList(nullptr);
    SetCaption();
}

// Gives -1 when the curve is not in the box; setCurrentIndex takes that as "no entry chosen".
int CChannelPropBar::ComboIndexOf(unsigned curveId) const {
    return m_combo->findData(curveId);
}

// The same container again changes nothing, so within one container the entries are kept up to
// date by OnAddCurve, OnDelCurve and the label edit. A null container leaves the box empty.
void CChannelPropBar::UpdateComboBox(CKXContainer* container) {
    if (container == m_container)
        return;
    m_container = container;
    QSignalBlocker quiet(m_combo);
    m_combo->clear();
    if (container != nullptr) {
        int count = 0;
        CKXCurve* const* curves = container->GetAllCurves(count);
        for (int i = 0; i < count; ++i)
            if (curves[i] != nullptr && curves[i]->IsVisible())
                m_combo->addItem(QString::fromStdString(curves[i]->GetMainTitleText()), curves[i]->GetID());
    }
    // Qt makes the first entry added to an empty box the current one; this takes that choice back
    // until a curve is selected.
    m_combo->setCurrentIndex(-1);
}

// Curves of another container and curves already listed are ignored, so a repeated notice adds no
// second entry.
void CChannelPropBar::OnAddCurve(CKXCurve* curve) {
    if (curve == nullptr || m_container == nullptr || curve->GetContainer() != m_container ||
        ComboIndexOf(curve->GetID()) >= 0)
        return;
    QSignalBlocker quiet(m_combo);
    const int current = m_combo->currentIndex();
    m_combo->addItem(QString::fromStdString(curve->GetMainTitleText()), curve->GetID());
    // Keeps the earlier choice, including -1: adding to an empty box would otherwise select the
    // new entry.
    m_combo->setCurrentIndex(current);
}

// The curve must still be alive here, because its container and id are read. Call this before the
// curve is destroyed.
void CChannelPropBar::OnDelCurve(CKXCurve* curve) {
    if (curve == nullptr || m_container == nullptr || curve->GetContainer() != m_container)
        return;
    {
        QSignalBlocker quiet(m_combo);
        const int at = ComboIndexOf(curve->GetID());
        if (at >= 0)
            m_combo->removeItem(at);
    }
    if (curve == m_curve) {
        // Cleared before the rows are rebuilt, so that the caption falls back to the neutral title
        // and no later edit reaches the removed curve.
        m_curve = nullptr;
        UpdatePropList(nullptr);
    }
}

// For selections made outside the box. Unlike OnComboSelChange it does not call SelectCurve on the
// container; a null curve empties the list.
void CChannelPropBar::OnSelectCurve(CKXCurve* curve) {
    m_curve = curve;
    UpdatePropList(curve);
}

// Refreshes the zoom row alone, and only for the curve on show. Channels that show limits or
// neither have no zoom row, and the cast then gives null.
void CChannelPropBar::OnUpdateCurve(CKXCurve* curve) {
    if (curve == nullptr || curve != m_curve)
        return;
    const ChannelInfo* info = CCurveController::ChannelOf(curve);
    if (info == nullptr)
        return;
    if (auto* zoom = dynamic_cast<CChannelZoomProp*>(m_list->FindItemByData(kZoom)))
        zoom->SetZoom(info->Zoom);
}

void CChannelPropBar::SetVSDotNetLook(int on) {
    m_list->GetTree()->setAlternatingRowColors(on != 0);
    m_list->GetTree()->setRootIsDecorated(on != 0);
}

void CChannelPropBar::OnComboSelChange(int index) {
    if (index < 0 || m_container == nullptr)
        return;
    // The id may belong to a curve that has gone since the box was filled; the lookup then gives
    // null and the selection stays as it was.
    CKXCurve* curve = m_container->GetCurveByID(m_combo->itemData(index).toUInt());
    if (curve == nullptr)
        return;
    m_curve = curve;
    m_container->SelectCurve(curve);
    UpdatePropList(curve);
}

// Removes all rows and builds them again from the curve and its channel. Which rows appear depends
// on the channel, so other methods must look rows up by id and expect some to be absent. A curve
// without channel info gets its box entry and caption but an empty list.
void CChannelPropBar::UpdatePropList(CKXCurve* curve) {
    m_list->RemoveAll();
    if (curve == nullptr) {
        QSignalBlocker quiet(m_combo);
        m_combo->setCurrentIndex(-1);
        m_list->update();
        SetCaption();
        return;
    }
    {
        QSignalBlocker quiet(m_combo);
        m_combo->setCurrentIndex(ComboIndexOf(curve->GetID()));
    }
    SetCaption();
    ChannelInfo* info = CCurveController::ChannelOf(curve);
    if (info == nullptr)
        return;
    auto* appearance = new CPropertyItem("daq_channel_prop_appearance", kAppearance);
    appearance->AddSubItem(new CChannelLabelProp("daq_channel_prop_label", "daq_channel_prop_label_desc",
                                                 info->WaveLabel, kLabel));
    auto* unit =
        new CPropertyItem(PropertyKind::Text, "daq_channel_prop_unit", "daq_channel_prop_unit_desc", kUnit);
    unit->SetText(info->DataUnit);
    unit->SetReadOnly(true);
    appearance->AddSubItem(unit);
    auto* source = new CPropertyItem(PropertyKind::Text, "daq_channel_prop_signal_source",
                                     "daq_channel_prop_signal_source_desc", kSource);
    source->SetText(info->WaveName);
    source->SetReadOnly(true);
    appearance->AddSubItem(source);

    const CCurveController* controller = ControllerOf(curve->GetContainer());
    const CVY7Channel* channels = controller ? controller->GetVY7Channel() : nullptr;
    int low = 0;
    int high = 0;
    // Zoom and limits exclude each other: a channel with a digital range for its present zoom gets
    // the zoom row, otherwise the codes in IsCodeWithLimits get two limit rows, and other channels
    // get neither.
    if (channels != nullptr && channels->GetDigitalRange(info, info->Zoom, low, high) == 1) {
        appearance->AddSubItem(new CChannelZoomProp("daq_channel_prop_curve_zoom",
                                                    "daq_channel_prop_curve_zoom_desc", info->Zoom, kZoom));
    } else if (IsCodeWithLimits(info->WaveNumber)) {
        // The axis holds raw integers and the rows show them multiplied by this ratio: a raw
        // maximum of 2000 with a ratio of 0.01 is shown as 20.
        const double ratio = curve->GetValueRatio();
        // A negative title precision counts as not set, and the precision of the curve text is
        // used in its place.
        const int precision =
            curve->GetTitlePrecision() < 0 ? curve->GetCurveTextPrecision() : curve->GetTitlePrecision();
        appearance->AddSubItem(new CChannelLimitProp(
            "ANALYSIS_Properties_UpperLimit", "", curve->GetVAxisTitleMax() * ratio, precision, kUpperLimit));
        appearance->AddSubItem(new CChannelLimitProp(
            "ANALYSIS_Properties_LowerLimit", "", curve->GetVAxisTitleMin() * ratio, precision, kLowerLimit));
    }
    auto* color = new CPropertyItem(PropertyKind::Color, "daq_channel_prop_curve_color",
                                    "daq_channel_prop_curve_color_desc", kColor);
    color->SetColor(FromColorRef(info->Color));
    appearance->AddSubItem(color);
    appearance->AddSubItem(OptionsItem("daq_channel_prop_curve_reverse",
                                       "daq_channel_prop_curve_reverse_desc", kReverse, kYes, kNo,
                                       curve->IsVAxisReverse() != 0));
    appearance->AddSubItem(OptionsItem("daq_channel_prop_voltmeter", "daq_channel_prop_voltmeter_desc",
                                       kVoltmeter, kOpen, kClose, curve->IsTooltipEnabled() != 0));
    m_list->AddProperty(appearance, true);

    const double rate = info->WaveSampleFrequency;
    // One recommended corner is enough to show both corner rows. With a rate of 200 and no
    // recommendation only the notch row appears; with a rate of 50 and one recommendation the two
    // corners appear without it; with a rate of 100 and no recommendation there is no filter
    // group.
    const bool corners = info->LowPassFilterRecommend > 0 || info->HighPassFilterRecommend > 0;
    if (corners || rate > 100) {
        auto* filters = new CPropertyItem("daq_channel_prop_filter", kFilter);
        // Each corner row keeps the address of the other filter's corner: the low-pass row that of
        // m_highCorner, the high-pass row that of m_lowCorner. They must therefore be members that
        // outlive the rows, not locals.
        m_lowCorner = info->LowPassFrequencyCurrent;
        m_highCorner = info->HighPassFrequencyCurrent;
        if (corners) {
            // The upper bound is half the sample rate, the highest frequency the samples can
            // represent: a rate of 200 gives 100.
            filters->AddSubItem(
                new CLowPassFilterProp("daq_channel_prop_low_pass_filter",
                                       "daq_channel_prop_low_pass_filter_desc", info->LowPassFrequencyCurrent,
                                       info->LowPassFilterRecommend, rate / 2, &m_highCorner, kLowPass));
            filters->AddSubItem(new CHighPassFilterProp(
                "daq_channel_prop_high_pass_filter", "daq_channel_prop_high_pass_filter_desc",
                info->HighPassFrequencyCurrent, info->HighPassFilterRecommend, rate / 2, &m_lowCorner,
                kHighPass));
        }
        if (rate > 100)
            filters->AddSubItem(OptionsItem("daq_channel_prop_notch_filter",
                                            "daq_channel_prop_notch_filter_desc", kNotch, kOpen, kClose,
                                            info->NotchFilterFlagCurrent != 0));
        m_list->AddProperty(filters, true);
    }
}

bool CChannelPropBar::ChangeProperty(std::uintptr_t id, const QVariant& value) {
    return m_list->ChangeValue(m_list->FindItemByData(id), value);
}

// Only informs the user, with the row's name as the title. The caller still has to return false to
// refuse the edit.
void CChannelPropBar::Refuse(const CPropertyItem& item, const char* tipKey) {
    UI::CMessageBox::ShowFixedText(this, LANGPACK::Tr(tipKey), item.GetName(), UI::MessageButtons::Ok,
                                   UI::MessageIcon::Warning);
}

// Falls back to the curve's own container, because OnSelectCurve can set a curve while no
// container was given to the box.
void CChannelPropBar::Redraw() const {
    if (m_container != nullptr)
        m_container->InvalRect();
    else if (m_curve != nullptr && m_curve->GetContainer() != nullptr)
        m_curve->GetContainer()->InvalRect();
}

// The row already holds the new value when this runs, so the cases read it from the item. A case
// that checks its input does so before it writes, so a false return leaves curve and channel
// unchanged.
bool CChannelPropBar::OnPropertyChanged(CPropertyItem& item, const QVariant&) {
    ChannelInfo* info = CCurveController::ChannelOf(m_curve);
    if (m_curve == nullptr || info == nullptr)
        return false;
    CKXContainer* container = m_curve->GetContainer();
    switch (item.GetData()) {
        case kLabel: {
            std::string label;
            if (!CChannelPropRules::CheckLabel(item.GetText(), label)) {
                Refuse(item, "daq_channel_prop_label_tip");
                return false;
            }
            const int at = ComboIndexOf(m_curve->GetID());
            if (at >= 0) {
                // The box shows the label too, so its entry is renamed along with the channel and
                // the curve title.
                QSignalBlocker quiet(m_combo);
                m_combo->setItemText(at, QString::fromStdString(label));
                m_combo->setCurrentIndex(at);
            }
            info->WaveLabel = label;
            m_curve->SetMainTitleText(label);
            // Shows the label as CheckLabel returned it, which is the text stored, rather than the
            // text as typed.
            item.SetText(label);
            if (container != nullptr)
                container->DrawTitle();
            return true;
        }
        case kZoom: {
            double zoom = 0;
            switch (CChannelPropRules::CheckZoom(item.GetText(), zoom)) {
                case CChannelPropRules::Check::Accept:
                    break;
                case CChannelPropRules::Check::RefuseWithTip:
                    Refuse(item, "daq_channel_prop_curve_zoom_tip");
                    return false;
                default:
                    return false;
            }
            const CCurveController* controller = ControllerOf(container);
            const CVY7Channel* channels = controller ? controller->GetVY7Channel() : nullptr;
            int low = 0;
            int high = 0;
            // The range is worked out for the new zoom while info still holds the old one, so a
            // zoom without a range is refused with nothing to undo.
            if (channels == nullptr || channels->GetDigitalRange(info, zoom, low, high) != 1)
                return false;
            // Must be stored before GetPhysicalValue, which is given the channel info and not the
            // zoom.
            info->Zoom = zoom;
            m_curve->SetVAxisTitleRange(low, high);
            std::string caption;
            channels->GetPhysicalValue(info, caption);
            m_curve->SetSubTitleText(caption);
            // The cast relies on UpdatePropList, which creates the kZoom row as a
            // CChannelZoomProp; the limit rows below rely on it in the same way.
            static_cast<CChannelZoomProp&>(item).SetZoom(zoom);
            Redraw();
            return true;
        }
        case kLowerLimit:
        case kUpperLimit: {
            const std::string text = item.GetText();
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // The whole text must be one finite number: an empty text, "12abc", "inf" and "nan"
            // are refused, without a message.
            if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(value))
                return false;
            const long long raw = CChannelPropRules::RawLimit(value, m_curve->GetValueRatio());
            // Each limit is checked against the opposite one as the curve holds it now, so moving
            // both past their old range takes two edits in the right order.
            if (item.GetData() == kLowerLimit) {
                if (!CChannelPropRules::CheckLowerLimit(raw, m_curve->GetVAxisTitleMax()))
                    return false;
                m_curve->SetVAxisTitleMin(static_cast<int>(raw));
            } else {
                if (!CChannelPropRules::CheckUpperLimit(raw, m_curve->GetVAxisTitleMin()))
                    return false;
                m_curve->SetVAxisTitleMax(static_cast<int>(raw));
            }
            // Shows the typed value again with the curve's precision.
            static_cast<CChannelLimitProp&>(item).SetLimit(value);
            Redraw();
            return true;
        }
        case kColor: {
            const std::uint32_t color = ToColorRef(item.GetColor());
            info->Color = static_cast<std::int32_t>(color);
            m_curve->SetMainTitleTextColor(color);
            // The width is passed back unchanged because the call sets both at once.
            m_curve->SetCurveColorAndWidth(color, m_curve->GetCurveWidth());
            Redraw();
            return true;
        }
        case kReverse: {
            // The new direction is the opposite of the curve's present one; the row's text is not
            // read but set to match afterwards.
            const int reverse = m_curve->IsVAxisReverse() ? 0 : 1;
            info->Reversal = reverse;
            m_curve->VAxisReverse(reverse);
            item.SetText(reverse ? kYes : kNo);
            Redraw();
            return true;
        }
        case kVoltmeter: {
            // Any text other than the "close" key counts as on.
            const int on = item.GetText() == kClose ? 0 : 1;
            info->Voltmeter = on;
            m_curve->EnableTooltip(on);
            return true;
        }
        case kLowPass:
        case kHighPass:
        case kNotch:
            return ChangeFilters(item, *info);
        default:
            return false;
    }
}

// The controller takes both corners and the notch flag in one call, so an edit of one row gathers
// the state of all three. A corner below 0 means that filter is closed. When the corner rows are
// absent, the stored corners are passed on unchanged.
bool CChannelPropBar::ChangeFilters(CPropertyItem& item, ChannelInfo& info) {
    auto* lowItem = dynamic_cast<CFilterCornerProp*>(m_list->FindItemByData(kLowPass));
    auto* highItem = dynamic_cast<CFilterCornerProp*>(m_list->FindItemByData(kHighPass));
    CPropertyItem* notchItem = m_list->FindItemByData(kNotch);
    const double rate = info.WaveSampleFrequency;
    // Worked out first and stored only when every check passed.
    double low = info.LowPassFrequencyCurrent;
    double high = info.HighPassFrequencyCurrent;
    if (lowItem != nullptr) {
        if (lowItem->IsClosed()) {
            low = -1;
        } else if (&item == lowItem) {
            // Only the edited row is checked. Both kinds of refusal show a message here, unlike
            // the zoom, where one kind is silent.
            switch (CChannelPropRules::CheckLowPass(lowItem->GetText(), info.HighPassFrequencyCurrent, rate,
                                                    low)) {
                case CChannelPropRules::Check::Accept:
                    break;
                case CChannelPropRules::Check::RefuseWithTip:
                    Refuse(item, "daq_channel_prop_low_pass_filter_tip1");
                    return false;
                default:
                    Refuse(item, "daq_channel_prop_low_pass_filter_tip2");
                    return false;
            }
        } else {
            // A row that was not edited is read back from its text, so its corner has the decimals
            // the row shows.
            low = std::strtod(lowItem->GetText().c_str(), nullptr);
        }
    }
    if (highItem != nullptr) {
        if (highItem->IsClosed()) {
            high = -1;
        } else if (&item == highItem) {
            // Checked against `low` as worked out above, not the stored value. With 35 in the
            // low-pass row and 0.5 typed here, 0.5 is checked against 35; if accepted, 35 and 0.5
            // are stored and sent together.
            switch (CChannelPropRules::CheckHighPass(highItem->GetText(), low, rate, high)) {
                case CChannelPropRules::Check::Accept:
                    break;
                case CChannelPropRules::Check::RefuseWithTip:
                    Refuse(item, "daq_channel_prop_high_pass_filter_tip1");
                    return false;
                default:
                    Refuse(item, "daq_channel_prop_high_pass_filter_tip2");
                    return false;
            }
        } else {
            high = std::strtod(highItem->GetText().c_str(), nullptr);
        }
    }
    info.LowPassFrequencyCurrent = low;
    info.HighPassFrequencyCurrent = high;
    // The rows point at these two members, so they must follow the stored corners.
    m_lowCorner = low;
    m_highCorner = high;
    // An absent row is null and never equals &item, so the pointer is not used then. A closed row
    // keeps its "close" text.
    if (&item == lowItem && low >= 0)
        lowItem->SetCorner(low);
    if (&item == highItem && high >= 0)
        highItem->SetCorner(high);
    // Without a notch row the stored flag stays as it is and is still sent.
    if (notchItem != nullptr)
        info.NotchFilterFlagCurrent = notchItem->GetText() == kClose ? 0 : 1;
    // A closed filter is sent as a null pointer: low 35 and high -1 give &low and nullptr. The
    // pointers refer to locals and are valid only during the call.
    if (CCurveController* controller = ControllerOf(m_curve->GetContainer()))
        controller->OnViewFilterChange(m_curve, low >= 0 ? &low : nullptr, high >= 0 ? &high : nullptr,
                                       info.NotchFilterFlagCurrent, 50);
    return true;
}

// Any draw mode other than Realtime is titled as history.
void CChannelPropBar::SetCaption() {
    const char* key = m_curve == nullptr ? "daq_channel_prop_title"
                      : m_curve->GetDrawMode() == VY7::Curve::CBaseCurve::Realtime
                          ? "daq_channel_prop_title_realtime"
                          : "daq_channel_prop_title_history";
    setWindowTitle(QString::fromStdString(LANGPACK::Tr(key)));
}

// Brings the rows back in line with the curve and the channel, then lets the list renew its texts.
// Rows the present channel does not have are skipped.
void CChannelPropBar::UpdateUI() {
    SetCaption();
    const ChannelInfo* info = CCurveController::ChannelOf(m_curve);
    if (info != nullptr) {
        if (CPropertyItem* reverse = m_list->FindItemByData(kReverse))
            reverse->SetText(m_curve->IsVAxisReverse() ? kYes : kNo);
        if (CPropertyItem* voltmeter = m_list->FindItemByData(kVoltmeter))
            voltmeter->SetText(m_curve->IsTooltipEnabled() ? kOpen : kClose);
        if (CPropertyItem* notch = m_list->FindItemByData(kNotch))
            notch->SetText(info->NotchFilterFlagCurrent ? kOpen : kClose);
        // The recommended corners are offered with two decimals from now on.
        for (const std::uintptr_t id :
             {static_cast<std::uintptr_t>(kLowPass), static_cast<std::uintptr_t>(kHighPass)}) {
            auto* corner = dynamic_cast<CFilterCornerProp*>(m_list->FindItemByData(id));
            if (corner == nullptr)
                continue;
            corner->SetOptions(2);
            const double value =
                id == kLowPass ? info->LowPassFrequencyCurrent : info->HighPassFrequencyCurrent;
            // After its options are rebuilt, a closed row is given its "close" text again; an open
            // row keeps its text.
            if (value < 0)
                corner->SetCorner(-1);
        }
    }
    // Names, descriptions and option texts in the new language.
    m_list->UpdateUI();
}
