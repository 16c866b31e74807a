/*
 * Keeps a transfer's texts in fixed arrays and converts the local path to UTF-8 on request. The
 * text setters share CopyCut, so each array stays terminated.
 */
#include "comm/devproto/service/CServiceTask.h"

#include <cstring>
#include <cwchar>

namespace QEL::Comm::Service {

namespace {

// A null source gives an empty text. At most room - 1 characters are copied, so a field of 20
// keeps 19.
template <class Char>
void CopyCut(Char* to, int room, const Char* from) {
    int i = 0;
    for (; from != nullptr && i < room - 1 && from[i] != Char(0); ++i)
        to[i] = from[i];
    to[i] = Char(0);
}

// The value picks a form of one to four bytes: 0xE9 becomes C3 A9. Values from 0x110000 up append
// nothing.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

CServiceTask::CServiceTask() = default;

CServiceTask::~CServiceTask() = default;

// The object deletes itself, so a task must be created with new and not live on the stack.
void CServiceTask::Deallocate() {
    delete this;
}

void CServiceTask::SetSerial(const wchar_t* serial) {
    CopyCut(m_serial, kSerialChars, serial);
}

void CServiceTask::SetGuid(const char* guid) {
    CopyCut(m_guid, kGuidChars, guid);
}

void CServiceTask::SetSha1(const char* sha1) {
    CopyCut(m_sha1, kSha1Chars, sha1);
}

void CServiceTask::SetLocalPath(const wchar_t* path) {
    CopyCut(m_localPath, kPathChars, path);
}

std::string CServiceTask::GetLocalPathUtf8() const {
    std::string out;
    for (int i = 0; i < kPathChars && m_localPath[i] != L'\0'; ++i)
        AppendUtf8(out, static_cast<std::uint32_t>(m_localPath[i]));
    return out;
}

} // namespace QEL::Comm::Service
