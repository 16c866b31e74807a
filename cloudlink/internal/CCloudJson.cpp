/*
 * Turns cloud replies into values and values into request text. A reply passes ParseObject first,
 * since Code looks up a member and needs an object; the other readers take a single value and
 * accept numbers sent as JSON numbers or as text. A missing or malformed value comes back as
 * nullopt, zero or an empty string, according to the reader. ParseTime and FormatTime both pass
 * dates through COleDate, which decides what counts as a real date. The functions share no state.
 */
#include "cloudlink/internal/CCloudJson.h"

#include "foundation/utility/COleDate.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <sstream>

namespace QEL::Cloud {

using QEL::Util::COleDate;
using QEL::Win32::SYSTEMTIME;

std::string CCloudJson::Write(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // Heights and weights are floats; six digits keep 65.3 as 65.3.
    builder["precision"] = 6;
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

bool CCloudJson::ParseObject(const std::string& text, Json::Value& out) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    Json::Value value;
    // An array or a bare number is valid JSON but is refused too. Parsing into a local value
    // leaves out untouched on failure.
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors) || !value.isObject()) {
        return false;
    }
    out = std::move(value);
    return true;
}

// Accepts 200 and "200" alike. Text must be a number to its last character, so "200x" gives
// nullopt, as does a missing member, which reads as null.
std::optional<int> CCloudJson::Code(const Json::Value& reply) {
    const Json::Value& code = reply["code"];
    if (code.isInt()) {
        return code.asInt();
    }
    if (code.isString()) {
        const std::string text = code.asString();
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> CCloudJson::UInt64(const Json::Value& value) {
    if (value.type() == Json::intValue || value.type() == Json::uintValue) {
        // A negative integer ends here instead of wrapping to a huge id.
        if (!value.isUInt64()) {
            return std::nullopt;
        }
        return value.asUInt64();
    }
    if (value.type() == Json::realValue) {
        // Whole numbers a double holds exactly; anything else is no id.
        const double d = value.asDouble();
        // The range test comes first because converting a double outside the target's range is
        // undefined; written as a negation, it refuses NaN too. 12.0 passes as 12, while 12.5
        // differs from its truncated value 12 and is refused.
        if (!(d >= 0 && d <= 9007199254740992.0) || d != static_cast<double>(static_cast<std::uint64_t>(d))) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(d);
    }
    if (value.isString()) {
        const std::string text = value.asString();
        std::uint64_t result = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
        if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
            return result;
        }
    }
    return std::nullopt;
}

std::uint32_t CCloudJson::UInt32Or0(const Json::Value& value) {
    if (!value.isNumeric() && !value.isString()) {
        return 0;
    }
    const auto v = UInt64(value);
    return v ? static_cast<std::uint32_t>(*v) : 0;
}

std::string CCloudJson::Text(const Json::Value& value) {
    return value.isString() ? value.asString() : std::string();
}

std::optional<double> CCloudJson::DecimalText(const Json::Value& value) {
    if (value.isNumeric()) {
        return value.asDouble();
    }
    if (!value.isString()) {
        return std::nullopt;
    }
    const std::string text = value.asString();
    if (text.empty()) {
        return std::nullopt;
    }
    std::istringstream in(text);
    // The classic locale keeps the point as decimal separator; under a global locale with a
    // decimal comma, "65.3" would read as 65.
    in.imbue(std::locale::classic());
    double d = 0;
    in >> d;
    if (in.fail()) {
        return std::nullopt;
    }
    return d;
}

SYSTEMTIME CCloudJson::ParseTime(const Json::Value& value) {
    SYSTEMTIME zero{};
    if (!value.isString()) {
        return zero;
    }
    const std::string text = value.asString();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    // The date is required and the time optional: "2024-03-05" gives n = 3 and midnight.
    if (n < 3) {
        return zero;
    }
    if (n < 6) {
        s = 0;
    }
    // An hour without minutes is dropped: "2024-03-05 10" gives n = 4 and 00:00:00, while
    // "2024-03-05 10:20" gives n = 5 and 10:20:00.
    if (n < 5) {
        h = 0;
        mi = 0;
    }
    COleDate::Fields fields;
    fields.year = y;
    fields.month = mo;
    fields.day = d;
    fields.hour = h;
    fields.minute = mi;
    fields.second = s;
    double ole = 0;
    // The way back from the OLE date rewrites fields, which is where the day of the week comes
    // from, as the text has none.
    if (COleDate::FromFields(fields, ole) == 0 || COleDate::ToFields(ole, fields) == 0) {
        return zero;
    }
    SYSTEMTIME time;
    time.wYear = static_cast<std::uint16_t>(fields.year);
    time.wMonth = static_cast<std::uint16_t>(fields.month);
    time.wDayOfWeek = static_cast<std::uint16_t>(fields.dayOfWeek);
    time.wDay = static_cast<std::uint16_t>(fields.day);
    time.wHour = static_cast<std::uint16_t>(fields.hour);
    time.wMinute = static_cast<std::uint16_t>(fields.minute);
    time.wSecond = static_cast<std::uint16_t>(fields.second);
    time.wMilliseconds = 0;
    return time;
}

// Reads neither wDayOfWeek nor wMilliseconds. A date COleDate refuses yields the text "Invalid
// DateTime", not an empty string, so a caller has to compare for it.
std::string CCloudJson::FormatTime(const SYSTEMTIME& time, bool withTime) {
    COleDate::Fields fields;
    fields.year = time.wYear;
    fields.month = time.wMonth;
    fields.day = time.wDay;
    fields.hour = withTime ? time.wHour : 0;
    fields.minute = withTime ? time.wMinute : 0;
    fields.second = withTime ? time.wSecond : 0;
    double ole = 0;
    if (COleDate::FromFields(fields, ole) == 0 || COleDate::ToFields(ole, fields) == 0) {
        return "Invalid DateTime";
    }
    char buffer[40];
    if (withTime) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", fields.year, fields.month,
                      fields.day, fields.hour, fields.minute, fields.second);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", fields.year, fields.month, fields.day);
    }
    return buffer;
}

} // namespace QEL::Cloud
