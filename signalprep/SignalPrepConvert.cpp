// Zoom groups and the conversion of raw samples into the stored 16-bit form.
#include "signalprep/SignalPrep.h"

#include "signalprep/internal/CCompander.h"
#include "signalprep/internal/CProductWork.h"
#include "signalprep/internal/CZoomGroups.h"

using QEL::SignalPrep::CCompander;
using QEL::SignalPrep::CProductWork;
using QEL::SignalPrep::CZoomGroups;
using QEL::SignalPrep::ZoomGroup;

namespace {

// Clamping has to come before the offset is added, because the cast in Stored would wrap 40000
// round to 7232.
int Saturate16(int value) {
    if (value < -32768) {
        return -32768;
    }
    return value > 32767 ? 32767 : value;
}

// Shifts the signed range to offset form: -32768 becomes 0, 0 becomes 32768 and 32767 becomes
// 65535. The argument must already fit 16 signed bits.
unsigned short Stored(int centred) {
    return static_cast<unsigned short>(centred + 32768);
}

} // namespace

// The zoom is kept per group, so setting it through one channel changes it for every channel of
// that group. The result is the group's number, not the zoom.
extern "C" int DataPrep_Convert_SetZoomVal(int channelCode, int zoom) {
    const ZoomGroup group = CZoomGroups::GroupOf(channelCode);
    CZoomGroups::SetZoom(group, zoom);
    return static_cast<int>(group);
}

extern "C" int DataPrep_Convert_GetZoomVal(int channelCode) {
    return CZoomGroups::Zoom(CZoomGroups::GroupOf(channelCode));
}

extern "C" bool DataPrep_IntConvertUnShort(int channelCode, const int* in, unsigned short* out, int count) {
    // Read ahead of the argument checks, so a call with nothing to convert still queries the
    // switch.
    const bool productWork = CProductWork::IsOn();
    if (count <= 0 || in == nullptr || out == nullptr) {
        return true;
    }
    const ZoomGroup group = CZoomGroups::GroupOf(channelCode);
    const int zoom = CZoomGroups::Zoom(group);
    const bool companded = !productWork && (group == ZoomGroup::Eeg || group == ZoomGroup::Eog);
    if (companded) {
        // Compressed before the division and again after the saturation, so
        // a companded channel stays within 32768 +- 7519.
        for (int i = 0; i < count; ++i) {
            out[i] = Stored(CCompander::Apply(Saturate16(CCompander::Apply(in[i]) / zoom)));
        }
    } else {
        for (int i = 0; i < count; ++i) {
            // The division truncates toward zero: with zoom 4, both -3 and 3 end as 32768.
            out[i] = Stored(Saturate16(in[i] / zoom));
        }
    }
    return true;
}

extern "C" void DataPrep_SetProgramFolder(const char* folder) {
    // The u8string makes the path take the bytes as UTF-8, whatever the platform's narrow
    // encoding.
    CProductWork::SetProgramFolder(
        folder == nullptr ? std::filesystem::path()
                          : std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(folder))));
}
