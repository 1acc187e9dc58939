// The serial back end's reading against a pseudo-terminal: how soon a packet read returns
// after the device sends, and what a read that waits for nothing costs in processor time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "device/DEDeDevice.h"
#include "io/blockserial.h"
#include "support/pty_pair.h"

namespace balvira {
namespace {

using Relogio = std::chrono::steady_clock;

// From the byte written on the master side to LeString returning it (packet mode).
void BM_LatenciaDoPacote(benchmark::State& state) {
  test::PtyPair pty;
  TDEDeDevice dev;
  dev.SetPorta(pty.SlavePath());
  dev.Ativar();
  std::vector<double> micros;
  for (auto _ : state) {
    const auto inicio = Relogio::now();
    pty.Write("5");
    const ByteString lido = dev.LeString(2000, 0, "");
    const auto fim = Relogio::now();
    benchmark::DoNotOptimize(lido);
    micros.push_back(std::chrono::duration<double, std::micro>(fim - inicio).count());
  }
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["mediana_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
}
BENCHMARK(BM_LatenciaDoPacote)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// A read that waits 2 s for a device that says nothing must sleep, not spin.
void BM_EsperaDeDoisSegundos(benchmark::State& state) {
  test::PtyPair pty;
  TDEDeDevice dev;
  dev.SetPorta(pty.SlavePath());
  dev.Ativar();
  double cpuMs = 0;
  for (auto _ : state) {
    const std::clock_t antes = std::clock();
    try {
      dev.LeString(2000, 0, "");
    } catch (const ESerialError&) {
      // the time-out is the expected end
    }
    cpuMs += 1000.0 * static_cast<double>(std::clock() - antes) / CLOCKS_PER_SEC;
  }
  state.counters["cpu_ms_por_espera"] = cpuMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EsperaDeDoisSegundos)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace balvira
