// The scale component over a pseudo-terminal with a simulated scale:
// - one complete weight read (Filizola: request, 200 ms pause, read) against a scale that
//   answers at once, compared with the protocol's floor: the fixed pause plus the bytes'
//   time on the wire at the baud rate. A pty has no baud-rate timing, so the wire part
//   costs nothing here and what stays above the pause is the software's own time;
// - monitoring a scale that sends 20 frames a second, ticked as the window's timer would:
//   every frame must be seen, and the CPU time spent is reported as a share of one core
//   (process CPU time, the simulated scale's thread included).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <thread>

#include "device/DEDeDevice.h"
#include "scale/DEDeBAL.h"
#include "support/manual_timer.h"
#include "support/pty_scale.h"
#include "util/bytes.h"

namespace balvira {
namespace {

using Clock = std::chrono::steady_clock;

const ByteString kQuadro = "\x02" "00125\x03";
constexpr int kBaud = 9600;
constexpr double kBitsPorByte = 10;  // start, 8 data, stop
constexpr double kPausaMs = 200;

struct Montagem {
  test::PtyScale escala;
  test::ManualTimer* timer = nullptr;
  std::unique_ptr<TDEDeBAL> bal;

  Montagem() {
    auto t = std::make_unique<test::ManualTimer>();
    timer = t.get();
    bal = std::make_unique<TDEDeBAL>(std::move(t));
    bal->SetModelo(TDEDeBALModelo::balFilizola);
    bal->SetPorta(escala.Port());
    bal->Device().SetBaud(kBaud);
  }
};

double MsDesde(Clock::time_point inicio) {
  return std::chrono::duration<double, std::milli>(Clock::now() - inicio).count();
}

void BM_LeituraCompleta(benchmark::State& state) {
  Montagem m;
  m.escala.Answer(ByteString(1, ENQ), kQuadro);
  m.bal->Ativar();
  const double pisoMs = kPausaMs + (1 + kQuadro.size()) * kBitsPorByte * 1000.0 / kBaud;
  double totalMs = 0, maiorMs = 0;
  int64_t leituras = 0;
  for (auto _ : state) {
    const auto inicio = Clock::now();
    const double peso = m.bal->LePeso(2000);
    const double ms = MsDesde(inicio);
    if (peso != 0.125) state.SkipWithError("leitura errada");
    totalMs += ms;
    maiorMs = std::max(maiorMs, ms);
    ++leituras;
  }
  const double mediaMs = totalMs / static_cast<double>(std::max<int64_t>(leituras, 1));
  state.counters["piso_ms"] = pisoMs;
  state.counters["media_ms"] = mediaMs;
  state.counters["maior_ms"] = maiorMs;
  state.counters["acima_da_pausa_ms"] = mediaMs - kPausaMs;
  state.SetLabel("pty sem tempo de linha: piso = 200 ms + 8 bytes a 9600 baud");
}
BENCHMARK(BM_LeituraCompleta)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Monitoracao20QuadrosPorSegundo(benchmark::State& state) {
  const int intervaloMs = static_cast<int>(state.range(0));
  constexpr int kSegundos = 4;
  for (auto _ : state) {
    Montagem m;
    m.bal->SetIntervalo(intervaloMs);
    m.bal->SetMonitorarBalanca(true);
    m.bal->Ativar();
    int64_t stxVistos = 0, eventos = 0;
    m.bal->SetOnLePeso([&](double, const ByteString& resposta) {
      ++eventos;
      stxVistos += std::count(resposta.begin(), resposta.end(), STX);
    });

    const std::clock_t cpuInicio = std::clock();
    const auto inicio = Clock::now();
    m.escala.SendEvery(kQuadro, 50);
    auto proximo = inicio;
    while (Clock::now() - inicio < std::chrono::seconds(kSegundos)) {
      proximo += std::chrono::milliseconds(intervaloMs);
      std::this_thread::sleep_until(proximo);
      m.timer->Fire();
    }
    m.escala.StopSending();
    // The last frames: tick until every byte sent has been read.
    const int64_t enviados = static_cast<int64_t>(m.escala.FramesSent());
    const auto limite = Clock::now() + std::chrono::seconds(3);
    while (stxVistos < enviados && Clock::now() < limite) {
      std::this_thread::sleep_for(std::chrono::milliseconds(intervaloMs));
      m.timer->Fire();
    }
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuInicio) / CLOCKS_PER_SEC;
    const double paredeMs = MsDesde(inicio);

    if (stxVistos != enviados) state.SkipWithError("quadros perdidos");
    state.counters["quadros_enviados"] = static_cast<double>(enviados);
    state.counters["quadros_vistos"] = static_cast<double>(stxVistos);
    state.counters["leituras"] = static_cast<double>(eventos);
    state.counters["cpu_ms"] = cpuMs;
    state.counters["cpu_pct_de_um_nucleo"] = 100.0 * cpuMs / paredeMs;
  }
}
BENCHMARK(BM_Monitoracao20QuadrosPorSegundo)
    ->Arg(200)
    ->Arg(50)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace balvira
