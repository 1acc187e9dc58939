// balvira-service: reads the configured scale and posts its weighings to the web API.

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "opcoes.h"
#include "service/servico.h"
#include "service/sistema.h"
#include "util/decimal.h"
#include "util/paths.h"

namespace {

constexpr int kSaidaFalha = 1;
constexpr int kSaidaUso = 2;
constexpr int kPassoMs = 100;

int Executa(const balvira::service::OpcoesServico& opcoes) {
  using namespace balvira::service;
  BloqueiaSinais();  // before any thread starts: they all inherit the mask
  Servico servico(opcoes);
  servico.Inicia();
  NotificaPronto();
  const auto periodoVigiaMs = static_cast<int64_t>(WatchdogUs() / 1000);
  for (;;) {
    const Sinal sinal = EsperaSinal(kPassoMs);
    if (sinal == Sinal::Termina) break;
    if (sinal == Sinal::Recarrega) {
      try {
        servico.Recarrega("SIGHUP");
      } catch (const std::exception&) {
        // Logged by the service; the old settings stay in force.
      }
    }
    servico.Manutencao();
    if (periodoVigiaMs && servico.HoraDeAvisarOVigia(periodoVigiaMs)) NotificaVivo();
  }
  NotificaParando();
  servico.Para();
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace balvira::service;
  Opcoes o;
  try {
    o = LeOpcoes(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "balvira-service: " << e.what() << "\n" << kAjuda;
    return kSaidaUso;
  }
  if (o.Ajuda) {
    std::cout << kAjuda;
    return 0;
  }
  if (o.Versao) {
    std::cout << "balvira-service " << BALVIRA_VERSAO << "\n";
    return 0;
  }
  // config.ini's reals follow the regional settings, as in the window.
  balvira::DefineSeparadores(balvira::SeparadorDoAmbiente());
  const OpcoesServico opcoes{balvira::CaminhoConfig(o.Config), balvira::PastaEstado(o.PastaEstado),
                             balvira::PastaLogs(o.PastaLogs)};
  if (o.VerificaConfig) {
    const Verificacao v = VerificaConfig(opcoes.Config, opcoes.PastaEstado, opcoes.PastaLogs);
    std::cout << v.Relato;
    for (const auto& p : v.Problemas) std::cout << "problema: " << p << "\n";
    return v.Problemas.empty() ? 0 : kSaidaUso;
  }
  try {
    return Executa(opcoes);
  } catch (const std::exception& e) {
    std::cerr << "ERRO " << e.what() << "\n";
    return kSaidaFalha;
  }
}
