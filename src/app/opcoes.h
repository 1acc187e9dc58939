#pragma once
// The window program's own command line: --help, --version and --config FILE. Everything
// else (the toolkit's -platform, -style...) is left to the toolkit.

#include <optional>
#include <string>
#include <vector>

namespace balvira {

struct OpcoesDoPrograma {
  bool Ajuda = false;   // -h, --help
  bool Versao = false;  // --version
  std::optional<std::string> Config;  // --config FILE or --config=FILE
  std::optional<std::string> Erro;    // what is wrong with the command line
};

// Reads the arguments after the program name.
OpcoesDoPrograma LeOpcoesDoPrograma(const std::vector<std::string>& args);

std::string TextoDeAjudaDoPrograma();
std::string TextoDeVersaoDoPrograma();

// Why no window can be shown in this environment: the toolkit's default platform needs a
// display and none is named (DISPLAY, WAYLAND_DISPLAY), nor is another platform chosen
// (QT_QPA_PLATFORM, -platform). Empty when a window can be tried.
std::optional<std::string> FaltaDeTela(const std::vector<std::string>& args);

}  // namespace balvira
