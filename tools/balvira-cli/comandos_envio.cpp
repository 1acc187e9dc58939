// The commands that send to the scale: the price per kilogram and the self-checkout commands.
#include <exception>
#include <iostream>
#include <string_view>

#include "balanca_cli.h"
#include "comandos.h"
#include "erros_cli.h"
#include "scale/DEDeBALSelfCheckout.h"
#include "scale/pagina_balanca.h"
#include "util/errors.h"
#include "util/text.h"

namespace balvira::cli {
namespace {

// The driver's own refusals (no such function, a price it does not take) are plain errors;
// the device's failures have classes of their own.
int SaidaDoErroDeEnvio(const EDEDeException& e) {
  // Compares the class name the exception reports: only a plain EDEDeException gives kSaidaUso
  // (2), and any other name, such as a device failure's, gives kSaidaDispositivo (3).
  return std::string_view(e.ClassName()) == "EDEDeException" ? kSaidaUso : kSaidaDispositivo;
}

using ComandoDoDriver = void (TDEDeBALSelfCheckout::*)();

// Maps a subcommand name to a member function of the self-checkout driver, so an unknown name is
// refused with ErroDeUso before any settings are resolved or a port is opened.
ComandoDoDriver ComandoDoNome(const std::string& nome) {
  if (nome == "ativar-tara") return &TDEDeBALSelfCheckout::AtivarTara;
  if (nome == "desativar-tara") return &TDEDeBALSelfCheckout::DesativarTara;
  if (nome == "zerar") return &TDEDeBALSelfCheckout::ZerarDispositivo;
  if (nome == "ligar-display") return &TDEDeBALSelfCheckout::LigarDisplay;
  if (nome == "desligar-display") return &TDEDeBALSelfCheckout::DesligarDisplay;
  throw ErroDeUso("comando de self-checkout desconhecido: " + nome);
}

}  // namespace

int ComandoPreco(const Argumentos& a) {
  const std::string texto = *a.Valor("price");
  Currency valor = 0;
  try {
    valor = PrecoKgDoTexto(texto);  // refused before the scale is touched
  } catch (const EDEDeException& e) {
    // A price text the conversion refuses becomes a usage error, so the scale is never touched.
    throw ErroDeUso(e.what());
  }
  const AjustesBalanca ajustes = ResolveAjustes(a);
  BalancaCli balanca;
  balanca.Aplica(ajustes);
  balanca.Ativa();
  bool enviado = false;
  try {
    enviado = balanca.Componente().EnviarPrecoKg(valor, ajustes.TimeOut);
  } catch (const EDEDeException& e) {
    // The status is returned at once; the BalancaCli destructor still deactivates the component on
    // the way out.
    std::cerr << kPrefixoDeErro << e.what() << '\n';
    return SaidaDoErroDeEnvio(e);
  }
  balanca.Componente().Desativar();
  std::cout << (enviado ? "Preço/Kg enviado com sucesso" : "Erro ao enviar Preço/Kg") << '\n';
  // Exit 0 when the driver reports the price as sent, 1 when it returns false.
  return enviado ? kSaidaPesoLido : kSaidaCodigoDeStatus;
}

int ComandoSelfCheckout(const Argumentos& a) {
  const ComandoDoDriver comando = ComandoDoNome(a.Subcomando);
  const AjustesBalanca ajustes = ResolveAjustes(a);
  BalancaCli balanca;
  balanca.Aplica(ajustes);
  TDEDeBAL& bal = balanca.Componente();
  // The driver only exists once Aplica has set the model, and the check comes before Ativa, so a
  // model without these functions never opens the port.
  auto* selfCheckout = dynamic_cast<TDEDeBALSelfCheckout*>(&bal.BAL());
  if (selfCheckout == nullptr)
    throw ErroDeUso(TextoNativo("Modelo " + bal.ModeloStr() + " não possui essa funcionalidade"));
  balanca.Ativa();
  try {
    (selfCheckout->*comando)();
  } catch (const std::exception& e) {
    throw ErroDeDispositivo(e.what());
  }
  bal.Desativar();
  std::cout << "Comando " << a.Subcomando << " enviado" << '\n';
  return kSaidaPesoLido;
}

}  // namespace balvira::cli
