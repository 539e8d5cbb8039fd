#pragma once
// The columns of a mailing list and the 19 address roles they can play: which column (0 = the
// first) holds each role. The list reader fills them from the column identification; the record
// check, the writers and the labels read a record's fields through them.
#include <array>
#include <cstddef>

namespace jobdata {

// The roles, in the order of the hand-over and of the remembered names (statement lines 61 to 79).
enum class Role {
    firstName, lastName, fullName, company, address, address2, serialread, OrderInfo, city, state,
    citystate, zip, zip5, zip4, dp, tracking, sort, tray, bundle
};
constexpr int roleCount = 19;

// The column (0 = the first) of each role; -1 means none.
struct ColumnRoles {
    std::array<int, roleCount> column;
    ColumnRoles() { column.fill(-1); }
    int& operator[](Role role) { return column[size_t(role)]; }
    int operator[](Role role) const { return column[size_t(role)]; }
    bool has(Role role) const { return column[size_t(role)] >= 0; }
    bool operator==(const ColumnRoles&) const = default;
};

} // namespace jobdata
