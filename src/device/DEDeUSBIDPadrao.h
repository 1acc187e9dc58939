#pragma once
// The USB id table compiled into the program, in the same INI form as DEDeUSBID.ini; a file
// of that name next to the executable replaces it.

#include <optional>
#include <string_view>

namespace balvira {

// The built-in table stored under `nome` ("DEDeUSBID", compared exactly); nothing for any
// other name.
std::optional<std::string_view> TabelaUSBIDEmbutida(std::string_view nome);

}  // namespace balvira
