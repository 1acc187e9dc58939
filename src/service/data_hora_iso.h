#pragma once
// The time stamps of the posts: ISO 8601 in local time with milliseconds and the offset.

#include <chrono>
#include <string>

namespace balvira::service {

// "2026-03-05T14:07:09.045-03:00" (a zero offset is "+00:00").
std::string DataHoraIso(std::chrono::system_clock::time_point instante);

// The local offset from UTC at `instante`, in minutes (east positive).
int DeslocamentoLocalMinutos(std::chrono::system_clock::time_point instante);

}  // namespace balvira::service
