// One request of one byte and its answer of seven over loopback TCP, the way a network scale
// is read: through the device facade ("TCP:" port, count read) against the same exchange on
// the bare system sockets, both with the same peer. The third benchmark interleaves the two
// and reports the ratio of their times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "device/DEDeDevice.h"
#include "io/socket_os.h"
#include "support/loopback_server.h"

namespace balvira {
namespace {

using Relogio = std::chrono::steady_clock;
const ByteString kPedido = "\x05";
const ByteString kResposta = "1.234kg";

// A scale that answers every ENQ with seven bytes; one for each client, since a scale
// serves one connection at a time.
struct Balanca {
  Balanca() { servidor.Answer(kPedido, kResposta); }
  uint16_t Port() const { return servidor.Port(); }
  test::LoopbackServer servidor;
};

class Facade {
 public:
  Facade() {
    dev_.SetPorta("TCP:127.0.0.1:" + std::to_string(balanca_.Port()));
    dev_.Ativar();
  }
  void IdaEVolta() {
    dev_.EnviaString(kPedido);
    if (dev_.LeString(2000, 7, "").size() != 7) throw std::runtime_error("resposta curta");
  }

 private:
  Balanca balanca_;
  TDEDeDevice dev_;
};

// The same exchange on the system calls alone: send, then wait and receive until 7 bytes.
class Bruta {
 public:
  Bruta() {
    std::vector<TVarSin> enderecos;
    ResolveAddresses("127.0.0.1", std::to_string(balanca_.Port()), TSocketFamily::SF_IP4, SOCK_TYPE_STREAM,
                     PROTOCOL_TCP, TResolveHost::Loopback, enderecos);
    s_ = SockCreate(TSocketFamily::SF_IP4, SOCK_TYPE_STREAM, PROTOCOL_TCP);
    if (enderecos.empty() || s_ == INVALID_SOCKET || SockConnect(s_, enderecos.front()) != 0)
      throw std::runtime_error("sem conexão");
  }
  ~Bruta() { SockClose(s_); }
  Bruta(const Bruta&) = delete;
  Bruta& operator=(const Bruta&) = delete;

  void IdaEVolta() {
    if (SockSend(s_, kPedido.data(), 1) != 1) throw std::runtime_error("envio");
    char resposta[7];
    int lidos = 0;
    std::vector<bool> pronto;
    while (lidos < 7) {
      if (SockWait({s_}, false, 2000, pronto) != 1) throw std::runtime_error("tempo esgotado");
      const int n = SockRecv(s_, resposta + lidos, 7 - lidos, false);
      if (n <= 0) throw std::runtime_error("leitura");
      lidos += n;
    }
  }

 private:
  Balanca balanca_;
  TSocket s_ = INVALID_SOCKET;
};

template <class Cliente>
void BM_IdaEVolta(benchmark::State& state) {
  Cliente cliente;
  for (auto _ : state) cliente.IdaEVolta();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_IdaEVolta, Facade)->Name("BM_IdaEVoltaTCP/Fachada")->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_IdaEVolta, Bruta)->Name("BM_IdaEVoltaTCP/SocketBruto")->MinTime(2.0)->Unit(benchmark::kMicrosecond);

// Blocks of each kind in turn, in alternating order, so that both see the same state of the
// machine; the ratio is the median of the ratios of neighbouring blocks, which a burst of load
// from elsewhere moves far less than the totals.
void BM_RazaoFachadaSobreBruta(benchmark::State& state) {
  constexpr int kBloco = 200;
  Facade fachada;
  Bruta bruta;
  auto bloco = [](auto& cliente) {
    const auto inicio = Relogio::now();
    for (int i = 0; i < kBloco; ++i) cliente.IdaEVolta();
    return std::chrono::duration<double, std::micro>(Relogio::now() - inicio).count();
  };
  std::vector<double> razoes;
  double tempoFachada = 0, tempoBruta = 0;
  bool fachadaPrimeiro = true;
  for (auto _ : state) {
    double f = 0, b = 0;
    if (fachadaPrimeiro) {
      f = bloco(fachada);
      b = bloco(bruta);
    } else {
      b = bloco(bruta);
      f = bloco(fachada);
    }
    fachadaPrimeiro = !fachadaPrimeiro;
    tempoFachada += f;
    tempoBruta += b;
    razoes.push_back(f / b);
  }
  std::sort(razoes.begin(), razoes.end());
  const double n = static_cast<double>(state.iterations()) * kBloco;
  state.counters["fachada_us"] = tempoFachada / n;
  state.counters["bruta_us"] = tempoBruta / n;
  state.counters["razao"] = razoes.empty() ? 0 : razoes[razoes.size() / 2];
}
BENCHMARK(BM_RazaoFachadaSobreBruta)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace balvira
