#pragma once
// Where the programs find config.ini, keep their state and write their logs: one rule for the
// window, balvira-cli and the service. An option given on the command line wins; an installed
// program uses the system's places; anything else (a build tree, a portable copy) keeps its
// files next to the executable.

#include <string>
#include <string_view>

namespace balvira {

// The system's places of an installed program.
inline constexpr std::string_view kConfigInstalado = "/etc/balvira/config.ini";
inline constexpr std::string_view kEstadoInstalado = "/var/lib/balvira/";
inline constexpr std::string_view kLogsInstalado = "/var/log/balvira/";
// Beside config.ini: the files an installer adds to change the built-in tables.
inline constexpr std::string_view kPastaConfigInstalada = "/etc/balvira/";

// The rule itself, on given facts. `pastaPrograma` ends with "/"; folders come back with a
// final "/".
std::string EscolheConfig(std::string_view opcao, std::string_view ambiente, bool instalado,
                          std::string_view pastaPrograma);
std::string EscolhePasta(std::string_view opcao, bool instalado, std::string_view pastaInstalada,
                         std::string_view pastaPrograma);

// True when the running executable sits in the binaries folder of the prefix it was built for.
bool ProgramaInstalado();

// The rule on this process: `opcao` is the command line's value (empty when not given);
// config.ini also looks at BALVIRA_CONFIG.
std::string CaminhoConfig(std::string_view opcao = {});
std::string PastaEstado(std::string_view opcao = {});
std::string PastaLogs(std::string_view opcao = {});
// Where the installer's table files are looked up: /etc/balvira/ installed, else next to the
// executable.
std::string PastaConfiguracao();

}  // namespace balvira
