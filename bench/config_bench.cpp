// How long the window's load and save of config.ini take through the config layer: a file as
// the window writes it, and one that other tools have filled with lines of their own.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "support/pasta_temporaria.h"
#include "util/config_ini.h"
#include "util/decimal.h"

namespace balvira {
namespace {

ConfigBalvira ConfigTipica() {
  ConfigBalvira c;
  c.Modelo = 2;
  c.Porta = "COM3";
  c.IdBalanca = "balança-01";
  c.URL = "https://api.exemplo.com.br/v1";
  c.Token = std::string(512, 't');
  c.EndpointEnvioPeso = "/pesos";
  c.EndpointEnvioStatus = "/status";
  return c;
}

// `extras` lines of other tools in a section of their own.
bool PreparaArquivo(const std::string& caminho, int extras) {
  std::ofstream arquivo(caminho, std::ios::binary | std::ios::trunc);
  arquivo << "[Outros]\r\n";
  for (int i = 0; i < extras; ++i) arquivo << "Chave" << i << "=valor " << i << "\r\n";
  arquivo.close();
  GravarConfig(caminho, ConfigTipica());
  return static_cast<bool>(arquivo);
}

void BM_LerConfig(benchmark::State& state) {
  DefineSeparadores(',');
  const test::PastaTemporaria pasta("balvira-bench-");
  const std::string arquivo = pasta.Arquivo("config.ini");
  if (!PreparaArquivo(arquivo, static_cast<int>(state.range(0)))) {
    state.SkipWithError("config.ini not written");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(LerConfig(arquivo));
}
BENCHMARK(BM_LerConfig)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Every save composes the file, writes a temporary one, syncs it and renames it over the old.
void BM_GravarConfig(benchmark::State& state) {
  DefineSeparadores(',');
  const test::PastaTemporaria pasta("balvira-bench-");
  const std::string arquivo = pasta.Arquivo("config.ini");
  if (!PreparaArquivo(arquivo, static_cast<int>(state.range(0)))) {
    state.SkipWithError("config.ini not written");
    return;
  }
  ConfigBalvira c = ConfigTipica();
  for (auto _ : state) {
    c.TimeOutLePeso = c.TimeOutLePeso == 3000 ? 2000 : 3000;
    GravarConfig(arquivo, c);
  }
}
BENCHMARK(BM_GravarConfig)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace balvira
