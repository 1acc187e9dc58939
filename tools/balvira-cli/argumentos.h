#pragma once
// The command line of balvira-cli: one command, its options (each checked against the
// commands that take it) and the usage text.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace balvira::cli {

struct Argumentos {
  std::string Comando;     // models, ports, read, price, command, interpret
  std::string Subcomando;  // the self-checkout command that "command" sends
  bool Ajuda = false;
  bool Versao = false;
  bool Json = false;
  bool Monitorar = false;
  // Options with a value, by name without the leading "--"; the last one given counts.
  std::map<std::string, std::string> Valores;

  std::optional<std::string> Valor(const std::string& nome) const;
};

// Reads the arguments after the program name. Options come as "--name value" or
// "--name=value", before or after the command; "-h" is "--help" and everything after "--"
// is a command or its operand. Raises ErroDeSintaxe for an unknown command or option, a
// missing value, an option the command does not take, or a required one missing.
Argumentos LeArgumentos(const std::vector<std::string>& args);

// The program's usage, or one command's with the options it takes.
std::string TextoDeUso(const std::string& comando = {});
std::string TextoDeVersao();

}  // namespace balvira::cli
