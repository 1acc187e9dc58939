/*
 * Dispatches on an exact match of the command name; each handler returns the exit status, and a
 * name that matches none raises ErroDeUso (exit 2).
 */
#include "comandos.h"

#include "erros_cli.h"

namespace balvira::cli {

int ExecutaComando(const Argumentos& a) {
  if (a.Comando == "models") return ComandoModelos();
  if (a.Comando == "ports") return ComandoPortas();
  if (a.Comando == "interpret") return ComandoInterpretar(a);
  if (a.Comando == "read") return ComandoLer(a);
  if (a.Comando == "price") return ComandoPreco(a);
  if (a.Comando == "command") return ComandoSelfCheckout(a);
  throw ErroDeUso("comando desconhecido: " + a.Comando);
}

}  // namespace balvira::cli
