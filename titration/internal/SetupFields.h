#pragma once
// The value texts of the ventilator's settings and the bit fields of its
// packed setup block.

#include <cstdint>
#include <string>

namespace QEL::Titration::SetupFields {

std::wstring Format1(double value);
std::wstring FormatInt(int value);
// 0 is "OFF".
std::wstring IntOrOff(int value);
std::wstring OnOff(bool on);
// The leading number of a text; 0 when there is none.
double ReadNumber(const std::wstring& text);
int ReadInt(const std::wstring& text);
// value x factor truncated to a whole number, after a nudge that keeps a
// decimal text such as "0.7" from landing one step low.
int Scaled(double value, double factor);
std::uint8_t Low8(int value);
void SetField(std::uint8_t& byte, int shift, int width, int value);
void SetBit(std::uint8_t& byte, int bit, bool on);
int Field(std::uint8_t byte, int shift, int width);

// The ventilation modes as the model numbers them.
enum Mode { kCpap = 0, kTitration = 1, kAuto = 2, kAutoCpap = 3, kS = 4, kST = 5, kT = 6, kAutoS = 7 };

} // namespace QEL::Titration::SetupFields
