#pragma once
// Reading and writing the cloud's JSON: compact bodies, typed members read
// leniently (a member of another kind reads as "not given"), ids as exact
// 64-bit integers, and the service's date texts.

#include "platform/win32/Win32Types.h"

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>

namespace QEL::Cloud {

class CCloudJson {
public:
    // Compact text of a body.
    static std::string Write(const Json::Value& value);
    // False when `text` is no JSON object.
    static bool ParseObject(const std::string& text, Json::Value& out);
    // The reply's "code" (decimal text, or a number); nothing when missing
    // or unreadable.
    static std::optional<int> Code(const Json::Value& reply);

    // A non-negative integer (a number or a decimal text) exactly; never
    // through a double. Nothing when absent, negative or of another kind.
    static std::optional<std::uint64_t> UInt64(const Json::Value& value);
    // A non-negative number cut to 32 bits; 0 when not given.
    static std::uint32_t UInt32Or0(const Json::Value& value);
    // Text of a member, "" when it is no text.
    static std::string Text(const Json::Value& value);
    // Decimal number in a text (also accepts a number); nothing when it is
    // empty or no number.
    static std::optional<double> DecimalText(const Json::Value& value);

    // A date text "Y-M-D h:m:s", "Y-M-D h:m" or "Y-M-D", normalised (day of
    // the week filled); all zero when it is none of them or no valid date.
    static QEL::Win32::SYSTEMTIME ParseTime(const Json::Value& value);
    // "%Y-%m-%d %H:%M:%S" (or "%Y-%m-%d" without the time); "Invalid
    // DateTime" for a date that is not valid.
    static std::string FormatTime(const QEL::Win32::SYSTEMTIME& time, bool withTime);
};

} // namespace QEL::Cloud
