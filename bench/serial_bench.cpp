// How quickly a byte from the device reaches the caller of RecvPacket, and what a read that
// waits for nothing costs in processor time (it should sleep in the kernel, not spin).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "io/blockserial.h"
#include "percentile.h"
#include "support/pty_pair.h"

namespace balvira {
namespace {

using Clock = std::chrono::steady_clock;

// From the byte written on the device side to RecvPacket returning it, the port already
// waiting or not (each iteration is a full RecvPacket that finds its byte as it comes).
void BM_RecvPacketLatency(benchmark::State& state) {
  test::PtyPair pty;
  TBlockSerial port;
  port.Connect(pty.SlavePath());
  port.Config(115200, 8, 'N', 0, false, false);
  std::vector<double> samples;
  samples.reserve(20000);
  for (auto _ : state) {
    const auto start = Clock::now();
    pty.Write("W");
    const ByteString got = port.RecvPacket(5000);
    const auto end = Clock::now();
    if (got != "W") state.SkipWithError("wrong packet");
    const double us = std::chrono::duration<double, std::micro>(end - start).count();
    samples.push_back(us);
    state.SetIterationTime(us / 1e6);
  }
  state.counters["median_us"] = Percentile(samples, 0.5);
  state.counters["p99_us"] = Percentile(samples, 0.99);
}
BENCHMARK(BM_RecvPacketLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A 2 s read of a silent port: the process time it uses next to the wall time it lasts.
void BM_IdleRecvPacketCpu(benchmark::State& state) {
  test::PtyPair pty;
  TBlockSerial port;
  port.Connect(pty.SlavePath());
  double cpuMs = 0, wallMs = 0;
  for (auto _ : state) {
    const std::clock_t cpu0 = std::clock();
    const auto wall0 = Clock::now();
    benchmark::DoNotOptimize(port.RecvPacket(2000));
    cpuMs += 1000.0 * static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    wallMs += std::chrono::duration<double, std::milli>(Clock::now() - wall0).count();
    if (port.LastError() != ErrTimeout) state.SkipWithError("expected a time-out");
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_read"] = cpuMs / n;
  state.counters["wall_ms_per_read"] = wallMs / n;
}
BENCHMARK(BM_IdleRecvPacketCpu)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace balvira
