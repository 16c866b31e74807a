#include "plugins/edf/core/CEdfSignalRules.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "plugins/common/CPluginText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QEL::VY7::EDF {

namespace {

constexpr int kMaxPhysicalLimit = 9999999; // widest integer of an 8-character header field

constexpr int kEdfImportTimeKind = 5;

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
        default: {
            const double span = std::trunc(factor * 65535.0);
            const double p = span >= 2.0 * kMaxPhysicalLimit ? kMaxPhysicalLimit : std::trunc(span / 2.0);
            const int limit = std::clamp(static_cast<int>(p), 1, kMaxPhysicalLimit);
            SetRange(para, -32768, 32767, -limit, limit);
            break;
        }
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

bool CEdfSignalRules::IsFromEdfImport(const QEL::VY7::Buffer::FileDataHead& head) {
    return head.timeKind == kEdfImportTimeKind && head.digitalMax > head.digitalMin &&
           head.physicalMax != head.physicalMin;
}

edf_Set_Para CEdfSignalRules::ImportedPara(const QEL::VY7::Buffer::FileDataHead& head) {
    edf_Set_Para para;
    para.samplesPerSecond = head.frequency;
    SetTexts(para, QEL::VY7::Plugins::CPluginText::ToPrintableAscii(head.GetLabel(), 16),
             QEL::VY7::Plugins::CPluginText::ToPrintableAscii(head.GetUnit(), 8));
    SetRange(para, head.digitalMin, head.digitalMax, head.physicalMin, head.physicalMax);
    return para;
}

SampleTransform CEdfSignalRules::ImportedTransform(const QEL::VY7::Buffer::FileDataHead& head) {
    // The import stored digital v as v + 32768; the reader's rule maps v back onto the range.
    const double step = static_cast<double>(head.physicalMax - head.physicalMin) /
                        static_cast<double>(head.digitalMax - head.digitalMin);
    return {32768 + head.digitalMin, step, static_cast<double>(head.physicalMin)};
}

int CEdfSignalRules::ToDigital(const edf_Set_Para& para, double physical) {
    // The reader's rule: physical = step x (offset + digital).
    const double step = static_cast<double>(para.physicalMax - para.physicalMin) /
                        static_cast<double>(para.digitalMax - para.digitalMin);
    const double offset = para.physicalMax / step - para.digitalMax;
    const double digital = std::round(physical / step - offset);
    return static_cast<int>(
        std::clamp(digital, static_cast<double>(para.digitalMin), static_cast<double>(para.digitalMax)));
}

std::vector<int> CEdfSignalRules::DigitalTable(const edf_Set_Para& para, const SampleTransform& transform) {
    std::vector<int> table(65536);
    for (int s = 0; s < 65536; ++s)
        table[static_cast<std::size_t>(s)] =
            ToDigital(para, (s - transform.offset) * transform.scale + transform.shift);
    return table;
}

} // namespace QEL::VY7::EDF
