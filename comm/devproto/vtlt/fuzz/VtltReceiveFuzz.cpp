// libFuzzer target: arbitrary bytes into the ventilator frame layer of a
// client that holds a session key. The first input byte picks how the rest
// is used:
//   bit 7 clear: raw bytes to OnReceive, cut into blocks of 1 + (byte % 64)
//                (resynchronisation, length checks, decryption, CRC check);
//   bit 7 set:   the rest cut into plain texts (a length byte, then that many
//                bytes), each framed with a correct CRC and encrypted with
//                the session key, so the bytes reach the block joining and
//                the parser behind the checks.
// Built with DevProtoFuzz (see ../../fuzz/README.md).

#include "comm/devproto/vtlt/CVtltClient.h"
#include "foundation/utility/CCRC.h"
#include "foundation/utility/CTripleDES.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace QEL::Comm;
using namespace QEL::Comm::Vtlt;

constexpr const char* kKey = "FuzzSessionKey_012345678"; // 24 characters

class CFuzzLink : public CVtltClient {
public:
    CFuzzLink() { SetCommKey(kKey); }
    COMM_TYPE GetCommType() override { return COMM_TYPE_TCP; }
    int Connect(CICommParameter*) override { return 0; }
    int IsConnected() override { return 1; }
    int Send(const void*, int length) override { return length > 0 ? 1 : 0; }
    void Close() override {}
    void Feed(std::uint8_t* data, int n) {
        QEL::Util::CByteBuf view(data, n);
        view.SetIndex(0, n);
        OnReceive(view);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    CFuzzLink link;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 0x80) == 0) {
        const std::size_t block = 1 + data[0] % 64;
        for (std::size_t at = 0; at < bytes.size(); at += block)
            link.Feed(bytes.data() + at, static_cast<int>(std::min(block, bytes.size() - at)));
        return 0;
    }
    QEL::Crypto::CTripleDES des;
    des.SetKey(kKey);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = std::min<std::size_t>(bytes[at], bytes.size() - at - 1);
        std::vector<std::uint8_t> plain(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(at + 1 + length));
        at += 1 + length;
        const unsigned short crc =
            QEL::Util::CCRC::GetCRC1021H(plain.data(), static_cast<int>(plain.size()), 0);
        plain.push_back(static_cast<std::uint8_t>(crc >> 8));
        plain.push_back(static_cast<std::uint8_t>(crc));
        std::vector<std::uint8_t> frame(4 + plain.size() + 8);
        const int n = des.Encrypt(plain.data(), static_cast<int>(plain.size()), frame.data() + 4);
        if (n < 0)
            continue;
        frame[0] = 0x02;
        frame[1] = 2;
        frame[2] = static_cast<std::uint8_t>(n >> 8);
        frame[3] = static_cast<std::uint8_t>(n);
        link.Feed(frame.data(), n + 4);
    }
    return 0;
}
