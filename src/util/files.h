#pragma once
// Paths the program builds from its own location.

#include <string>
#include <string_view>

namespace balvira {

// `caminho` without blanks around and with a final "/"; the empty text when it is empty or
// blank.
std::string ComBarraFinal(std::string_view caminho);

// The directory of the running executable (symbolic links resolved), with a final separator
// ("/", on Windows "\\"); empty when the system cannot tell it.
std::string PastaDoPrograma();

}  // namespace balvira
