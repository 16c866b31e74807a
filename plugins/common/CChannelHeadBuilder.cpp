/*
 * Builds the head of one channel from the importer kind, a creation time and the values gathered
 * for that channel. The constructor converts the creation time once, so the heads built by one
 * object carry the same one. Build first sets what the kinds have in common, then lets a switch on
 * the kind take over only the values that kind uses; other values passed in are ignored. The
 * static helpers supply the clock, the old-format factors and the integer limits.
 */
#include "plugins/common/CChannelHeadBuilder.h"

#include "buffer/CKXBuffer.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/COleDate.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>

namespace QEL::VY7::Plugins {

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

namespace {

// There is no default case; the 0 at the end is for a value outside the four enumerators.
int TimeKindOf(ImporterKind kind) {
    switch (kind) {
        case ImporterKind::SdCard:
        case ImporterKind::TfCard:
            return 2;
        case ImporterKind::EdfImport:
            return FileDataHead::kTimeKindEdfImport;
        case ImporterKind::LegacyImport:
            return 4;
    }
    return 0;
}

} // namespace

CChannelHeadBuilder::CChannelHeadBuilder(ImporterKind kind, double createdOleDate)
    : m_kind(kind), m_created(CKXBuffer::GetVY7DateTime(createdOleDate)) {}

FileDataHead CChannelHeadBuilder::Build(const ChannelHeadValues& v) const {
    FileDataHead h;
    h.magic = FileDataHead::kMagic;
    h.version = 1;
    h.headSize = FileDataHead::kSize;
    h.createTime = m_created;
    h.timeKind = TimeKindOf(m_kind);
    h.dataID = v.dataID;
    h.frequency = v.rate;
    h.bytesPerSample = 2;
    h.deviceStartTime = v.deviceStart;
    // Neutral factors come first, and the switch replaces them only for some kinds. A TF card
    // given convertCoef 0.5 and zoom 2.0 still gets 1.0 and 1.0.
    h.convertCoef = 1.0;
    h.zoom = 1.0;
    switch (m_kind) {
        case ImporterKind::SdCard:
            h.convertCoef = v.convertCoef;
            h.zoom = v.zoom;
            [[fallthrough]];
        case ImporterKind::TfCard:
            h.deviceType = v.deviceType;
            // Raw copy of the field's full size, so deviceId must not be larger than the 32 bytes
            // of deviceText. No terminator is added.
            std::memcpy(h.deviceId, v.deviceText.data(), sizeof(h.deviceId));
            h.SetLabel(GetChannelLabel(v.dataID));
            break;
        case ImporterKind::LegacyImport:
            h.deviceType = v.deviceType;
            h.convertCoef = LegacyConvertCoef(v.dataID);
            h.SetLabel(GetChannelLabel(v.dataID));
            break;
        case ImporterKind::EdfImport:
            h.convertCoef = v.convertCoef;
            // The limits count bytes, and shorter texts pass whole. A label of 26 letters keeps
            // its first 16.
            h.SetLabel(v.label.substr(0, 16));
            h.SetUnit(v.unit.substr(0, 8));
            h.digitalMax = v.digitalMax;
            h.digitalMin = v.digitalMin;
            // The integer fields lose the fraction, so the exact limits are stored beside them:
            // 3276.9 gives 3276 here and 3276.9 in edfPhysicalMax.
            h.physicalMax = CutToInt(v.physicalMax);
            h.physicalMin = CutToInt(v.physicalMin);
            h.edfPhysicalMax = v.physicalMax;
            h.edfPhysicalMin = v.physicalMin;
            break;
    }
    return h;
}

double CChannelHeadBuilder::LocalNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, hence the + 1900 and + 1. When the fields
    // cannot be turned into a date, the result is 0.0.
    const QEL::Util::COleDate::Fields fields{
        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0,
        local.tm_wday};
    double date = 0.0;
    return QEL::Util::COleDate::FromFields(fields, date) == 1 ? date : 0.0;
}

double CChannelHeadBuilder::LegacyConvertCoef(std::uint32_t code) {
    switch (code) {
        case 1: // ECG
            return 0.07659;
        case 2:  // EEG
        case 13: // EMG
        case 20: // Leg
            return 0.1225;
        case 11: // EOG
            return 0.245;
        default:
            return 1.0;
    }
}

std::int32_t CChannelHeadBuilder::CutToInt(double value) {
    // NaN and the infinities have no integer value and become 0. This test and the two range
    // checks must come before the cast, which is undefined for a double that does not fit: 1e12
    // returns INT_MAX and never reaches it.
    if (!std::isfinite(value))
        return 0;
    const double cut = std::trunc(value);
    if (cut >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (cut <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<std::int32_t>(cut);
}

} // namespace QEL::VY7::Plugins
