#pragma once
// The program's texts are UTF-8; the Windows calls take and give UTF-16.
#include <string>
#include <string_view>

namespace balvira {

std::wstring Largo(std::string_view utf8);
std::string Estreito(std::wstring_view utf16);

}  // namespace balvira
