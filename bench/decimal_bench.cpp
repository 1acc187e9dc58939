// How fast weight fields and config reals are read and written.
#include <benchmark/benchmark.h>

#include "util/decimal.h"
#include "util/weight.h"

namespace balvira {
namespace {

void BM_LeDecimal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LeDecimal("  -12345,678  ", ','));
}
BENCHMARK(BM_LeDecimal);

void BM_ConverterPesoInteiro(benchmark::State& state) {
  DefineSeparadores(',');
  for (auto _ : state) benchmark::DoNotOptimize(ConverterPeso(" 01250", 1000));
}
BENCHMARK(BM_ConverterPesoInteiro);

void BM_FormataReal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FormataReal(1234.5678, ','));
}
BENCHMARK(BM_FormataReal);

}  // namespace
}  // namespace balvira
