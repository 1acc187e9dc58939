// balvira-sim: a scale of any model for people, tests and benchmarks to read.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "balanca_simulada.h"
#include "console.h"
#include "opcoes.h"
#include "roteiro.h"
#include "transporte.h"
#include "util/decimal.h"
#include "util/parada.h"
#include "util/text.h"

namespace balvira::sim {
namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest one loop turn waits for bytes when nothing else is due, so ParadaPedida is still
// checked about once a second.
constexpr int32_t kEsperaMaximaMs = 1000;
// With a terminal the wait is cut to 100 ms, since typed lines are only picked up between waits.
constexpr int32_t kEsperaComTerminalMs = 100;
// Counted as a fixed 10 bits whatever --data, --parity or --stop say: at 9600 baud a byte takes
// 10/9600 s, about 1.04 ms.
constexpr double kBitsPorByte = 10;

// Each line is flushed at once, so a reader on a pipe sees frames and announcements as they
// happen.
void Imprime(const std::string& linha) {
  std::fwrite(linha.data(), 1, linha.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Any value other than Tcp or Serial, the default included, opens a pty.
std::unique_ptr<Transporte> AbreTransporte(const Opcoes& o) {
  switch (o.Transporte) {
    case Opcoes::Via::Tcp: return NovoTcp(o.Host, o.Porta, Imprime);
    case Opcoes::Via::Serial: return NovaSerial(o.Porta, o.Serial, Imprime);
    default: return NovoPty(o.Link, Imprime);
  }
}

// A missing file becomes invalid_argument, so main prints it with the usage hint and exits with 2.
std::string LeArquivo(const std::string& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  if (!in) throw std::invalid_argument("roteiro não encontrado: " + caminho);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Owns the scale, the script and the transport and drives them from one loop on one thread: script
// steps, periodic frames, received requests and typed commands all run between timed waits.
class Simulador {
 public:
  // Members are built in declaration order, so a bad script throws before the transport is opened,
  // and the transport opens only after the scale holds its starting weight and state.
  explicit Simulador(const Opcoes& o)
      : opcoes_(o),
        balanca_(o.Modelo, Imprime),
        roteiro_(o.Roteiro.empty() ? std::vector<Passo>() : LeRoteiro(LeArquivo(o.Roteiro))),
        terminal_(EntradaEhTerminal()) {
    balanca_.DefinePeso(o.Peso);
    balanca_.DefineSituacao(o.Situacao);
    balanca_.DefineQuieta(o.Quieta);
    balanca_.DefineRecusaPreco(o.RecusaPreco);
    // --period only replaces the rate of a model that already sends by itself; for a model whose
    // rate is 0 it is ignored.
    if (o.PeriodoMs && balanca_.PeriodoMs() > 0) balanca_.DefinePeriodoMs(*o.PeriodoMs);
    transporte_ = AbreTransporte(o);
  }

  // Both deadlines start at now, so the first script step and the first periodic frame happen in
  // the first turn.
  void Executa() {
    const Relogio::time_point inicio = Relogio::now();
    proximoQuadro_ = inicio;
    fimDoPasso_ = inicio;
    while (!fim_ && !ParadaPedida()) {
      AvancaRoteiro();
      EnviaPeriodico();
      // The answer to a request is sent in the same turn it arrives.
      const ByteString recebido = transporte_->Recebe(EsperaMs());
      if (!recebido.empty()) Envia(balanca_.Recebe(recebido));
      if (terminal_)
        while (const auto linha = LinhaDigitada()) Comando(*linha);
    }
  }

 private:
  // Worked: a terminal is present and the next frame is due in 37.2 ms, so the limit is min(now +
  // 100 ms, due), and ceil gives 38 ms.
  int32_t EsperaMs() const {
    const Relogio::time_point agora = Relogio::now();
    Relogio::time_point limite = agora + milliseconds(terminal_ ? kEsperaComTerminalMs : kEsperaMaximaMs);
    if (balanca_.PeriodoMs() > 0) limite = std::min(limite, proximoQuadro_);
    if (passo_ < roteiro_.size()) limite = std::min(limite, fimDoPasso_);
    // Rounded up: a wait cut to 0 ms would spin until the frame is due.
    return static_cast<int32_t>(std::max<int64_t>(
        0, std::chrono::ceil<milliseconds>(limite - agora).count()));
  }

  // At most one periodic frame per turn; the deadline moves by one period, so an on-time loop
  // keeps an even rate.
  void EnviaPeriodico() {
    if (balanca_.PeriodoMs() <= 0 || Relogio::now() < proximoQuadro_) return;
    Envia(balanca_.QuadroPeriodico());
    proximoQuadro_ += milliseconds(balanca_.PeriodoMs());
    // A late loop does not send a burst to catch up.
    if (proximoQuadro_ < Relogio::now()) proximoQuadro_ = Relogio::now() + milliseconds(balanca_.PeriodoMs());
  }

  // With --wire each byte is sent alone, and byte i+1 waits until (i+1) byte times after the
  // first, so sleep overruns do not add up.
  void Envia(const ByteString& bytes) {
    if (bytes.empty()) return;
    // Without --wire the whole frame goes in one call.
    if (!opcoes_.Fio) return transporte_->Envia(bytes);
    // One byte at a time at its time on a cable of this baud rate.
    const auto porByte = std::chrono::duration<double>(kBitsPorByte / opcoes_.Serial.Baud);
    const Relogio::time_point inicio = Relogio::now();
    for (size_t i = 0; i < bytes.size(); ++i) {
      transporte_->Envia(bytes.substr(i, 1));
      std::this_thread::sleep_until(inicio + std::chrono::duration_cast<Relogio::duration>(porByte * (i + 1)));
    }
  }

  // Instant steps set a deadline of now + 0, so the steps that follow them are applied in the same
  // turn.
  void AvancaRoteiro() {
    while (passo_ < roteiro_.size() && Relogio::now() >= fimDoPasso_) {
      const Passo& p = roteiro_[passo_++];
      // Every step other than silent ends a silence, and a silent step starts one.
      balanca_.DefineSilenciosa(p.Acao == Passo::Tipo::Silencio);
      switch (p.Acao) {
        case Passo::Tipo::Peso: balanca_.DefinePeso(p.Peso); break;
        case Passo::Tipo::Situacao: balanca_.DefineSituacao(p.Situacao); break;
        case Passo::Tipo::Lixo: balanca_.TrocaProximoQuadroPorLixo(p.Bytes); break;
        case Passo::Tipo::Fecha: transporte_->Fecha(); break;
        case Passo::Tipo::Silencio: break;
      }
      // A step's time counts from when it was applied, not from the planned end of the one before,
      // so a late turn shifts the rest of the script.
      fimDoPasso_ = Relogio::now() + milliseconds(p.DuracaoMs);
    }
  }

  void Comando(const std::string& linha) {
    const std::string c = AparaControles(linha);
    if (c.empty()) return;
    // q only sets fim_, so the loop ends after the current turn.
    if (c == "q") fim_ = true;
    else if (c == "s") balanca_.DefineSilenciosa(!balanca_.Silenciosa());
    // A new weight or state ends a silence, as the next step of a script does.
    else if (MudaLeitura(c)) balanca_.DefineSilenciosa(false);
  }

  // False, with the reason printed, for a line that is no command or a weight that is none.
  bool MudaLeitura(const std::string& c) {
    // The state letters change only the state; z goes through DefinePeso, which also makes the
    // state stable.
    if (c == "u") balanca_.DefineSituacao(SituacaoSimulada::Instavel);
    else if (c == "n") balanca_.DefineSituacao(SituacaoSimulada::Negativo);
    else if (c == "o") balanca_.DefineSituacao(SituacaoSimulada::Sobrecarga);
    else if (c == "z") balanca_.DefinePeso(0);
    else if (c == "w" || c.starts_with("w ")) return MudaPeso(AparaControles(c.substr(1)));
    else {
      Imprime("comando desconhecido: " + c + " (comandos: w KG, u, n, o, z, s, q)");
      return false;
    }
    return true;
  }

  // "w 1,25" becomes 1.25 kg; a negative or unreadable weight leaves the reading unchanged.
  bool MudaPeso(const std::string& texto) {
    std::string t = texto;
    std::replace(t.begin(), t.end(), ',', '.');
    const auto kg = LeDecimal(t, '.');
    if (!kg || *kg < 0) {
      Imprime(texto.empty() ? "falta o peso: w KG" : "peso inválido: " + texto);
      return false;
    }
    balanca_.DefinePeso(*kg);
    return true;
  }

  Opcoes opcoes_;
  BalancaSimulada balanca_;
  std::vector<Passo> roteiro_;
  // Set once at start; when false, typed input is never read.
  bool terminal_;
  std::unique_ptr<Transporte> transporte_;
  // The index of the next step; once it reaches the script size the last state stays.
  size_t passo_ = 0;
  // When the running step ends; only looked at while steps remain.
  Relogio::time_point fimDoPasso_;
  Relogio::time_point proximoQuadro_;
  bool fim_ = false;
};

}  // namespace
}  // namespace balvira::sim

// Exit codes: 0 on success or after --help or --version, 2 for a usage error, 1 for any other
// failure.
int main(int argc, char** argv) {
  using namespace balvira::sim;
  try {
    const Opcoes o = LeOpcoes(std::vector<std::string>(argv + 1, argv + argc));
    if (o.Ajuda) {
      std::fputs(TextoDeAjuda().c_str(), stdout);
      return 0;
    }
    if (o.Versao) {
      std::fputs("balvira-sim " BALVIRA_VERSAO "\n", stdout);
      return 0;
    }
    // Installed before the transport is opened, so a stop signal from then on ends the loop
    // instead of the process.
    CapturaSinaisDeParada();
    Simulador s(o);
    s.Executa();
    return 0;
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "balvira-sim: %s\n(balvira-sim --help mostra o uso)\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "balvira-sim: %s\n", e.what());
    return 1;
  }
}
