#include "plugins/edf/core/CEdfSignalRules.h"

#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "plugins/common/CPluginText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace QEL::VY7::EDF {

namespace {

constexpr int kMaxPhysicalLimit = 9999999; // widest negative integer of an 8-character header field
constexpr double kMinPhysicalWidth = 1e-6; // the finest step 8 characters write ("0.000001")

void SetTexts(edf_Set_Para& para, const std::string& label, const std::string& unit) {
    std::memcpy(para.label, label.data(), std::min(label.size(), sizeof(para.label) - 1));
    std::memcpy(para.unit, unit.data(), std::min(unit.size(), sizeof(para.unit) - 1));
}

void SetTexts(edf_Set_Para& para, std::uint32_t code) {
    SetTexts(para, CEdfSignalRules::ChannelLabel(code), CEdfSignalRules::ChannelUnit(code));
}

void SetRange(edf_Set_Para& para, int digitalMin, int digitalMax, double physicalMin, double physicalMax) {
    para.digitalMin = digitalMin;
    para.digitalMax = digitalMax;
    para.physicalMin = physicalMin;
    para.physicalMax = physicalMax;
}

} // namespace

std::string CEdfSignalRules::ChannelUnit(std::uint32_t code) {
    if (code >= 256)
        return "uV";
    switch (code) {
        case 6:
        case 7:
        case 8:
        case 17:
            return "ml/s";
        case 16:
            return "cmH2O";
        case 21:
        case 30:
            return "%";
        case 22:
        case 31:
            return "bpm";
        default:
            return "";
    }
}

std::string CEdfSignalRules::ChannelLabel(std::uint32_t code) {
    return QEL::VY7::Plugins::CPluginText::ToPrintableAscii(GetChannelLabel(code), 16);
}

double CEdfSignalRules::ChannelFactor(double zoom, double convertCoef) {
    const double factor = zoom * convertCoef;
    return factor > 1e-10 ? factor : 1.0;
}

double CEdfSignalRules::ChannelFactor(const QEL::VY7::Buffer::FileDataHead& head) {
    if (head.timeKind != QEL::VY7::Buffer::FileDataHead::kTimeKindEdfImport)
        return ChannelFactor(head.zoom, head.convertCoef);
    // An import's convertCoef counts steps per unit: its step is the inverse.
    const double step = head.PhysicalStep();
    return std::abs(step) > 1e-10 ? step : 1.0;
}

edf_Set_Para CEdfSignalRules::ExportPara(std::uint32_t code, int rate, double factor) {
    edf_Set_Para para;
    para.samplesPerSecond = rate;
    SetTexts(para, code);
    switch (code) {
        case 16:
        case 21:
        case 30:
            SetRange(para, 0, 100, 0, 100);
            break;
        case 19:
            SetRange(para, 0, 10, 0, 10);
            break;
        case 22:
        case 31:
            SetRange(para, 0, 250, 0, 250);
            break;
        default:
            // Each digital step is one stored step: the written value is the
            // stored one less 32768 and readers scale it by the factor exactly.
            if (32768.0 * factor <= kMaxPhysicalLimit) {
                SetRange(para, -32768, 32767, -32768.0 * factor, 32767.0 * factor);
            } else {
                // Wider than the header's 8 characters: the widest range they hold.
                SetRange(para, -32768, 32767, -kMaxPhysicalLimit, kMaxPhysicalLimit);
            }
            break;
    }
    return para;
}

edf_Set_Para CEdfSignalRules::ConverterPara(std::uint32_t code, int rate, double factor) {
    edf_Set_Para para;
    para.samplesPerSecond = rate;
    SetTexts(para, code);
    switch (code) {
        case 21:
        case 30:
            SetRange(para, 0, 100, 0, 100);
            break;
        case 22:
        case 31:
            SetRange(para, 0, 250, 0, 250);
            break;
        default:
            // The written value is the digital value; its physical value is that times the factor.
            SetRange(para, -32768, 32767, -32768 * factor, 32767 * factor);
            break;
    }
    return para;
}

SampleTransform CEdfSignalRules::ExportTransform(std::uint32_t deviceType, int rate, double factor) {
    if (IsVY7(deviceType) && rate != 1)
        return {32768, factor};
    return {0, 1.0};
}

SampleTransform CEdfSignalRules::ConverterTransform(std::uint32_t deviceType, int rate, double factor) {
    // The pulse wave is stored around 32768 like every waveform: written unchanged it would clip.
    if (IsVY7(deviceType) && rate != 1)
        return {32768, factor};
    return {0, 1.0};
}

bool CEdfSignalRules::VentilatorSignal(std::uint32_t deviceType, const QEL::VY7::Buffer::FileDataHead& head,
                                       edf_Set_Para& para, SampleTransform& transform) {
    const auto* series = QEL::Vtlt::Device::FindVtltSeries(head.dataID);
    if (!IsVtlt(deviceType) || series == nullptr)
        return false;
    para = edf_Set_Para{};
    para.samplesPerSecond = head.frequency;
    SetTexts(para, ChannelLabel(head.dataID), series->unit);
    const bool isSigned = series->isSigned;
    SetRange(para, isSigned ? -32768 : 0, isSigned ? 32767 : 65535, (isSigned ? -32768 : 0) * series->step,
             (isSigned ? 32767 : 65535) * series->step);
    transform = SampleTransform{0, series->step, 0.0, isSigned};
    return true;
}

std::string CEdfSignalRules::PhysicalRangeFault(double physicalMin, double physicalMax) {
    if (!std::isfinite(physicalMin) || !std::isfinite(physicalMax))
        return "a physical limit is not a finite number";
    // Eight characters hold -9999999 to 99999999, in steps of 0.000001 at best.
    for (double limit : {physicalMin, physicalMax})
        if (limit < -kMaxPhysicalLimit || limit > 99999999.0)
            return "a physical limit lies beyond what the header's 8 characters hold";
    if (std::abs(physicalMax - physicalMin) < kMinPhysicalWidth)
        return "the physical range has no width the header's 8 characters tell apart";
    return {};
}

namespace {

using QEL::VY7::Buffer::FileDataHead;

// Whether `limit` cut toward zero gives the head's whole number `cut`; a
// limit within rounding of a whole number counts as that number.
bool CutsTo(double limit, std::int32_t cut) {
    const double whole = std::round(limit);
    if (std::abs(limit - whole) <= 1e-12 * std::max(1.0, std::abs(limit)))
        limit = whole;
    return std::trunc(limit) == static_cast<double>(cut);
}

// The decimals `limit` is written with, as far as 8 header characters go (9: more).
int Decimals(double limit) {
    double scaled = limit;
    for (int decimals = 0; decimals <= 8; ++decimals, scaled *= 10.0)
        if (std::abs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, std::abs(scaled)))
            return decimals;
    return 9;
}

// The values whose cut toward zero is `cut`.
void CutInterval(std::int32_t cut, double& low, double& high) {
    low = cut > 0 ? cut : cut - 1.0;
    high = cut < 0 ? cut : cut + 1.0;
}

// The physical limits of an imported channel by the import's own record: its
// steps per unit (convertCoef, read by FileDataHead::PhysicalStep), its
// digital range and its limits cut to whole numbers. The file's own limits
// where the head keeps them at bytes 226-241 and they agree with that record;
// else, of the limits that record allows, those written with the fewest
// decimals, the forms EDF writers use first: symmetric about zero, digital 0
// at physical 0, a whole minimum, a whole maximum. The step, and so every
// amplitude, is exact either way. False for a head that is no import's.
bool ImportedLimits(const FileDataHead& head, double& lo, double& hi) {
    if (head.timeKind != FileDataHead::kTimeKindEdfImport || head.digitalMax <= head.digitalMin)
        return false;
    const double step = head.PhysicalStep();
    const double span = step * (static_cast<double>(head.digitalMax) - head.digitalMin);
    if (step == 0.0 || !std::isfinite(span))
        return false;
    const auto fits = [&](double min, double max) {
        return std::isfinite(min) && std::isfinite(max) && CutsTo(min, head.physicalMin) &&
               CutsTo(max, head.physicalMax);
    };
    const double keptMin = head.edfPhysicalMin;
    const double keptMax = head.edfPhysicalMax;
    if (keptMin != keptMax && fits(keptMin, keptMax) &&
        std::abs((keptMax - keptMin) - span) <= 1e-9 * std::abs(span)) {
        lo = keptMin;
        hi = keptMax;
        return true;
    }
    const double wholeMin = head.physicalMin;
    const double wholeMax = head.physicalMax;
    const std::pair<double, double> forms[] = {{-span / 2, span / 2},
                                               {step * head.digitalMin, step * head.digitalMax},
                                               {wholeMin, wholeMin + span},
                                               {wholeMax - span, wholeMax}};
    int fewest = INT_MAX;
    for (const auto& [min, max] : forms) {
        const int decimals = std::max(Decimals(min), Decimals(max));
        if (fits(min, max) && decimals < fewest) {
            fewest = decimals;
            lo = min;
            hi = max;
        }
    }
    if (fewest != INT_MAX)
        return true;
    // None of those forms: the middle of what the cut limits allow, or a
    // whole minimum where they allow nothing at that step.
    double lowA = 0.0, highA = 0.0, lowB = 0.0, highB = 0.0;
    CutInterval(head.physicalMin, lowA, highA);
    CutInterval(head.physicalMax, lowB, highB);
    const double low = std::max(lowA, lowB - span);
    const double high = std::min(highA, highB - span);
    lo = low < high ? (low + high) / 2 : wholeMin;
    hi = lo + span;
    return true;
}

} // namespace

bool CEdfSignalRules::IsFromEdfImport(const QEL::VY7::Buffer::FileDataHead& head) {
    double lo = 0.0, hi = 0.0;
    return ImportedLimits(head, lo, hi) && head.digitalMin >= -32768 && head.digitalMax <= 32767 &&
           PhysicalRangeFault(lo, hi).empty();
}

edf_Set_Para CEdfSignalRules::ImportedPara(const QEL::VY7::Buffer::FileDataHead& head) {
    edf_Set_Para para;
    para.samplesPerSecond = head.frequency;
    SetTexts(para, QEL::VY7::Plugins::CPluginText::ToPrintableAscii(head.GetLabel(), 16),
             QEL::VY7::Plugins::CPluginText::ToPrintableAscii(head.GetUnit(), 8));
    double lo = 0.0, hi = 0.0;
    ImportedLimits(head, lo, hi);
    SetRange(para, head.digitalMin, head.digitalMax, lo, hi);
    return para;
}

SampleTransform CEdfSignalRules::ImportedTransform(const QEL::VY7::Buffer::FileDataHead& head) {
    // The import stored digital v as v + 32768; the reader's rule maps v back onto the range.
    double lo = 0.0, hi = 0.0;
    ImportedLimits(head, lo, hi);
    const double step = (hi - lo) / (static_cast<double>(head.digitalMax) - head.digitalMin);
    return {32768 + head.digitalMin, step, lo};
}

bool CEdfSignalRules::WidenToHold(edf_Set_Para& para, int low, int high) {
    const double step = Step(para);
    const int digitalMin = std::min(para.digitalMin, low);
    const int digitalMax = std::max(para.digitalMax, high);
    if (digitalMin < -32768 || digitalMax > 32767)
        return false;
    const double physicalMin = para.physicalMin + (digitalMin - para.digitalMin) * step;
    const double physicalMax = para.physicalMax + (digitalMax - para.digitalMax) * step;
    if (!PhysicalRangeFault(physicalMin, physicalMax).empty())
        return false;
    SetRange(para, digitalMin, digitalMax, physicalMin, physicalMax);
    return true;
}

int CEdfSignalRules::ToDigital(const edf_Set_Para& para, double physical) {
    // The reader's rule: physical = step x (offset + digital).
    const double step = Step(para);
    const double offset = para.physicalMax / step - para.digitalMax;
    const double digital = std::round(physical / step - offset);
    return static_cast<int>(
        std::clamp(digital, static_cast<double>(para.digitalMin), static_cast<double>(para.digitalMax)));
}

std::vector<int> CEdfSignalRules::DigitalTable(const edf_Set_Para& para, const SampleTransform& transform) {
    std::vector<int> table(65536);
    for (int s = 0; s < 65536; ++s)
        table[static_cast<std::size_t>(s)] = ToDigital(para, transform.PhysicalOf(s));
    return table;
}

} // namespace QEL::VY7::EDF
