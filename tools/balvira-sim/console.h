#pragma once
// The simulator's own terminal: live commands typed on standard input, and the signals that
// end it cleanly (so that the link it made is removed).

#include <optional>
#include <string>

namespace balvira::sim {

bool EntradaEhTerminal();

// A whole line typed, when one is waiting; never blocks.
std::optional<std::string> LinhaDigitada();

// SIGINT and SIGTERM end the main loop instead of the process.
void CapturaSinaisDeParada();
bool ParadaPedida();

}  // namespace balvira::sim
