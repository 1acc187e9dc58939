#pragma once
// The commands of balvira-cli. Each returns the exit status and raises ErroDeUso or
// ErroDeDispositivo for the failures that pick theirs.

#include "argumentos.h"

namespace balvira::cli {

int ExecutaComando(const Argumentos& a);

int ComandoModelos();
int ComandoPortas();
int ComandoInterpretar(const Argumentos& a);
int ComandoLer(const Argumentos& a);
int ComandoPreco(const Argumentos& a);
int ComandoSelfCheckout(const Argumentos& a);

}  // namespace balvira::cli
