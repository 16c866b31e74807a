#pragma once
// The 512-byte channel heads of the two recordings the acquisition makes:
// one per recorder channel, three for the ventilator. Texts are cut to their
// fields with a closing NUL by the head's own text setters.

#include "acquisition/acquisition_export.h"
#include "buffer/FileDataHead.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "studystore/entity/ChannelInfo.h"

#include <cstdint>
#include <string>

namespace QEL::DAq::internal {

// Dates are OLE dates; deviceType is the recorder's model code (0x60001 to
// 0x60004); sampleShift is what the live channel buffer's filter does to the
// channel's stored samples (CVY7ChannelRealtime::GetStoredSampleShift).
ACQUISITION_EXPORT QEL::VY7::Buffer::FileDataHead
MakeRecorderHead(const QEL::VY7::Entity::ChannelInfo& info, unsigned deviceType, const std::string& serial,
                 double created, double deviceStart, double localStart, int sampleShift);
// The head of one series of the ventilator's record.
ACQUISITION_EXPORT QEL::VY7::Buffer::FileDataHead
MakeVentilatorHead(const QEL::Vtlt::Device::VtltSeries& series, const std::string& serial, double created,
                   double deviceStart, double localStart, int tickOffsetMs);

} // namespace QEL::DAq::internal
