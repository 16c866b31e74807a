// vtlt-frame: a ventilator message as frame bytes and back, through the
// client's own frame layer, so outside tools can check the cipher text.
//   vtlt-frame encode --codec 0|1|2|4 [--key-file FILE] --cmd N [--param N] [--content FILE]
//       frame bytes on standard output (split messages: the frames one after
//       the other). Codec 2 takes the 24-character session key from the file;
//       codec 4 (marked 1 on the wire) the PEM public key.
//   vtlt-frame decode [--key-file FILE] [FILE]
//       one line per frame taken: codec, command, parameter, block count and
//       index, message id and the content in hexadecimal. Codec 2 frames need
//       the session key, frames marked 1 the PEM public key of the sender.
// Exit 0 on success, 1 when nothing could be encoded or decoded, 2 on bad usage.

#include "comm/devproto/vtlt/CVtltClient.h"
#include "comm/devproto/vtlt/CVtltSettings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

using namespace QEL::Comm;
using namespace QEL::Comm::Vtlt;

namespace {

class CFrameTool : public CVtltClient {
public:
    COMM_TYPE GetCommType() override { return COMM_TYPE_TCP; }
    int Connect(CICommParameter*) override { return 0; }
    int IsConnected() override { return 1; }
    int Send(const void* data, int length) override {
        std::fwrite(data, 1, static_cast<size_t>(length), stdout);
        ++m_sent;
        return 1;
    }
    void Close() override {}
    int GetSent() const { return m_sent; }
    int GetDecoded() const { return m_decoded; }

protected:
    // Every frame that decrypts and passes its CRC is printed, never acted on.
    bool AcceptFrame(const CVtltMessage& m) override {
        ++m_decoded;
        std::printf("codec=%d command=0x%04X param=0x%08X count=%u index=%u id=%u content=", m.GetCodecType(),
                    static_cast<unsigned>(m.GetCommand()), static_cast<unsigned>(m.GetParam()),
                    static_cast<unsigned>(m.GetBlockCount()), static_cast<unsigned>(m.GetBlockIndex()),
                    static_cast<unsigned>(m.GetMessageID()));
        const unsigned char* content = m.GetContent();
        for (int i = 0; i < m.GetContentLength(); ++i)
            std::printf("%02x", content[i]);
        std::printf("\n");
        return false;
    }

private:
    int m_sent = 0;
    int m_decoded = 0;
};

void Usage() {
    std::fputs(
        "usage: vtlt-frame encode --codec 0|1|2|4 [--key-file FILE] --cmd N [--param N] [--content FILE]\n"
        "       vtlt-frame decode [--key-file FILE] [FILE]\n",
        stderr);
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool Number(const char* text, unsigned long long& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 0);
    return end != text && *end == '\0';
}

// 24 characters of the file's first line.
std::string SessionKey(const std::string& text) {
    std::string key = text.substr(0, text.find_first_of("\r\n"));
    return key;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage();
        return 2;
    }
    const std::string mode = argv[1];
    int codec = -1;
    unsigned long long command = 0x10000;
    unsigned long long param = 0;
    std::string keyFile;
    std::string contentFile;
    std::string input;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned long long number = 0;
        if (arg == "--codec" && hasValue && Number(argv[++i], number) && number <= 4 && number != 3) {
            codec = static_cast<int>(number);
        } else if (arg == "--cmd" && hasValue && Number(argv[++i], number) && number <= 0xFFFF) {
            command = number;
        } else if (arg == "--param" && hasValue && Number(argv[++i], number) && number <= 0xFFFFFFFFull) {
            param = number;
        } else if (arg == "--key-file" && hasValue) {
            keyFile = argv[++i];
        } else if (arg == "--content" && hasValue) {
            contentFile = argv[++i];
        } else if (mode == "decode" && input.empty() && arg[0] != '-') {
            input = arg;
        } else {
            Usage();
            return 2;
        }
    }
    std::string keyText;
    if (!keyFile.empty() && !ReadFile(keyFile, keyText)) {
        std::fprintf(stderr, "vtlt-frame: cannot read %s\n", keyFile.c_str());
        return 2;
    }
    const bool pem = keyText.find("-----BEGIN PUBLIC KEY-----") != std::string::npos;
    if (pem)
        CVtltSettings::SetPublicKeyFile(keyFile);
    CFrameTool tool;
    if (!keyText.empty() && !pem && !tool.SetCommKey(SessionKey(keyText).c_str())) {
        std::fprintf(stderr, "vtlt-frame: %s holds no 24-character session key\n", keyFile.c_str());
        return 2;
    }

    if (mode == "encode") {
        if (codec < 0 || command > 0xFFFF) {
            Usage();
            return 2;
        }
        std::string content;
        if (!contentFile.empty() && !ReadFile(contentFile, content)) {
            std::fprintf(stderr, "vtlt-frame: cannot read %s\n", contentFile.c_str());
            return 2;
        }
        CVtltMessage* message =
            CVtltMessage::Build(codec, static_cast<std::uint16_t>(command), static_cast<std::uint32_t>(param),
                                tool.GetMsgID(), static_cast<int>(content.size()));
        if (message == nullptr)
            return 1;
        message->WriteBytes(content.data(), static_cast<int>(content.size()));
        const int sent = tool.SendMessage(message);
        delete message;
        std::fflush(stdout);
        if (!sent) {
            std::fprintf(stderr, "vtlt-frame: the message could not be framed (no key for the codec?)\n");
            return 1;
        }
        return 0;
    }
    if (mode == "decode") {
        std::string bytes;
        if (input.empty()) {
            bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        } else if (!ReadFile(input, bytes)) {
            std::fprintf(stderr, "vtlt-frame: cannot read %s\n", input.c_str());
            return 2;
        }
        std::vector<unsigned char> data(bytes.begin(), bytes.end());
        QEL::Util::CByteBuf view(data.data(), static_cast<int>(data.size()));
        view.SetIndex(0, static_cast<int>(data.size()));
        tool.OnReceive(view);
        return tool.GetDecoded() > 0 ? 0 : 1;
    }
    Usage();
    return 2;
}
