#pragma once
// Starting other programs. No shell ever sees the arguments: they are passed one by one, so
// blanks and shell characters in them are taken literally.

#include <string>
#include <string_view>
#include <vector>

namespace balvira {

// Wait true: runs the program `comando` (trimmed; searched in PATH when it has no "/") with
// the arguments of `parametros` and waits for it to end, without a time limit. Wait false:
// opens `comando` with the desktop's opener (xdg-open, `parametros` as further arguments)
// and returns at once. Arguments are separated by blanks; a part in double quotes keeps its
// blanks, "" inside it standing for one quote. Failures are not reported. `modoExibicao`
// (how a window would be shown) has no meaning here and is ignored.
void ExecutaComando(std::string_view comando, std::string_view parametros, bool espera,
                    int modoExibicao);

// Opens `alvo` (a file or an address) with the desktop's opener, without waiting.
void AbreComShell(std::string_view alvo);

// Starts `programa` (searched in PATH when it has no "/") with `argumentos`; its standard
// input is /dev/null and it inherits no other descriptor beyond standard output and error.
// With `espera` it waits for the program to end; otherwise the program runs on its own,
// in a session of its own, and leaves no child process behind in the caller. False when it
// could not be started.
bool IniciaProcesso(const std::string& programa, const std::vector<std::string>& argumentos,
                    bool espera);

}  // namespace balvira
