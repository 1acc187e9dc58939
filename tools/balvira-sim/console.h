#pragma once
// The simulator's own terminal: live commands typed on standard input, and the signals that
// end it cleanly (so that the link it made is removed).

#include <optional>
#include <string>

namespace balvira::sim {

bool EntradaEhTerminal();

// A whole line typed, when one is waiting; never blocks.
std::optional<std::string> LinhaDigitada();

// SIGINT and SIGTERM (Ctrl+C on Windows) end the main loop instead of the process, seen
// through ParadaPedida (util/parada.h); a reader that went away does not end it either.
void CapturaSinaisDeParada();

}  // namespace balvira::sim
