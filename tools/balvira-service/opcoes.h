#pragma once
// The service's command line.

#include <optional>
#include <string>
#include <vector>

namespace balvira::service {

struct Opcoes {
  std::string Config;
  std::string PastaEstado;
  std::string PastaLogs;
  bool VerificaConfig = false;
  bool Versao = false;
  bool Ajuda = false;
};

// Raises std::invalid_argument with a message for the user on an unknown or incomplete option.
Opcoes LeOpcoes(const std::vector<std::string>& argumentos);

extern const char* const kAjuda;

// What --check-config prints; empty `problemas` means the file can be used.
struct Verificacao {
  std::string Relato;
  std::vector<std::string> Problemas;
};
Verificacao VerificaConfig(const std::string& config, const std::string& pastaEstado, const std::string& pastaLogs);

}  // namespace balvira::service
