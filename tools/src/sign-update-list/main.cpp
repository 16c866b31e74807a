// The release step's signer of the online update list:
//
//   sign-update-list LIST KEY
//
// writes LIST.sig, the detached Ed25519 signature (64 bytes) of LIST's bytes
// with the PEM private key KEY, as `openssl pkeyutl -sign -rawin` does; the
// program proves it with the public key shipped beside it.

#include "acquisition/update/UpdateList.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool ReadFile(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sign-update-list LIST KEY\n");
        return 2;
    }
    std::string list;
    std::string key;
    if (!ReadFile(argv[1], list)) {
        std::fprintf(stderr, "sign-update-list: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!ReadFile(argv[2], key)) {
        std::fprintf(stderr, "sign-update-list: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string signature = QEL::DAq::Update::Sign(key, list);
    if (signature.size() != QEL::DAq::Update::kSignatureSize) {
        std::fprintf(stderr, "sign-update-list: %s is no Ed25519 private key\n", argv[2]);
        return 1;
    }
    const std::string out = std::string(argv[1]) + ".sig";
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(signature.data(), static_cast<std::streamsize>(signature.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "sign-update-list: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
