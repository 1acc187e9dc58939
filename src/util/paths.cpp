/*
 * Chooses the configuration file and the state, log and configuration folders. An explicit option
 * wins; otherwise the fixed installed locations or the program's own folder are used.
 */
#include "util/paths.h"

#include <cstdlib>

#include "util/files.h"

namespace balvira {

std::string EscolheConfig(std::string_view opcao, std::string_view ambiente, bool instalado,
                          std::string_view pastaPrograma) {
  if (!opcao.empty()) return std::string(opcao);
  if (!ambiente.empty()) return std::string(ambiente);
  if (instalado) return std::string(kConfigInstalado);
  // pastaPrograma is joined without a separator, so it must already end in one.
  return std::string(pastaPrograma) + "config.ini";
}

std::string EscolhePasta(std::string_view opcao, bool instalado, std::string_view pastaInstalada,
                         std::string_view pastaPrograma) {
  if (!opcao.empty()) return ComBarraFinal(opcao);
  return std::string(instalado ? pastaInstalada : pastaPrograma);
}

// An exact string comparison with the build-time folder.
bool ProgramaInstalado() { return PastaDoPrograma() == BALVIRA_PASTA_BINARIOS_INSTALADOS; }

std::string CaminhoConfig(std::string_view opcao) {
  // An unset variable and an empty one both fall through to the next choice.
  const char* ambiente = std::getenv("BALVIRA_CONFIG");
  return EscolheConfig(opcao, ambiente ? ambiente : "", ProgramaInstalado(), PastaDoPrograma());
}

std::string PastaEstado(std::string_view opcao) {
  return EscolhePasta(opcao, ProgramaInstalado(), kEstadoInstalado, PastaDoPrograma());
}

std::string PastaLogs(std::string_view opcao) {
  return EscolhePasta(opcao, ProgramaInstalado(), kLogsInstalado, PastaDoPrograma());
}

std::string PastaConfiguracao() {
  return EscolhePasta({}, ProgramaInstalado(), kPastaConfigInstalada, PastaDoPrograma());
}

}  // namespace balvira
