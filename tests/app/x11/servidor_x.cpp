/*
 * Brings up a private X display in two stages: first Xvfb, whose reported display number is read
 * back from its log, then openbox on that display, which signals readiness by creating a marker
 * file. Each stage polls for up to thirty seconds. On failure, `why` carries the process's log,
 * and Display stays empty until Xvfb has reported.
 */
#include "servidor_x.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace balvira::teste {
namespace {

constexpr int kEsperaMs = 30000;

std::string Conteudo(const std::string& arquivo) {
  std::ifstream in(arquivo);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

bool ServidorX::Start(std::string& why) {
  // Xvfb writes the display number it took, then a line break, to the descriptor given.
  const std::string logXvfb = dir_.Arquivo("xvfb.log");
  if (!xvfb_.Start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, logXvfb, why))
    return false;
  std::string numero;
  const bool pronto = test::WaitUntil(
      [&] {
        const std::string saida = Conteudo(logXvfb);
        const size_t fim = saida.find('\n');
        // No line break yet, or an empty first line, means Xvfb has not finished writing. Only an
        // all-digit line is accepted as the number.
        if (fim == std::string::npos || fim == 0) return false;
        numero = saida.substr(0, fim);
        return numero.find_first_not_of("0123456789") == std::string::npos;
      },
      kEsperaMs);
  if (!pronto) {
    why = "Xvfb did not start: " + Conteudo(logXvfb);
    return false;
  }
  display_ = ":" + numero;

  // openbox runs its start-up command once it manages the screen.
  const std::string marca = dir_.Arquivo("openbox-pronto");
  // Gives openbox the new display, so it manages this server's screen.
  const test::ScopedEnv display("DISPLAY", display_);
  if (!openbox_.Start("openbox", {"--startup", "touch " + marca}, dir_.Arquivo("openbox.log"), why)) return false;
  if (!test::WaitUntil([&] { return std::filesystem::exists(marca); }, kEsperaMs)) {
    why = "openbox did not start: " + Conteudo(dir_.Arquivo("openbox.log"));
    return false;
  }
  return true;
}

}  // namespace balvira::teste
