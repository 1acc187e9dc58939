// How fast the helpers on the path of every scale answer run: the log translation, taking a
// field and trimming it, and finding the end of a line in received bytes.
#include <benchmark/benchmark.h>

#include "util/bytes.h"
#include "util/lines.h"
#include "util/logfile.h"
#include "util/text.h"

namespace balvira {
namespace {

// A 64-byte answer as a Toledo-like scale sends it: framed, mostly digits, some controls.
ByteString Resposta64() {
  ByteString r{STX};
  r += "  001250  000000 I 12345678901234567890 ABCDEFGHIJKLMNOPQRS\x11";
  r += ETX;
  r += CR;
  r += LF;
  r.resize(64, '0');
  return r;
}

void BM_TraduzNaoImprimiveis64(benchmark::State& state) {
  const ByteString resposta = Resposta64();
  for (auto _ : state) benchmark::DoNotOptimize(TraduzNaoImprimiveis(resposta));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(resposta.size()));
}
BENCHMARK(BM_TraduzNaoImprimiveis64);

void BM_CopiaEApara(benchmark::State& state) {
  const ByteString resposta = Resposta64();
  for (auto _ : state) benchmark::DoNotOptimize(AparaControles(Copia(resposta, 1, 9)));
}
BENCHMARK(BM_CopiaEApara);

void BM_FindLineEnd(benchmark::State& state) {
  ByteString dados(static_cast<size_t>(state.range(0)), 'x');
  dados.back() = CR;
  ByteString terminador;
  for (auto _ : state) benchmark::DoNotOptimize(FindLineEnd(dados, terminador));
}
BENCHMARK(BM_FindLineEnd)->Arg(16)->Arg(64)->Arg(4096);

}  // namespace
}  // namespace balvira
