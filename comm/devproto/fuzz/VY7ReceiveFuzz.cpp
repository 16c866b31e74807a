// libFuzzer target: arbitrary bytes into the VY7 frame reassembly (in blocks
// cut where the input says) and into the record decoders. See README.md.

#include "comm/devproto/CVY7Client.h"
#include "comm/devproto/CVY7EEGECGData.h"
#include "comm/devproto/CVY7EEGECGData24.h"
#include "comm/devproto/CVY7OtherData1Hz.h"
#include "comm/devproto/CVY7OtherData50Hz.h"
#include "foundation/devicemodels/DeviceModels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace QEL::Comm;
using namespace QEL::Comm::VY7;

class CFuzzLink : public CVY7Client {
public:
    CFuzzLink() { SetUploadRetryPolicy(0, std::chrono::milliseconds(0)); }
    ~CFuzzLink() override { CancelPendingRetries(); }
    COMM_TYPE GetCommType() override { return COMM_TYPE_TCP; }
    int Connect(CICommParameter*) override { return 0; }
    int IsConnected() override { return 1; }
    int Send(const void*, int length) override { return length > 0 ? 1 : 0; }
    void Close() override {}
};

template <typename Record>
void Decode(const std::uint8_t* data, std::size_t size) {
    Record record;
    std::memcpy(record.content, data, std::min<std::size_t>(size, sizeof(record.content)));
    long sink = 0;
    if constexpr (requires { record.GetSample(0); }) {
        for (int i = -1; i <= 17; ++i)
            sink += record.GetSample(i);
    }
    if constexpr (requires { record.GetValue(0); }) {
        for (int i = -1; i <= 81; ++i)
            sink += record.GetValue(i);
    }
    // Keeps the decoders from being optimised away.
    asm volatile("" : : "r"(sink));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the block size, so the cuts vary with the input.
    const std::size_t block = 1 + data[0] % 64;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    CFuzzLink link;
    if ((data[0] & 0x80) != 0)
        link.SetModel(kDeviceJ8Pro);
    for (std::size_t at = 0; at < bytes.size(); at += block) {
        const int n = static_cast<int>(std::min(block, bytes.size() - at));
        QEL::Util::CByteBuf view(bytes.data() + at, n);
        view.SetIndex(0, n);
        link.OnReceive(view);
    }
    Decode<CVY7OtherData1Hz>(data, size);
    Decode<CVY7OtherData50Hz>(data, size);
    Decode<CVY7EEGECGData24>(data, size);
    Decode<CVY7EEGECGData16>(data, size);
    return 0;
}
