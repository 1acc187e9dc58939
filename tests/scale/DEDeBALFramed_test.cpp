// The fixed-field framed drivers: where each cuts its weight out, its status letters, the
// Magellan divisor that each status byte sets, the requests and read cycles on a pty, and
// answers cut, empty or full of noise.
#include "scale/DEDeBALFramed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "balanca_teste.h"
#include "scale/DEDeBALModelo.h"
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

const std::string STXs(1, STX), ETXs(1, ETX), CRs(1, CR);

using test::ConfereTabela;

// Every table under both process separators, in turn on one driver.
constexpr std::string_view kOsDoisSeparadores = ",.";

TEST(InterpretacaoFramed, Digitron) {
  ConfereTabela(balDigitron, {
      {"", kPesoErroLeitura},  // not 0
      {STXs + "012345" + ETXs, 123.45},
      {"012345" + ETXs, 123.45},
      {STXs + "012345", 123.45},
      {STXs + " 012345" + ETXs, 123.45},
      {STXs + "01,50" + ETXs + "99", 1.5},
      {STXs + "01.50" + ETXs, 1.5},
      {"0123456789012", 1234567.89},  // the first ten bytes
      {STXs + "SSSSSS" + ETXs, kPesoSobrecarga},
      {STXs + "IIIIII" + ETXs, kPesoInstavel},
      {STXs + "NNNNNN" + ETXs, kPesoNegativo},
      {STXs + "XXXXXX" + ETXs, kPesoErroLeitura},
      {STXs + ETXs, kPesoErroLeitura},  // an empty field
      {STXs, kPesoErroLeitura},
      {ETXs + "012345", kPesoErroLeitura},
  }, kOsDoisSeparadores);
}

TEST(InterpretacaoFramed, DigitronUL) {
  ConfereTabela(balDigitron_UL, {
      {"", kPesoErroLeitura},
      {"DE001234", 12.34},
      {"E001234", 12.34},
      {"DEF@1234", 12.34},
      {"F@001234", 12.34},
      {"DE01,234", 1.234},
      {"D0012345678", 123.45},          // the first eight bytes
      {"ED001234", kPesoErroLeitura},   // E then D: only the E goes
      {"@D001234", kPesoErroLeitura},   // the at sign goes, the D stays
      {"DS", kPesoSobrecarga},
      {"DI", kPesoInstavel},
      {"N", kPesoNegativo},
      {"X", kPesoErroLeitura},
      {"D", kPesoErroLeitura},          // nothing left
  }, kOsDoisSeparadores);
}

TEST(InterpretacaoFramed, Alfa) {
  ConfereTabela(balAlfa, {
      {"", 0},
      {"ABCD001234", 12.34},
      {"ABCD01,234", 1.234},
      {"ABCD 01234", 12.34},
      {"I   XXXXXX", kPesoInstavel},           // the letter leads the whole answer
      {STXs + "N  XXXXXX", kPesoNegativo},     // trimmed first
      {"S   ", kPesoSobrecarga},
      {"ABCDIIIIII", 0},                       // letters in the field do not count
      {"ABCD", 0},
  }, kOsDoisSeparadores);
}

TEST(InterpretacaoFramed, Micheletti) {
  ConfereTabela(balMicheletti, {
      {"", 0},
      {"ABC1.23400", 1.234},
      {"ABC 01,500" + CRs, 1.5},
      {"ABC0001234", 1234},  // a decimal reading, no divisor
      {"ABCIIIIIII", 0},     // never a status code
      {"ABCSSSSSSS", 0},
      {"ABC", 0},
  }, kOsDoisSeparadores);
}

TEST(InterpretacaoFramed, AFTS) {
  ConfereTabela(balAFTS, {
      {"", 0},
      {"X432.100", 1.234},
      {"X432,100Z", 1.234},
      {"X432.100" + CRs, 1.234},
      {"XIIIIIII", kPesoInstavel},
      {"X  SSS", kPesoSobrecarga},
      {"XSSI", kPesoInstavel},  // reversed before the letter is read
      {"XNNN  ", kPesoNegativo},
      {"XABC", 0},
      {"X", 0},
  }, kOsDoisSeparadores);
}

TEST(InterpretacaoFramed, Rinnert) {
  ConfereTabela(balRinnert, {
      {"", 0},
      {STXs + "+01.234" + ETXs, 1.234},   // the seven bytes end with the ETX, which goes
      {STXs + "+001.234" + ETXs, 1.234},  // the seven bytes stop before it
      {"1.500", 1.5},                     // no "+": the whole answer
      {"1,500" + ETXs, 1.5},
      {"xx+IIIIII" + ETXs, kPesoInstavel},
      {"+SSSSSS" + ETXs, kPesoSobrecarga},
      {"+NNNNNN", kPesoNegativo},
      {"+XXXXXX" + ETXs, 0},
      {"+", 0},
      {"a+b+01.234" + ETXs, 0},           // the first "+" counts
  }, kOsDoisSeparadores);
}

TEST(InterpretacaoFramed, Muller) {
  ConfereTabela(balMuller, {
      {"", 0},
      {STXs + "+01.234" + ETXs, 1.234},   // closed by ETX: as Rinnert
      {STXs + "+001.234" + ETXs, 1234},   // not closed: its digits alone
      {"1.500", 1500},
      {"+IIIIII" + ETXs, kPesoInstavel},
      {"+IIIIIII", 0},                    // not closed: no digits, no letters
      {"+", 0},
  }, kOsDoisSeparadores);
}

std::string QuadroMarel(const std::string& campo) { return STXs + "1234567890123" + campo; }

TEST(InterpretacaoFramed, Marel) {
  ConfereTabela(balMarelCG62XL, {
      {"", kPesoErroLeitura},
      {QuadroMarel("000001234"), 1234},  // no divisor
      {QuadroMarel("000001234") + CRs, 1234},
      {QuadroMarel("   12.5  "), 12.5},
      {QuadroMarel("12,5"), 12.5},
      {"lixo" + STXs + "x" + QuadroMarel("000000042"), 42},  // from the last STX
      {QuadroMarel("IIIIIIIII"), kPesoInstavel},
      {QuadroMarel("SSSSSSSSS"), kPesoSobrecarga},
      {QuadroMarel("NNNNNNNNN"), kPesoNegativo},
      {QuadroMarel("XXXXXXXXX"), kPesoErroLeitura},
      {STXs + "curto", kPesoErroLeitura},
  }, kOsDoisSeparadores);
}

TEST(InterpretacaoFramed, MarelGuardaDoUltimoStx) {
  BalancaDeTeste bal;
  TDEDeBALMarelCG62XL marel(*bal);
  marel.InterpretarRepostaPeso("lixo" + QuadroMarel("000000042"));
  EXPECT_EQ(marel.UltimaResposta(), QuadroMarel("000000042"));
  marel.InterpretarRepostaPeso("sem stx");
  EXPECT_EQ(marel.UltimaResposta(), "sem stx");
  marel.InterpretarRepostaPeso("");
  EXPECT_EQ(marel.UltimaResposta(), "");
}

// Byte 1 not read, "B" at 2, weight at 3 to 8, the status byte at 9, filler up to 21 bytes.
std::string LongaMagellan(const std::string& peso, char status) {
  return "AB" + peso + status + std::string(12, '0');
}

TEST(InterpretacaoFramed, Magellan) {
  ConfereTabela(balMagellan, {
      {"", 0},
      {LongaMagellan("001234", '\x00'), 1.234},
      {LongaMagellan("01.500", '\x00'), 1.5},
      {LongaMagellan("IIIIII", '\x00'), kPesoInstavel},
      {STXs + "1.234" + ETXs, 1.234},
      {STXs + "001234" + ETXs, 1.234},
      {STXs + " 001234 " + CRs, 1.234},
      {STXs + "001234", 1.234},
      {"001234" + ETXs, 1.234},                 // no STX: from the start
      {ETXs + STXs + "001234", 0},              // ETX before STX: an empty field
      {STXs + "SSSSSS" + ETXs, kPesoSobrecarga},
      {STXs + "NNNNNN" + ETXs, kPesoNegativo},
      {STXs + "XXXXXX" + ETXs, 0},
      {STXs + ETXs, 0},
  }, kOsDoisSeparadores);
  // Only "." becomes the separator: a comma is a decimal point only where it is the separator.
  ConfereTabela(balMagellan, {{STXs + "1,234" + ETXs, 1.234}}, ",");
  ConfereTabela(balMagellan, {{STXs + "1,234" + ETXs, 0}}, ".");
}

TEST(InterpretacaoFramed, MagellanCadaStatusDefineODivisor) {
  BalancaDeTeste bal;
  TDEDeBALMagellan magellan(*bal);
  const std::string curta = STXs + "001234" + ETXs;
  EXPECT_EQ(magellan.Decimais(), 1000);
  EXPECT_DOUBLE_EQ(magellan.InterpretarRepostaPeso(LongaMagellan("001234", '\x28')), 12.34);  // bit 3
  EXPECT_EQ(magellan.Decimais(), 100);
  EXPECT_DOUBLE_EQ(magellan.InterpretarRepostaPeso(curta), 12.34);  // kept by an answer without status
  EXPECT_DOUBLE_EQ(magellan.InterpretarRepostaPeso(STXs + "01.500" + ETXs), 1.5);  // a point ignores it
  EXPECT_DOUBLE_EQ(magellan.InterpretarRepostaPeso("AB001234\x08" + std::string(11, '0')), 0);  // 20 bytes: short
  EXPECT_EQ(magellan.Decimais(), 100);
  EXPECT_DOUBLE_EQ(magellan.InterpretarRepostaPeso(LongaMagellan("001234", '\xF7')), 1.234);  // its own bit
  EXPECT_EQ(magellan.Decimais(), 1000);
  EXPECT_DOUBLE_EQ(magellan.InterpretarRepostaPeso(curta), 1.234);
}

TEST(DriversFramed, ModelosCriamSuasClasses) {
  struct Modelo {
    TDEDeBALModelo modelo;
    const char* nome;
    std::function<bool(TDEDeBALClass&)> eDaClasse;
  };
  const Modelo modelos[] = {
      {balDigitron, "Digitron", [](auto& d) { return dynamic_cast<TDEDeBALDigitron*>(&d) != nullptr; }},
      {balDigitron_UL, "Digitron_UL", [](auto& d) { return dynamic_cast<TDEDeBALDigitron_UL*>(&d) != nullptr; }},
      {balAlfa, "Alfa", [](auto& d) { return dynamic_cast<TDEDeBALAlfa*>(&d) != nullptr; }},
      {balMicheletti, "Micheletti", [](auto& d) { return dynamic_cast<TDEDeBALMicheletti*>(&d) != nullptr; }},
      {balAFTS, "AFTS", [](auto& d) { return dynamic_cast<TDEDeBALAFTS*>(&d) != nullptr; }},
      {balRinnert, "Rinnert", [](auto& d) { return dynamic_cast<TDEDeBALRinnert*>(&d) != nullptr; }},
      {balMuller, "Muller", [](auto& d) { return dynamic_cast<TDEDeBALMuller*>(&d) != nullptr; }},
      {balMarelCG62XL, "Marel", [](auto& d) { return dynamic_cast<TDEDeBALMarelCG62XL*>(&d) != nullptr; }},
      {balMagellan, "Magellan", [](auto& d) { return dynamic_cast<TDEDeBALMagellan*>(&d) != nullptr; }},
  };
  BalancaDeTeste bal;
  for (const auto& m : modelos) {
    SCOPED_TRACE(m.nome);
    bal->SetModelo(m.modelo);
    EXPECT_TRUE(TemDriverProprio(m.modelo));
    EXPECT_EQ(bal->ModeloStr(), m.nome);
    EXPECT_TRUE(m.eDaClasse(bal->BAL()));
  }
}

// ---- On a pty --------------------------------------------------------------------------------

class FramedNoPty : public test::BalancaNoPty {};

// An unstable answer first, then a weight: the single-cycle drivers report the first, the
// drivers with the wait loop ask again until the weight comes.
TEST_F(FramedNoPty, UmCicloOuEsperaEstabilizar) {
  const struct {
    TDEDeBALModelo modelo;
    std::string instavel;
    std::string estavel;
    double peso;
    size_t pedidos;
  } casos[] = {
      {balDigitron, STXs + "IIIIII" + ETXs, STXs + "012345" + ETXs, kPesoInstavel, 1},
      {balDigitron_UL, "DI", "DE001234", kPesoInstavel, 1},
      {balAlfa, "I   XXXXXX", "ABCD001234", kPesoInstavel, 1},
      {balMicheletti, "ABCIIIIIII", "ABC1.23400", 0, 1},
      {balAFTS, "XIIIIIII", "X432.100", kPesoInstavel, 1},
      {balRinnert, STXs + "+IIIIII" + ETXs, STXs + "+01.234" + ETXs, 1.234, 3},
      {balMuller, STXs + "+IIIIII" + ETXs, STXs + "+01.234" + ETXs, 1.234, 3},
      {balMarelCG62XL, QuadroMarel("IIIIIIIII"), QuadroMarel("000001234"), 1234, 3},
  };
  std::string enviado;
  for (const auto& c : casos) {
    SCOPED_TRACE(InformacaoModelo(c.modelo).ModeloStr);
    Prepara(c.modelo);
    escala.AnswerInTurn(kENQ, {c.instavel, c.instavel, c.estavel});
    EXPECT_DOUBLE_EQ(bal->LePeso(10000), c.peso);
    enviado += std::string(c.pedidos, ENQ);
    EXPECT_EQ(escala.Received(), enviado);
    const auto linhas = LogDaLeitura();
    ASSERT_EQ(linhas.size(), 3 * c.pedidos);
    EXPECT_EQ(linhas[0], " - hh:nn:ss:zzz TX -> " + test::NoLog(kENQ));
    EXPECT_EQ(linhas[1], " - hh:nn:ss:zzz RX <- " + test::NoLog(c.instavel));
    EXPECT_EQ(linhas.back(), "              UltimoPesoLido: " + FormataReal(c.peso, ',') + " - Resposta: " +
                                 test::NoLog(c.pedidos == 1 ? c.instavel : c.estavel));
  }
}

TEST_F(FramedNoPty, EsperaTerminaNoPrazo) {
  Prepara(balRinnert);
  escala.Answer(kENQ, "+IIIIII" + ETXs);
  EXPECT_DOUBLE_EQ(bal->LePeso(500), kPesoInstavel);
  EXPECT_GE(escala.Received().size(), 1u);
  EXPECT_EQ(escala.Received(), std::string(escala.Received().size(), ENQ));
}

TEST_F(FramedNoPty, MarelResumoMostraDoUltimoStx) {
  Prepara(balMarelCG62XL);
  escala.Answer(kENQ, "lixo" + QuadroMarel("000000042"));
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 42);
  const auto linhas = LogDaLeitura();
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[1], " - hh:nn:ss:zzz RX <- lixo" + test::NoLog(QuadroMarel("000000042")));
  EXPECT_EQ(linhas[2], "              UltimoPesoLido: 42 - Resposta: " + test::NoLog(QuadroMarel("000000042")));
}

TEST_F(FramedNoPty, MagellanPedeComWELimpaAEntrada) {
  Prepara(balMagellan);
  bal->Ativar();
  // Left over from before the request: it would spoil the field if it stayed.
  escala.Send(STXs + "9");
  ASSERT_TRUE(WaitUntil([&] { return bal->Device().BytesParaLer() >= 2; }));
  escala.AnswerInTurn("W", {LongaMagellan("001234", '\x08'), STXs + "000500" + ETXs});
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 12.34);
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 5.0);  // hundredths, as the last status byte said
  EXPECT_EQ(escala.Received(), "WW");
  const std::vector<std::string> esperadas = {
      " - hh:nn:ss:zzz TX -> W",
      " - hh:nn:ss:zzz RX <- " + test::NoLog(LongaMagellan("001234", '\x08')),
      "              UltimoPesoLido: 12,34 - Resposta: " + test::NoLog(LongaMagellan("001234", '\x08')),
      " - hh:nn:ss:zzz TX -> W",
      " - hh:nn:ss:zzz RX <- [STX]000500[ETX]",
      "              UltimoPesoLido: 5 - Resposta: [STX]000500[ETX]",
  };
  EXPECT_EQ(LogDaLeitura(), esperadas);
}

TEST_F(FramedNoPty, SilencioEErroDeLeitura) {
  Prepara(balDigitron);
  EXPECT_DOUBLE_EQ(bal->LePeso(300), kPesoErroLeitura);
  EXPECT_EQ(escala.Received(), kENQ);
  EXPECT_EQ(LogDaLeitura().back(), "              UltimoPesoLido: -9 - Resposta: ");
}

// ---- Answers that are not frames -------------------------------------------------------------

std::vector<std::string> RespostasQuebradas() {
  const std::vector<std::string> quadros = {
      STXs + "012345" + ETXs + "DE@001234",
      "ABCD001234X432.100",
      STXs + "+001.234" + ETXs + "+I",
      "lixo" + QuadroMarel("000001234") + CRs,
      LongaMagellan("001234", '\x08'),
      STXs + "1.234" + CRs + ETXs,
      std::string("\0\x02\0+\x03\0\r@", 8),
  };
  std::vector<std::string> r;
  for (const auto& q : quadros)  // every piece of every frame
    for (size_t i = 0; i <= q.size(); ++i)
      for (size_t j = i; j <= q.size(); ++j) r.push_back(q.substr(i, j - i));
  std::mt19937 gerador(20240613);
  static const char kLetras[] = "\x02\x03\r\n\x00\x08 +-,.@0123456789DEFINSX\xff";
  const std::string alfabeto(kLetras, sizeof kLetras - 1);
  std::uniform_int_distribution<size_t> tamanho(0, 40), letra(0, alfabeto.size() - 1);
  for (int k = 0; k < 5000; ++k) {
    std::string s(tamanho(gerador), '\0');
    for (char& c : s) c = alfabeto[letra(gerador)];
    r.push_back(std::move(s));
  }
  std::string grande(64 * 1024, '\0');
  for (char& c : grande) c = alfabeto[letra(gerador)];
  r.push_back(grande);
  r.push_back(std::string(64 * 1024, '\0'));
  r.push_back(std::string(1, STX) + std::string(64 * 1024, '9'));
  r.push_back(std::string(64 * 1024, '+'));
  return r;
}

TEST(RespostasQuebradasFramed, SempreUmNumeroFinito) {
  BalancaDeTeste bal;
  std::vector<std::unique_ptr<TDEDeBALClass>> drivers;
  drivers.push_back(std::make_unique<TDEDeBALDigitron>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALDigitron_UL>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALAlfa>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALMicheletti>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALAFTS>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALRinnert>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALMuller>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALMarelCG62XL>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALMagellan>(*bal));
  auto& magellan = dynamic_cast<TDEDeBALMagellan&>(*drivers.back());
  for (const auto& r : RespostasQuebradas()) {
    for (auto& d : drivers) {
      const double peso = d->InterpretarRepostaPeso(r);
      ASSERT_TRUE(std::isfinite(peso)) << d->ModeloStr() << " [" << testing::PrintToString(r) << "]";
    }
    ASSERT_TRUE(magellan.Decimais() == 100 || magellan.Decimais() == 1000);
    // The frame Marel keeps is a piece of the answer.
    ASSERT_NE(r.find(drivers[7]->UltimaResposta()), std::string::npos) << testing::PrintToString(r);
  }
}

}  // namespace
}  // namespace balvira
