#pragma once
// One value bound to a "?" of a statement of the review program. Values never
// become part of the SQL text: callers write constant statements with
// placeholders and hand the values beside them.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QEL::VY7::Analysis {

class SqlValue {
public:
    enum class Kind { Null, Integer, Real, Text };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    template <std::integral T>
    SqlValue(T value) : m_kind(Kind::Integer), m_integer(static_cast<std::int64_t>(value)) {}
    template <std::floating_point T>
    SqlValue(T value) : m_kind(Kind::Real), m_real(static_cast<double>(value)) {}
    SqlValue(const char* text) : m_kind(text ? Kind::Text : Kind::Null), m_text(text ? text : "") {}
    SqlValue(std::string text) : m_kind(Kind::Text), m_text(std::move(text)) {}
    SqlValue(std::string_view text) : m_kind(Kind::Text), m_text(text) {}

    Kind GetKind() const { return m_kind; }
    std::int64_t GetInteger() const { return m_integer; }
    double GetReal() const { return m_real; }
    // UTF-8.
    const std::string& GetText() const { return m_text; }

private:
    Kind m_kind = Kind::Null;
    std::int64_t m_integer = 0;
    double m_real = 0.0;
    std::string m_text;
};

// The values of a statement's placeholders, first "?" first.
using SqlParams = std::vector<SqlValue>;

} // namespace QEL::VY7::Analysis
