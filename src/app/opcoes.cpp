/*
 * Parses the window program's arguments left to right. Any argument it does not know is ignored,
 * so the toolkit's own options pass through. A later --config replaces an earlier one, and a
 * missing or empty file name stops parsing with an error.
 */
#include "app/opcoes.h"

#include <QtGlobal>

namespace balvira {
namespace {

// An unset variable and one set to the empty string both count as absent.
bool Definida(const char* nome) { return !qEnvironmentVariableIsEmpty(nome); }

}  // namespace

OpcoesDoPrograma LeOpcoesDoPrograma(const std::vector<std::string>& args) {
  OpcoesDoPrograma o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      o.Ajuda = true;
    } else if (arg == "--version") {
      o.Versao = true;
    } else if (arg == "--config") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        o.Erro = "a opção --config precisa de um arquivo";
        return o;
      }
      o.Config = args[++i];
    } else if (arg.rfind("--config=", 0) == 0) {
      // "--config=" is nine characters long, so a length of 9 means nothing follows the equals
      // sign.
      if (arg.size() == 9) {
        o.Erro = "a opção --config precisa de um arquivo";
        return o;
      }
      o.Config = arg.substr(9);
    }
  }
  return o;
}

std::string TextoDeAjudaDoPrograma() {
  return "Uso: Balvira [--config ARQUIVO]\n"
         "\n"
         "A janela de configuração do serviço de pesagem e a página de teste da balança.\n"
         "\n"
         "  --config ARQUIVO  o config.ini a abrir (padrão: o config.ini ao lado do programa)\n"
         "  -h, --help        este texto\n"
         "  --version         a versão do programa\n"
         "\n"
         "As opções do Qt (-platform, -style...) também valem.\n";
}

std::string TextoDeVersaoDoPrograma() { return "Balvira " BALVIRA_VERSAO "\n"; }

std::optional<std::string> FaltaDeTela(const std::vector<std::string>& args) {
  // Any explicit platform choice, in the environment or on the command line, is left for the
  // toolkit to judge.
  if (Definida("QT_QPA_PLATFORM") || Definida("DISPLAY") || Definida("WAYLAND_DISPLAY")) return std::nullopt;
  for (const auto& arg : args)
    if (arg == "-platform" || arg == "--platform" || arg.rfind("-platform=", 0) == 0) return std::nullopt;
  return "nenhuma tela disponível: DISPLAY não está definido (use uma sessão gráfica, ssh -X ou "
         "QT_QPA_PLATFORM=offscreen)";
}

}  // namespace balvira
