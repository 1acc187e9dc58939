#include "balanca_simulada.h"

#include <algorithm>

#include "util/logfile.h"
#include "util/text.h"

namespace balvira::sim {
namespace {

// Nobody sends this much between two requests; what is older is no request any more.
constexpr size_t kMaiorEspera = 256;
constexpr size_t kDigitosPreco = 6;

struct Comando {
  char byte;
  const char* nome;
};
// The self-checkout commands: one byte each, the on and off of a pair alike.
constexpr Comando kComandos[] = {{'T', "tara"}, {'Z', "zerar"}, {'L', "display"}};

bool AceitaPrecoEComandos(TDEDeBALModelo modelo) { return modelo == TDEDeBALModelo::balToledo; }

}  // namespace

BalancaSimulada::BalancaSimulada(TDEDeBALModelo modelo, Relato relato)
    : modelo_(modelo),
      relato_(std::move(relato)),
      pedido_(PedidoAtendido(modelo)),
      periodoMs_(Simulacao(modelo).PeriodoMs) {}

void BalancaSimulada::DefinePeso(double kg) {
  leitura_.Peso = std::max(kg, 0.0);
  leitura_.Situacao = SituacaoSimulada::Estavel;
}

void BalancaSimulada::Relata(const std::string& linha) const {
  if (relato_) relato_(CarimboDeTempo("hh:nn:ss:zzz") + " " + linha);
}

void BalancaSimulada::RelataBytes(const char* rotulo, const ByteString& bytes) const {
  if (!quieta_) Relata(rotulo + TraduzNaoImprimiveis(bytes));
}

ByteString BalancaSimulada::ProximoQuadro() {
  if (lixo_ > 0) {
    // Bytes no model takes for a frame: no framing bytes, no digits, no status letters.
    static constexpr char kLixo[] = "#%&*?!$@~^";
    ByteString lixo;
    for (int32_t i = 0; i < lixo_; ++i) lixo += kLixo[static_cast<size_t>(i) % (sizeof kLixo - 1)];
    lixo_ = 0;
    return lixo;
  }
  const ByteString quadro = QuadroSimulado(modelo_, leitura_);
  ++leitura_.Sequencia;
  return quadro;
}

ByteString BalancaSimulada::QuadroPeriodico() {
  if (silenciosa_) return {};
  const ByteString quadro = ProximoQuadro();
  RelataBytes("TX -> ", quadro);
  return quadro;
}

// A price frame, STX, six digits of hundredths, ETX, at the end of what came.
bool BalancaSimulada::AtendePreco() {
  const size_t n = recebido_.size();
  if (n < kDigitosPreco + 2 || recebido_[n - 1] != ETX || recebido_[n - kDigitosPreco - 2] != STX) return false;
  const std::string digitos = recebido_.substr(n - kDigitosPreco - 1, kDigitosPreco);
  if (!std::all_of(digitos.begin(), digitos.end(), CaractereDigito)) return false;
  const std::string reais = std::to_string(std::stoi(digitos) / 100);
  const std::string centavos = CompletaEsquerda(std::to_string(std::stoi(digitos) % 100), 2, '0');
  Relata("PRECO " + reais + "," + centavos + (recusaPreco_ ? " recusado" : " aceito"));
  return true;
}

void BalancaSimulada::AtendeComandos(const ByteString& bytes) {
  if (bytes.size() != 1) return;
  for (const auto& c : kComandos)
    if (bytes[0] == c.byte) Relata(std::string("COMANDO ") + c.nome);
}

ByteString BalancaSimulada::Recebe(const ByteString& bytes) {
  RelataBytes("RX <- ", bytes);
  recebido_ += bytes;
  if (recebido_.size() > kMaiorEspera) recebido_.erase(0, recebido_.size() - kMaiorEspera);
  ByteString resposta;
  if (AceitaPrecoEComandos(modelo_) && AtendePreco()) {
    resposta = ByteString(1, recusaPreco_ ? NAK : ACK);
  } else if (!pedido_.empty() && recebido_.ends_with(pedido_)) {
    if (!silenciosa_) resposta = ProximoQuadro();
  } else {
    if (AceitaPrecoEComandos(modelo_)) AtendeComandos(bytes);
    return {};
  }
  recebido_.clear();
  if (!resposta.empty()) RelataBytes("TX -> ", resposta);
  return resposta;
}

}  // namespace balvira::sim
