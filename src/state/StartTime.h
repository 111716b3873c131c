#pragma once
// The text form of the "lastStartTime" preference: local date and time as
// "MM/dd/yyyy HH:mm:ss" (e.g. "12/23/2026 07:15:00"), fixed whatever the device's locale, so a
// change of language or region never makes the stored value unreadable.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace sweetshop {

std::string FormatStartTime(std::time_t when);
// The time the text names, read as local time; nullopt unless the text is exactly of the form
// above and names a real date and time (no 02/30, no 25:00:00).
std::optional<std::time_t> ParseStartTime(std::string_view text);

}  // namespace sweetshop
