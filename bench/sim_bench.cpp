// balvira-sim must not be what a benchmark measures: how long it takes from a request
// written to its frame read back on a pty, and how much processor a scale that streams 50
// frames a second costs it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "io/blockserial.h"
#include "percentile.h"
#include "support/simulador_em_processo.h"

namespace balvira {
namespace {

using Clock = std::chrono::steady_clock;

// The simulator on a pty, run as the tests run it; nothing when it did not start.
std::unique_ptr<test::SimuladorEmProcesso> Simulador(const std::vector<std::string>& args) {
  try {
    return std::make_unique<test::SimuladorEmProcesso>(BALVIRA_SIM_PATH, args);
  } catch (const std::exception&) {
    return nullptr;
  }
}

double CpuDosFilhosSegundos() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ENQ in, Filizola's 7-byte frame out.
void BM_SimRespostaNoPty(benchmark::State& state) {
  const auto sim = Simulador({"--model", "balFilizola", "--pty", "--weight", "1.234", "--quiet"});
  if (!sim) return state.SkipWithError("the simulator did not start");
  TBlockSerial porta;
  porta.Connect(sim->Linha("pty "));
  porta.Config(9600, 8, 'N', 0, false, false);
  std::vector<double> amostras;
  for (auto _ : state) {
    const auto inicio = Clock::now();
    porta.SendString(ByteString(1, ENQ));
    const ByteString quadro = porta.RecvBufferStr(7, 5000);
    amostras.push_back(std::chrono::duration<double, std::micro>(Clock::now() - inicio).count());
    if (quadro.size() != 7) return state.SkipWithError("no frame");
  }
  state.counters["p50_us"] = Percentile(amostras, 0.5);
  state.counters["p99_us"] = Percentile(amostras, 0.99);
}
BENCHMARK(BM_SimRespostaNoPty)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// A listening scale at 50 frames a second for five seconds, read as it comes.
void BM_SimCpuTransmitindo50PorSegundo(benchmark::State& state) {
  for (auto _ : state) {
    const double cpuAntes = CpuDosFilhosSegundos();
    const auto sim = Simulador({"--model", "balPrecision", "--pty", "--weight", "1.234", "--period", "20", "--quiet"});
    if (!sim) return state.SkipWithError("the simulator did not start");
    TBlockSerial porta;
    porta.Connect(sim->Linha("pty "));
    porta.Config(9600, 8, 'N', 0, false, false);
    const auto inicio = Clock::now();
    size_t bytes = 0;
    while (Clock::now() - inicio < std::chrono::seconds(5)) bytes += porta.RecvPacket(200).size();
    const double segundos = std::chrono::duration<double>(Clock::now() - inicio).count();
    porta.CloseSocket();
    sim->Para();
    state.counters["sim_cpu_pct"] = 100 * (CpuDosFilhosSegundos() - cpuAntes) / segundos;
    state.counters["quadros_por_s"] = static_cast<double>(bytes) / 9 / segundos;  // 9 bytes a frame
  }
}
BENCHMARK(BM_SimCpuTransmitindo50PorSegundo)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace balvira
