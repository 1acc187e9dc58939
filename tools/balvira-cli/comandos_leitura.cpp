// "read": one weight as "Ler Peso" reads it, or with --monitor every weight the scale sends
// by itself, as the page's monitoring shows them.
#include <exception>
#include <iostream>
#include <optional>

#include "balanca_cli.h"
#include "device/DEDeDevice.h"
#include "comandos.h"
#include "erros_cli.h"
#include "saida.h"
#include "util/parada.h"
#include "util/decimal.h"
#include "util/weight.h"

namespace balvira::cli {
namespace {

std::optional<int32_t> QuantidadeDePesos(const Argumentos& a) {
  const auto texto = a.Valor("count");
  if (!texto) return std::nullopt;
  const auto n = LeInteiro(*texto);
  if (!n || *n <= 0) throw ErroDeUso("valor inválido para --count: " + *texto);
  return n;
}

// What each weight event does: print it, remember it, count it.
struct Mostrador {
  const TDEDeBAL* Balanca = nullptr;
  bool Json = false;
  std::string Modelo;
  int32_t Mostrados = 0;
  std::optional<double> Ultimo;

  void operator()(double peso, const ByteString& resposta) {
    ImprimePeso(std::cout, Json, Modelo, peso, resposta, Balanca->UltimoErroDeLeitura());
    Ultimo = peso;
    ++Mostrados;
  }
};

int LeUmaVez(BalancaCli& balanca, const AjustesBalanca& ajustes, Mostrador& mostrador) {
  TDEDeBAL& bal = balanca.Componente();
  bal.SetOnLePeso([&mostrador](double peso, const ByteString& resposta) { mostrador(peso, resposta); });
  bal.LePeso(ajustes.TimeOut);
  // A read error is a status like any other on the output; why the read failed (a time-out,
  // a link the scale dropped) is the device's to say.
  if (bal.UltimoPesoLido() == kPesoErroLeitura && !bal.Device().UltimoErro().empty())
    std::cerr << bal.Device().UltimoErro() << '\n';
  // The page's message follows the component's last weight, which is what the event got.
  return SaidaDoPeso(bal.UltimoPesoLido());
}

int Monitora(BalancaCli& balanca, std::optional<int32_t> quantidade, Mostrador& mostrador) {
  TDEDeBAL& bal = balanca.Componente();
  bal.SetOnLePeso([&mostrador](double peso, const ByteString& resposta) { mostrador(peso, resposta); });
  InstalaParadaPorSinal();
  auto parar = [&] { return ParadaPedida() || (quantidade && mostrador.Mostrados >= *quantidade); };
  bal.SetMonitorarBalanca(true);
  try {
    while (balanca.Temporizador().EsperaEDispara(parar)) {
    }
  } catch (const std::exception& e) {
    // A tick that raises leaves the timer stopped: monitoring is over.
    throw ErroDeDispositivo(e.what());
  }
  if (!parar()) throw ErroDeDispositivo("o monitoramento parou");
  bal.Desativar();
  return mostrador.Ultimo ? SaidaDoPeso(*mostrador.Ultimo) : kSaidaCodigoDeStatus;
}

}  // namespace

int ComandoLer(const Argumentos& a) {
  const std::optional<int32_t> quantidade = QuantidadeDePesos(a);
  const AjustesBalanca ajustes = ResolveAjustes(a);
  BalancaCli balanca;
  balanca.Aplica(ajustes);
  balanca.Ativa();
  Mostrador mostrador;
  mostrador.Balanca = &balanca.Componente();
  mostrador.Json = a.Json;
  mostrador.Modelo = InformacaoModelo(ajustes.Modelo).Nome;
  const int saida = a.Monitorar ? Monitora(balanca, quantidade, mostrador) : LeUmaVez(balanca, ajustes, mostrador);
  balanca.Componente().Desativar();
  return saida;
}

}  // namespace balvira::cli
