// balvira-cli: the scale test page of the configuration window, on the command line.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "ajustes.h"
#include "argumentos.h"
#include "comandos.h"
#include "erros_cli.h"
#include "util/decimal.h"

using namespace balvira::cli;

int main(int argc, char** argv) {
  try {
    const Argumentos args = LeArgumentos(std::vector<std::string>(argv + 1, argv + argc));
    if (args.Ajuda || args.Versao) {
      // Help or version is printed and ends with 0 before the separators are set or any command
      // runs; the help is the given command's, if there is one.
      std::cout << (args.Ajuda ? TextoDeUso(args.Comando) : TextoDeVersao());
      return kSaidaPesoLido;
    }
    balvira::DefineSeparadores(SeparadorDoProcesso(args));
    return ExecutaComando(args);
  } catch (const ErroDeSintaxe& e) {
    std::cerr << kPrefixoDeErro << e.what() << "\nUse \"balvira-cli --help\" para ver as opções.\n";
    return kSaidaUso;
  } catch (const ErroDeUso& e) {
    std::cerr << kPrefixoDeErro << e.what() << '\n';
    return kSaidaUso;
  } catch (const std::exception& e) {
    std::cerr << kPrefixoDeErro << e.what() << '\n';
    return kSaidaDispositivo;
  }
}
