/*
 * Converts setting values to and from their display texts and packs small numbers into bit fields
 * of single bytes. The readers give 0 for a text without a leading number, so "OFF" from IntOrOff
 * reads back as 0.
 */
#include "titration/internal/SetupFields.h"

#include <cstdio>
#include <cwchar>

namespace QEL::Titration::SetupFields {

std::wstring Format1(double value) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%.1f", value);
    return buffer;
}

std::wstring FormatInt(int value) {
    wchar_t buffer[32];
    std::swprintf(buffer, 32, L"%d", value);
    return buffer;
}

std::wstring IntOrOff(int value) {
    return value == 0 ? std::wstring(L"OFF") : FormatInt(value);
}

std::wstring OnOff(bool on) {
    return on ? L"ON" : L"OFF";
}

double ReadNumber(const std::wstring& text) {
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    const double value = std::wcstod(begin, &end);
    return end == begin ? 0.0 : value;
}

int ReadInt(const std::wstring& text) {
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    const long value = std::wcstol(begin, &end, 10);
    return end == begin ? 0 : static_cast<int>(value);
}

// A text like "0.7" is 0.69999... in binary; without the nudge it would
// truncate to one step below what the user chose.
int Scaled(double value, double factor) {
    // In binary 0.29 x 100 is 28.999999999999996; the nudge makes it 29. Negative values are
    // nudged downwards.
    const double scaled = value * factor;
    return static_cast<int>(scaled + (scaled >= 0 ? 1e-6 : -1e-6));
}

std::uint8_t Low8(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

void SetField(std::uint8_t& byte, int shift, int width, int value) {
    const int mask = ((1 << width) - 1) << shift;
    // Other bits are kept and excess value bits are cut: 0xFF with shift 2, width 3 and value 5
    // has mask 0x1C and becomes 0xF7. Shift plus width must not exceed 8.
    byte = static_cast<std::uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

void SetBit(std::uint8_t& byte, int bit, bool on) {
    SetField(byte, bit, 1, on ? 1 : 0);
}

int Field(std::uint8_t byte, int shift, int width) {
    return (byte >> shift) & ((1 << width) - 1);
}

} // namespace QEL::Titration::SetupFields
