// balvira-sim must not be what a benchmark measures: how long it takes from a request
// written to its frame read back on a pty, and how much processor a scale that streams 50
// frames a second costs it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/blockserial.h"
#include "percentile.h"
#include "support/child_process_posix.h"
#include "support/pasta_temporaria.h"

namespace balvira {
namespace {

using Clock = std::chrono::steady_clock;

// The simulator running with `args`; Porta() is its pty once it said so.
class Simulador {
 public:
  explicit Simulador(std::vector<std::string> args) : pasta_("balvira-sim-bench") {
    log_ = pasta_.Arquivo("sim.log");
    std::string why;
    if (!processo_.Start(BALVIRA_SIM_PATH, args, log_, why)) return;
    test::WaitUntil([&] { return !(porta_ = LinhaPty()).empty(); }, 10000);
  }
  const std::string& Porta() const { return porta_; }
  void Para() { processo_.Stop(); }

 private:
  std::string LinhaPty() const {
    std::ifstream in(log_);
    std::string linha;
    while (std::getline(in, linha))
      if (linha.rfind("pty ", 0) == 0) return linha.substr(4);
    return {};
  }

  test::PastaTemporaria pasta_;
  std::string log_;
  test::ChildProcess processo_;
  std::string porta_;
};

double CpuDosFilhosSegundos() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ENQ in, Filizola's 7-byte frame out.
void BM_SimRespostaNoPty(benchmark::State& state) {
  Simulador sim({"--model", "balFilizola", "--pty", "--weight", "1.234", "--quiet"});
  if (sim.Porta().empty()) return state.SkipWithError("the simulator did not start");
  TBlockSerial porta;
  porta.Connect(sim.Porta());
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
    Simulador sim({"--model", "balPrecision", "--pty", "--weight", "1.234", "--period", "20", "--quiet"});
    if (sim.Porta().empty()) return state.SkipWithError("the simulator did not start");
    TBlockSerial porta;
    porta.Connect(sim.Porta());
    porta.Config(9600, 8, 'N', 0, false, false);
    const auto inicio = Clock::now();
    size_t bytes = 0;
    while (Clock::now() - inicio < std::chrono::seconds(5)) bytes += porta.RecvPacket(200).size();
    const double segundos = std::chrono::duration<double>(Clock::now() - inicio).count();
    porta.CloseSocket();
    sim.Para();
    state.counters["sim_cpu_pct"] = 100 * (CpuDosFilhosSegundos() - cpuAntes) / segundos;
    state.counters["quadros_por_s"] = static_cast<double>(bytes) / 9 / segundos;  // 9 bytes a frame
  }
}
BENCHMARK(BM_SimCpuTransmitindo50PorSegundo)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace balvira
