#pragma once
// Joins runs of default rows into one table's row list at compile time, so a
// model names the shared runs it has instead of copying their text.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace QEL::VY7::DAL {

template <std::size_t... N>
constexpr std::array<std::string_view, (N + ...)> JoinRows(const std::array<std::string_view, N>&... runs) {
    std::array<std::string_view, (N + ...)> rows{};
    auto next = rows.begin();
    ((next = std::copy(runs.begin(), runs.end(), next)), ...);
    return rows;
}

} // namespace QEL::VY7::DAL
