// Whole answers only: against a scale whose bytes come paced as a serial line carries them,
// monitoring reports the weight the scale sends and never one read from a piece of a frame,
// a single read waits for the rest of a slow answer, and an answer that never ends is a read
// error. The cutting itself is checked on its own first.
#include "scale/quadro_balanca.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "balanca_teste.h"
#include "support/pty_scale.h"
#include "util/decimal.h"
#include "util/weight.h"

namespace balvira {
namespace {

using test::BalancaDeTeste;
using test::WaitUntil;
using test::kENQ;
using test::PtyScale;
using enum TDEDeBALModelo;

const std::string STXs(1, '\x02'), ETXs(1, '\x03'), SOHs(1, '\x01'), CRs(1, '\r');

TEST(CortaQuadros, UltimoQuadroInteiroEORestoParaALeituraSeguinte) {
  const QuadroBalanca stxEtx{.Inicio = kSTX, .Fim = kETX};
  const QuadroBalanca linhaCr{.Fim = kCR};
  const QuadroBalanca duasLinhas{.Fim = kLF, .Linhas = 2};
  const QuadroBalanca fixo{.Inicio = kLF, .Tamanho = 4};
  const struct {
    const char* caso;
    QuadroBalanca quadro;
    std::string bytes;
    std::optional<std::string> inteiro;
    std::string resto;
  } casos[] = {
      {"a piece waits", stxEtx, STXs + "001", std::nullopt, STXs + "001"},
      {"a tail before the start goes", stxEtx, "25" + ETXs + STXs + "00", std::nullopt, STXs + "00"},
      {"nothing but a tail", stxEtx, "125" + ETXs, std::nullopt, ""},
      {"the last whole one", stxEtx, STXs + "1" + ETXs + STXs + "2" + ETXs + STXs + "3", STXs + "2" + ETXs, STXs + "3"},
      {"a start without its end is overtaken", stxEtx, STXs + "00" + STXs + "00125" + ETXs, STXs + "00125" + ETXs, ""},
      {"lines end at the end byte", linhaCr, "A1\rA2\rA", "A2\r", "A"},
      {"two lines make one answer", duasLinhas, "P\r\nL1\r\nP\r", "P\r\nL1\r\n", "P\r"},
      {"a fixed length", fixo, "x\nabc\nab", "\nabc", "\nab"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const Recorte r = CortaQuadros(c.quadro, c.bytes);
    EXPECT_EQ(r.Quadro, c.inteiro);
    EXPECT_EQ(r.Resto, c.resto);
  }
}

// One model per kind of frame end, with a frame and the weight (or status) it carries, and
// whether the scale sends by itself (otherwise it answers ENQ).
struct Modelo {
  TDEDeBALModelo modelo;
  std::string quadro;
  double peso;
  bool semPedido = false;
};

void PrintTo(const Modelo& m, std::ostream* os) { *os << InformacaoModelo(m.modelo).Nome; }

std::vector<Modelo> UmModeloDeCadaQuadro() {
  return {
      {balFilizola, STXs + "00125" + ETXs, 0.125},                      // STX ... ETX or CR
      {balSiciliano, STXs + "abc 01.250xyz" + ETXs, 1.25},              // STX ... ETX
      {balToledoBCS21, STXs + "S+0001.234" + CRs, 1.234},               // STX ... CR
      {balLenkeLK2500, STXs + " 001234OK" + CRs, 1.234, true},          // STX ... CR, unasked
      {balLider, SOHs + "  1,234E" + STXs, 1.234, true},                // SOH ... STX
      {balPrecision, "S001234" + CRs, 1.234, true},                     // ... CR
      {balPrecision, "A001234" + CRs, kPesoInstavel, true},             // a status, not a weight
      {balDigitron, STXs + "012345" + ETXs, 123.45},                    // ... ETX
      {balLibratek, "ST,GS,+0001.234kg\r\n", 1.234, true},              // ... CR LF
      {balToledo2090, "P\r\n" + STXs + "Ax 000123400000\r\n", 1.234},    // two lines
      {balWeightechWT3000_ABS, "\n0AAAAAA002,500kk", 2.5},               // LF and a fixed length
  };
}

// The scale sends `bytes` once: at once for a scale that sends by itself, else as the answer
// to the next ENQ.
void EnviaUmaVez(PtyScale& escala, const Modelo& m, const std::string& bytes) {
  if (m.semPedido)
    escala.SendEvery(bytes, 3'600'000);
  else
    escala.Answer(kENQ, bytes);
}

class QuadrosInteiros : public testing::TestWithParam<Modelo> {
 protected:
  void SetUp() override { DefineSeparadorDecimal(','); }
};

// A monitoring interval of 200 ms against a frame every 240 ms: ticks fall anywhere in a
// frame, at both line speeds, and each one reads what is waiting as the window's timer would.
TEST_P(QuadrosInteiros, MonitorarSoRelataOPesoInteiro) {
  const Modelo& m = GetParam();
  for (int baud : {2400, 9600}) {
    SCOPED_TRACE(baud);
    PtyScale escala;
    BalancaDeTeste bal;
    bal.Prepara(m.modelo, escala.Port());
    std::vector<double> eventos;
    bal->SetOnLePeso([&](double peso, const ByteString&) { eventos.push_back(peso); });
    bal->SetIntervalo(200);
    bal->SetMonitorarBalanca(true);
    bal->Ativar();
    escala.PaceBytes(baud);
    escala.SendEvery(m.quadro, 240);
    const auto inicio = std::chrono::steady_clock::now();
    for (int tick = 1; tick <= 12; ++tick) {
      std::this_thread::sleep_until(inicio + std::chrono::milliseconds(200 * tick));  // the timer's period
      ASSERT_TRUE(bal.Timer().Fire());
    }
    escala.StopSending();
    EXPECT_GE(eventos.size(), 4u) << "ticks that found bytes waiting read nothing";
    for (double peso : eventos) EXPECT_DOUBLE_EQ(peso, m.peso);
  }
}

// One byte every 60 ms: the read waits for the end of the frame rather than taking the first
// bytes. A scale that stops before the end gives a read error.
TEST_P(QuadrosInteiros, LeituraLentaEsperaOQuadroInteiro) {
  const Modelo& m = GetParam();
  PtyScale escala;
  BalancaDeTeste bal;
  bal.Prepara(m.modelo, escala.Port());
  bal->Ativar();
  escala.PaceBytes(9600, 60);
  EnviaUmaVez(escala, m, m.quadro);
  EXPECT_DOUBLE_EQ(bal->LePeso(3000), m.peso);

  escala.PaceBytes(0);
  EnviaUmaVez(escala, m, m.quadro.substr(0, m.quadro.size() - 1));
  EXPECT_DOUBLE_EQ(bal->LePeso(1500), kPesoErroLeitura);
  EXPECT_EQ(bal->UltimoErroDeLeitura(), "resposta incompleta dentro do tempo de espera");
}

INSTANTIATE_TEST_SUITE_P(UmDeCada, QuadrosInteiros, testing::ValuesIn(UmModeloDeCadaQuadro()),
                         [](const testing::TestParamInfo<Modelo>& i) {
                           return std::string(InformacaoModelo(i.param.modelo).Nome.substr(3)) +
                                  std::to_string(i.index);
                         });

}  // namespace
}  // namespace balvira
