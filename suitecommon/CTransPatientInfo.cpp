/*
 * Converts a patient record to and from two device blocks of fixed layout, one overload pair per
 * block type. Each field sits at a hard-coded offset, so a changed offset or size must be changed
 * in writer and reader alike. Text is stored as NUL-padded ANSI bytes, most numbers as decimal
 * text, and binary numbers with the low byte first. Writers return 1; readers return 0 for an
 * empty block, before touching the patient.
 */
#include "suitecommon/CTransPatientInfo.h"

#include "foundation/uitoolkit/CEncoding.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace QEL::VY7::Common {

using Entity::Patient;
using Entity::StudyDateTime;

namespace {

// Writes `text` (UTF-8) into a field as ANSI bytes, cut to size - 1, NUL-padded.
void PutText(unsigned char* block, int offset, int size, const std::string& text) {
    // Converted before cutting, because the field size counts ANSI bytes, not UTF-8 bytes. The
    // last byte stays 0 as terminator.
    const std::string ansi = QEL::Util::CEncoding().WideCharToMultiByte(text);
    std::memset(block + offset, 0, static_cast<std::size_t>(size));
    std::memcpy(block + offset, ansi.data(),
                std::min<std::size_t>(ansi.size(), static_cast<std::size_t>(size - 1)));
}

std::string GetRaw(const unsigned char* block, int offset, int size) {
    const auto* begin = reinterpret_cast<const char*>(block + offset);
    // strnlen stops at the field's end, so a field filled without a NUL does not run into the next
    // one.
    return std::string(begin, strnlen(begin, static_cast<std::size_t>(size)));
}

std::string GetText(const unsigned char* block, int offset, int size) {
    return QEL::Util::CEncoding().MultiByteToWideChar(GetRaw(block, offset, size));
}

std::string Tenths(float value) {
    // Written as a negation so that NaN is caught together with 0 and negative values; all of them
    // leave the field empty.
    if (!(value > 0.0f))
        return {};
    // Rounds to whole tenths: 64.1 is held as a float slightly below 64.1, so plain truncation
    // would give "640"; adding 0.5 gives "641".
    return std::to_string(static_cast<int>(static_cast<double>(value) * 10.0 + 0.5));
}

std::string OneDecimal(float value) {
    if (!(value > 0.0f))
        return {};
    char text[32];
    // Keeps the decimal point, unlike Tenths: 100.5 becomes "100.5", whose five characters just
    // fit the 6-byte weight and height fields.
    std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(value));
    return text;
}

std::string AgeText(int age) {
    // Age 0 and the stored "not given" (-1) both leave the field empty.
    return age > 0 ? std::to_string(age) : std::string();
}

std::string DateText(const StudyDateTime& date) {
    char text[48];
    if (date.IsValid())
        std::snprintf(text, sizeof(text), "%d-%d-%d", date.Year, date.Month, date.Day);
    else
        std::snprintf(text, sizeof(text), "%d-%d-%d", -1, -1, -1);
    return text;
}

void PutInt32(unsigned char* block, int offset, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // Written byte by byte, so neither the host's byte order nor the alignment of the offset
    // matters: 300 is stored as 2C 01 00 00. The unsigned copy keeps the shifts well defined for
    // negative values.
    for (int i = 0; i < 4; ++i)
        block[offset + i] = static_cast<unsigned char>(bits >> (8 * i));
}

std::int32_t GetInt32(const unsigned char* block, int offset) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(block[offset + i]) << (8 * i);
    return static_cast<std::int32_t>(bits);
}

void PutInt16(unsigned char* block, int offset, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    block[offset] = static_cast<unsigned char>(bits & 0xFF);
    block[offset + 1] = static_cast<unsigned char>(bits >> 8);
}

std::int16_t GetInt16(const unsigned char* block, int offset) {
    // The two bytes are joined as an int and then narrowed, which restores the sign: FF FF is
    // 65535 as an int and becomes -1.
    return static_cast<std::int16_t>(block[offset] | (block[offset + 1] << 8));
}

bool IsEmptyBlock(const unsigned char* block) {
    // Both block types start with the name, so a 0xFF in either of its first two bytes marks the
    // whole block as empty.
    return block[0] == 0xFF || block[1] == 0xFF;
}

StudyDateTime LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // struct tm counts years from 1900 and months from 0, hence the two offsets.
    return StudyDateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                    local.tm_min, local.tm_sec);
}

} // namespace

// Only the offsets named here are written; other bytes keep what the block held before.
int CTransPatientInfo::TransPatientInfo(const Patient& patient, QEL::VY7::Device::_PatientInfoB& out) const {
    unsigned char* b = out.bytes;
    PutText(b, 60, 16, patient.SD);
    PutText(b, 0, 48, patient.Name);
    PutText(b, 48, 9, AgeText(patient.Age));
    PutText(b, 76, 12, DateText(patient.Birth));
    b[58] = patient.Gender == 1 ? '1' : '2';
    b[59] = 0;
    // Height and weight are stored in tenths without a point, and the reader divides by 10; both
    // sides must keep this scale.
    PutText(b, 94, 6, Tenths(patient.Height));
    PutText(b, 88, 6, Tenths(patient.Weight));
    PutText(b, 270, 8, Tenths(patient.WaistLine));
    PutText(b, 262, 8, Tenths(patient.NeckCircum));
    PutText(b, 254, 8, patient.Diagnosis);
    PutText(b, 124, 64, patient.Address);
    PutText(b, 100, 24, patient.Phone);
    PutText(b, 188, 24, patient.WatchKeeper);
    b[314] = 1;
    PutInt32(b, 244, 0);
    PutInt32(b, 248, 0);
    PutInt16(b, 252, 0);
    // The GUID field holds 36 characters without a terminator: braces go.
    std::string guid = QEL::Util::CEncoding().WideCharToMultiByte(patient.GUID);
    constexpr std::size_t kAt = Device::_PatientInfoB::kGuidOffset;
    constexpr std::size_t kLength = Device::_PatientInfoB::kGuidLength;
    std::memset(b + kAt, 0, kLength);
    // A GUID with braces has 38 characters and loses the first and last to fit 36; one of 36 or
    // fewer is copied as it is. One still too long after the cut, say 40 characters cut to 38,
    // leaves the field zero.
    if (guid.size() > kLength) {
        guid = guid.substr(1, guid.size() - 2);
        if (guid.size() <= kLength)
            std::memcpy(b + kAt, guid.data(), guid.size());
    } else {
        std::memcpy(b + kAt, guid.data(), guid.size());
    }
    PutText(b, 212, 32, patient.Remark);
    return 1;
}

// Fields not assigned here, the GUID among them, keep what the patient held before the call.
int CTransPatientInfo::TransPatientInfo(const QEL::VY7::Device::_PatientInfoB& in, Patient& patient) const {
    const unsigned char* b = in.bytes;
    if (IsEmptyBlock(b))
        return 0;
    patient.Name = GetText(b, 0, 48);
    // atoi gives 0 for an empty field, so an age of -1 written as empty text comes back as 0.
    patient.Age = std::atoi(GetRaw(b, 48, 9).c_str());
    // The sense is inverted: byte 0 gives 1, any other value gives 0.
    patient.AdultMarker = b[57] == 0 ? 1 : 0;
    // Any byte other than '1' reads as 2, matching the writer, which stores '2' for every gender
    // but 1.
    patient.Gender = b[58] == '1' ? 1 : 2;
    patient.SD = GetText(b, 60, 16);
    int year = 0, month = 0, day = 0;
    if (std::sscanf(GetRaw(b, 76, 12).c_str(), "%d-%d-%d", &year, &month, &day) == 3)
        patient.Birth = StudyDateTime::FromParts(year, month, day, 0, 0, 0);
    else
        patient.Birth.status = StudyDateTime::Status::Invalid;
    // Dividing by 10.0 rather than 10 keeps the tenth: "641" becomes 64.1, not 64.
    patient.Weight = static_cast<float>(std::atoi(GetRaw(b, 88, 6).c_str()) / 10.0);
    patient.Height = static_cast<float>(std::atoi(GetRaw(b, 94, 6).c_str()) / 10.0);
    patient.Phone = GetText(b, 100, 24);
    patient.Address = GetText(b, 124, 64);
    patient.WatchKeeper = GetText(b, 188, 24);
    patient.Remark = GetText(b, 212, 32);
    patient.Diagnosis = GetText(b, 254, 8);
    patient.NeckCircum = static_cast<float>(std::atoi(GetRaw(b, 262, 8).c_str()) / 10.0);
    patient.WaistLine = static_cast<float>(std::atoi(GetRaw(b, 270, 8).c_str()) / 10.0);
    // Set to -1 so that no pressure from an earlier use of the patient object remains.
    patient.WakeupDBP = -1.0f;
    patient.WakeupSBP = -1.0f;
    return 1;
}

int CTransPatientInfo::TransPatientInfo(const Patient& patient, QEL::RQ1000::Device::PatientInfo& out) const {
    return TransPatientInfo(patient, out, LocalToday());
}

// The caller supplies today's date, so the birth date derived from an age does not depend on the
// clock.
int CTransPatientInfo::TransPatientInfo(const Patient& patient, QEL::RQ1000::Device::PatientInfo& out,
                                        const StudyDateTime& today) const {
    unsigned char* b = out.bytes;
    PutText(b, 0, 24, patient.Name);
    PutText(b, 24, 9, AgeText(patient.Age));
    b[34] = patient.Gender == 1 ? 'M' : 'F';
    b[35] = 0;
    PutText(b, 36, 16, patient.SD);
    StudyDateTime birth = patient.Birth;
    if (!birth.IsValid()) {
        // Only the age is known: the same day that many years ago.
        birth.status = StudyDateTime::Status::Invalid;
        // Age 40 on 2024-3-15 gives 1984-3-15. A negative age leaves the date invalid, and the
        // field then holds the -1 text.
        if (patient.Age >= 0 && today.IsValid())
            birth = StudyDateTime::FromParts(today.Year - patient.Age, today.Month, today.Day, 0, 0, 0);
    }
    PutText(b, 52, 12, DateText(birth));
    PutText(b, 64, 12, "00:00:00");
    PutText(b, 76, 64, patient.Remark);
    PutText(b, 162, 6, OneDecimal(patient.Weight));
    PutText(b, 168, 6, OneDecimal(patient.Height));
    PutText(b, 174, 24, patient.Phone);
    PutText(b, 198, 64, patient.Address);
    PutText(b, 262, 24, patient.WatchKeeper);
    PutText(b, 366, 8, patient.Diagnosis);
    const StudyDateTime& start = patient.StartTime;
    const bool valid = start.IsValid();
    PutInt32(b, 374, valid ? start.Second : -1);
    PutInt32(b, 378, valid ? start.Minute : -1);
    PutInt32(b, 382, valid ? start.Hour : -1);
    PutInt32(b, 386, valid ? start.Day : -1);
    // Month and year follow struct tm: May 2024 is stored as 4 and 124. An invalid start is stored
    // as -2 and -1901, which the reader turns back into -1 and -1.
    PutInt32(b, 390, (valid ? start.Month : -1) - 1);
    PutInt32(b, 394, (valid ? start.Year : -1) - 1900);
    // The cast drops any fraction, so 79.6 is stored as 79; -1 passes through unchanged.
    PutInt16(b, 442, static_cast<std::int16_t>(patient.WakeupDBP));
    PutInt16(b, 444, static_cast<std::int16_t>(patient.WakeupSBP));
    return 1;
}

int CTransPatientInfo::TransPatientInfo(const QEL::RQ1000::Device::PatientInfo& in, Patient& patient) const {
    const unsigned char* b = in.bytes;
    if (IsEmptyBlock(b))
        return 0;
    patient.Name = GetText(b, 0, 24);
    patient.Age = std::atoi(GetRaw(b, 24, 9).c_str());
    patient.AdultMarker = b[33] == 0 ? 1 : 0;
    // Here any byte other than 'F' reads as 1, the opposite default to the other block's reader.
    patient.Gender = b[34] == 'F' ? 2 : 1;
    patient.SD = GetText(b, 36, 16);
    int year = 0, month = 0, day = 0;
    if (std::sscanf(GetRaw(b, 52, 12).c_str(), "%d-%d-%d", &year, &month, &day) != 3) {
        // An unreadable birth date becomes 1900-1-1 here, whereas the other block's reader marks
        // it invalid.
        patient.Birth = StudyDateTime::FromParts(1900, 1, 1, 0, 0, 0);
    } else {
        const std::string timeText = GetRaw(b, 64, 12);
        int hour = 0, minute = 0, second = 0;
        // The time may use colons or hyphens. A failed scan can leave some of the three values
        // set, so all are reset to midnight together.
        if (std::sscanf(timeText.c_str(), "%d:%d:%d", &hour, &minute, &second) != 3 &&
            std::sscanf(timeText.c_str(), "%d-%d-%d", &hour, &minute, &second) != 3)
            hour = minute = second = 0;
        patient.Birth = StudyDateTime::FromParts(year, month, day, hour, minute, second);
    }
    patient.Remark = GetText(b, 76, 64);
    // The text carries its own decimal point, so there is no division by 10 as in the other
    // reader.
    patient.Weight = static_cast<float>(std::atof(GetRaw(b, 162, 6).c_str()));
    patient.Height = static_cast<float>(std::atof(GetRaw(b, 168, 6).c_str()));
    patient.Phone = GetText(b, 174, 24);
    patient.Address = GetText(b, 198, 64);
    patient.WatchKeeper = GetText(b, 262, 24);
    patient.Diagnosis = GetText(b, 366, 8);
    // Offsets added in 64 bits: an unused block's words must not overflow.
    const std::int64_t startYear = std::int64_t{GetInt32(b, 394)} + 1900;
    const std::int64_t startMonth = std::int64_t{GetInt32(b, 390)} + 1;
    // The range is checked before narrowing to int; the writer's invalid start arrives as year -1
    // and month -1 and ends here.
    if (startYear < 0 || startYear > 9999 || startMonth < 0 || startMonth > 12)
        patient.StartTime.status = StudyDateTime::Status::Invalid;
    else
        patient.StartTime =
            StudyDateTime::FromParts(static_cast<int>(startYear), static_cast<int>(startMonth),
                                     GetInt32(b, 386), GetInt32(b, 382), GetInt32(b, 378), GetInt32(b, 374));
    // A fixed value, not read from the block; it replaces whatever duration the patient held.
    patient.Duration = 43200;
    patient.NeckCircum = static_cast<float>(std::atof(GetRaw(b, 426, 8).c_str()));
    patient.WaistLine = static_cast<float>(std::atof(GetRaw(b, 434, 8).c_str()));
    patient.WakeupDBP = GetInt16(b, 442);
    patient.WakeupSBP = GetInt16(b, 444);
    return 1;
}

} // namespace QEL::VY7::Common
