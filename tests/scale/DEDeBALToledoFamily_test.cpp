// The six further Toledo drivers: their frames, their requests on a pty, the five readings of
// the 2180 and the Ti420 played line by line, and answers cut, empty or full of noise.
#include "scale/DEDeBALToledoFamily.h"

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
#include "util/text.h"
#include "util/weight.h"

namespace balvira {
namespace {

using test::BalancaDeTeste;
using test::WaitUntil;
using test::kENQ;
using test::PtyScale;
using enum TDEDeBALModelo;

const std::string STXs(1, STX), ETXs(1, ETX), CRs(1, CR);

struct Caso {
  std::string resposta;
  double peso;
};

// Each answer through `driver`, once with each process separator unless `separadores` says.
void ConfereTabela(TDEDeBALClass& driver, const std::vector<Caso>& casos, const std::string& separadores = ",.") {
  for (char separador : separadores) {
    DefineSeparadorDecimal(separador);
    for (const auto& c : casos) {
      SCOPED_TRACE(testing::Message() << driver.ModeloStr() << ", separador " << separador << " ["
                                      << testing::PrintToString(c.resposta) << "]");
      EXPECT_DOUBLE_EQ(driver.InterpretarRepostaPeso(c.resposta), c.peso);
    }
  }
  DefineSeparadorDecimal(',');
}

// A 2090 second line: STX, one byte, the status, one byte, seven of weight, filler up to
// `tamanho` bytes.
std::string Linha2090(char status, const std::string& peso, size_t tamanho = 16) {
  std::string linha = STXs + "A" + status + " " + peso;
  linha.resize(tamanho, '0');
  return linha;
}

TEST(InterpretacaoToledo2090, SegundaLinha) {
  BalancaDeTeste bal;
  TDEDeBALToledo2090 driver(*bal);
  const std::string L = Linha2090('x', "0001234");
  ConfereTabela(driver, {
      {"", kPesoErroLeitura},
      {L + "\r\n", kPesoErroLeitura},             // the frame must be the second line
      {L, kPesoErroLeitura},
      {"P\r\n" + L + "\r\n", 1.234},
      {"P\r\n" + L, 1.234},
      {"P\r" + L, 1.234},                         // lone CR
      {"P\n" + L, 1.234},                         // lone LF
      {"\r\n" + L + "\r\n", 1.234},               // an empty first line counts
      {"P\n\r" + L, kPesoErroLeitura},            // LF CR is two breaks: the second line is empty
      {"P\r\n" + L + "\r\nresto", 1.234},         // a third line is not read
      {"P\r\n" + Linha2090('x', "0001234", 17), 12.34},  // 17 bytes: hundredths
      {"P\r\n" + Linha2090('x', "0001234", 15), kPesoErroLeitura},
      {"P\r\n" + Linha2090('x', "0001234", 18), kPesoErroLeitura},
      {"P\r\n" + Linha2090('x', "001.234", 17), 1.234},  // a decimal point ignores the divisor
      {"P\r\n" + Linha2090('x', "001,234"), 1.234},
      {"P\r\nA" + STXs + "x 0001234" + "00000", 1.234},  // STX at 2 is as good as at 1
      {"P\r\nAB" + L.substr(2), kPesoErroLeitura},  // no STX at 1 or 2
      {"P\r\n" + Linha2090('X', "0001234"), 1.234},
      {"P\r\n" + Linha2090('?', "0001234"), 1.234},
      {"P\r\n" + Linha2090('r', "0001234"), -1.234},  // a negative weight, not a status code
      {"P\r\n" + Linha2090('R', "0001234"), -1.234},
      {"P\r\n" + Linha2090('r', "0000000"), 0},
      {"P\r\n" + Linha2090('s', "0001234"), kPesoSobrecarga},
      {"P\r\n" + Linha2090('S', "0001234"), kPesoSobrecarga},
      {"P\r\n" + Linha2090('s', "ABCDEFG"), kPesoErroLeitura},  // no number: the status is not read
      {"P\r\n" + Linha2090('x', "IIIIIII"), kPesoErroLeitura},
      // NUL ends the answer for the split.
      {std::string("P\0\r\n", 4) + L, kPesoErroLeitura},
      {"P\r\n" + L.substr(0, 8) + std::string(1, '\0') + L.substr(9), kPesoErroLeitura},
  });
}

// STX, one byte, status, one byte, six of weight, six of tare, ETX.
std::string Quadro2090N(char status, const std::string& peso, const std::string& tara) {
  return STXs + "A" + status + "B" + peso + tara + ETXs;
}

TEST(InterpretacaoToledo2090N, StatusConformeATara) {
  BalancaDeTeste bal;
  TDEDeBALToledo2090N driver(*bal);
  // The tare uses the process's separator alone, so these run with "," only.
  ConfereTabela(driver, {
      {"", 0},
      {Quadro2090N(' ', "001234", "000000"), 1.234},
      {Quadro2090N('x', "001234", "000000"), kPesoInstavel},
      {Quadro2090N('X', "001234", "000000"), kPesoInstavel},
      {Quadro2090N('r', "001234", "000000"), kPesoNegativo},
      {Quadro2090N('R', "001234", "000000"), kPesoNegativo},
      {Quadro2090N('s', "001234", "000000"), kPesoSobrecarga},
      {Quadro2090N('y', "001234", "000000"), 1.234},
      {Quadro2090N('y', "001234", "00,100"), kPesoInstavel},  // with a tare
      {Quadro2090N('Y', "001234", "00,100"), kPesoInstavel},
      {Quadro2090N('s', "001234", "00,100"), 0},
      {Quadro2090N('x', "001234", "00,100"), 1.234},
      {Quadro2090N('r', "001234", "00,100"), 1.234},
      {Quadro2090N('x', "01.500", "   100"), 1.5},
      {Quadro2090N(' ', "001234", "00.100"), 0},  // "." is no decimal point in the tare
      {Quadro2090N(' ', "001234", "      "), 0},  // nor is an empty tare a number
      {Quadro2090N(' ', "      ", "000000"), 0},
      {Quadro2090N('x', "ABCDEF", "000000"), 0},
      {"zz" + Quadro2090N('x', "001234", "000000"), 1.234},  // byte 3 of the answer is the STX
      {"AB" "x" "001234000000", kPesoInstavel},              // no STX: the frame from the start
      {STXs + "Ax", 0},
  }, ",");
}

TEST(InterpretacaoToledo2090N, GuardaSoOQuadro) {
  BalancaDeTeste bal;
  TDEDeBALToledo2090N driver(*bal);
  const std::string quadro = Quadro2090N(' ', "001234", "000000");
  EXPECT_DOUBLE_EQ(driver.InterpretarRepostaPeso("zz" + quadro + "resto" + ETXs), 1.234);
  EXPECT_EQ(driver.UltimaResposta(), quadro.substr(0, quadro.size() - 1));  // STX up to the ETX
  EXPECT_DOUBLE_EQ(driver.InterpretarRepostaPeso("sem" + ETXs + "stx"), 0);
  EXPECT_EQ(driver.UltimaResposta(), "sem");
  EXPECT_DOUBLE_EQ(driver.InterpretarRepostaPeso(STXs + "A B001234000000"), 1.234);  // no ETX
  EXPECT_EQ(driver.UltimaResposta(), STXs + "A B001234000000");
}

TEST(InterpretacaoToledo2180, UmaLeitura) {
  BalancaDeTeste bal;
  for (TDEDeBALModelo modelo : {balToledo2180, balToledoTi420}) {
    bal->SetModelo(modelo);
    ConfereTabela(bal->BAL(), {
        {"", 0},
        {"P` 1.234", 1.234},
        {"` 1,234", 1.234},
        {"P`  12.5xyz", 12.5},  // six bytes after the mark
        {"P`1234567", 123456},
        {"P 1.234", 0},         // no mark
        {"P`ABCDEF", 0},
        {"P`", 0},
        {"P` -0.50", -0.5},
    });
  }
}

TEST(InterpretacaoToledo9091, InteiroSemDivisor) {
  BalancaDeTeste bal;
  TDEDeBALToledo9091_8530_8540 driver(*bal);
  ConfereTabela(driver, {
      {"", kPesoErroLeitura},
      {"AB 001234", kPesoErroLeitura},  // no STX
      {STXs + "AB 001234", 1234},       // blank at 4: the field is 5 to 10
      {STXs + "AB001234", 1234},        // otherwise 4 to 9
      {STXs + "AB 001234" + ETXs + CRs, 1234},
      {STXs + "AB   1234", 1234},
      {STXs + "AB 12", 12},
      {STXs + "AB 00A234", 0},
      {STXs + "AB 01.234", 0},          // not an integer
      {STXs + "AB ", 0},
      {STXs, 0},
      {"lixo" + STXs, 0},               // STX anywhere will do; byte 4 is "o"
  });
}

TEST(InterpretacaoToledoBCS21, StatusESinal) {
  BalancaDeTeste bal;
  TDEDeBALToledoBCS21 driver(*bal);
  ConfereTabela(driver, {
      {"", 0},
      {STXs + "S+0001.234" + CRs, 1.234},
      {STXs + "s+0001.234" + CRs, 1.234},
      {STXs + "S+0001,234" + CRs, 1.234},
      {STXs + "S+0001.234", 1.234},  // no CR: to the end
      {STXs + "S+0001.2345678" + CRs, 1.234},  // eight characters of weight
      {STXs + "S+0009.999" + CRs + STXs + "S+0001.234" + CRs, 1.234},  // the last frame
      {"S+0002.500" + CRs, 2.5},  // no STX: from the start
      {STXs + "S-0001.234" + CRs, kPesoNegativo},
      {STXs + "D+0001.234" + CRs, kPesoInstavel},
      {STXs + "d-0001.234" + CRs, kPesoInstavel},
      {STXs + "DX0001.234" + CRs, 0},
      {STXs + "X+0001.234" + CRs, 0},
      {STXs + "S" + CRs, 0},
      {STXs + CRs, 0},
      {STXs + "S+ABC" + CRs, kPesoErroLeitura},
      {STXs + "S+" + CRs, kPesoErroLeitura},
  });
}

TEST(DriversToledoFamilia, ModelosCriamSuasClasses) {
  struct Modelo {
    TDEDeBALModelo modelo;
    const char* nome;
    std::function<bool(TDEDeBALClass&)> eDaClasse;
  };
  const Modelo modelos[] = {
      {balToledo2090, "Toledo 2090", [](auto& d) { return dynamic_cast<TDEDeBALToledo2090*>(&d) != nullptr; }},
      {balToledo2090N, "Toledo 2090N", [](auto& d) { return dynamic_cast<TDEDeBALToledo2090N*>(&d) != nullptr; }},
      {balToledo2180, "Toledo 2180", [](auto& d) { return dynamic_cast<TDEDeBALToledo2180*>(&d) != nullptr; }},
      {balToledoTi420, "Toledo Ti420", [](auto& d) { return dynamic_cast<TDEDeBALToledoTi420*>(&d) != nullptr; }},
      {balToledo9091_8530_8540, "Toledo 9091 8530 8540",
       [](auto& d) { return dynamic_cast<TDEDeBALToledo9091_8530_8540*>(&d) != nullptr; }},
      {balToledoBCS21, "Toledo BCS21", [](auto& d) { return dynamic_cast<TDEDeBALToledoBCS21*>(&d) != nullptr; }},
  };
  BalancaDeTeste bal;
  for (const auto& m : modelos) {
    SCOPED_TRACE(m.nome);
    bal->SetModelo(m.modelo);
    EXPECT_TRUE(TemDriverProprio(m.modelo));
    EXPECT_EQ(bal->ModeloStr(), m.nome);
    EXPECT_TRUE(m.eDaClasse(bal->BAL()));
  }
  bal->SetModelo(balToledoTi420);
  EXPECT_EQ(dynamic_cast<TDEDeBALToledo2180*>(&bal->BAL()), nullptr);
  // None of them takes a price.
  bal->SetPorta("NULL");
  try {
    bal->EnviarPrecoKg(99900, 1000);
    FAIL() << "sem erro";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Modelo Toledo Ti420 não possui essa funcionalidade");
  }
}

// ---- On a pty --------------------------------------------------------------------------------

class ToledoFamiliaNoPty : public test::BalancaNoPty {};

TEST_F(ToledoFamiliaNoPty, UmPedidoUmaLeitura) {
  const std::string L = Linha2090('x', "0001234");
  const struct {
    TDEDeBALModelo modelo;
    std::string resposta;
    double peso;
  } casos[] = {
      {balToledo2090, "P\r\n" + L + "\r\n", 1.234},
      {balToledo2090N, Quadro2090N(' ', "002500", "000000"), 2.5},
      {balToledo9091_8530_8540, STXs + "AB 000042", 42},
      {balToledoBCS21, STXs + "S+0001.234" + CRs, 1.234},
  };
  std::string enviado;
  for (const auto& c : casos) {
    SCOPED_TRACE(InformacaoModelo(c.modelo).ModeloStr);
    Prepara(c.modelo);
    escala.Answer(kENQ, c.resposta);
    EXPECT_DOUBLE_EQ(bal->LePeso(2000), c.peso);
    enviado += kENQ;
    EXPECT_EQ(escala.Received(), enviado);  // one ENQ, nothing else
    const auto linhas = LogDaLeitura();
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[0], " - hh:nn:ss:zzz TX -> [ENQ]");
    EXPECT_EQ(linhas[1], " - hh:nn:ss:zzz RX <- " + test::NoLog(c.resposta));
    EXPECT_EQ(linhas[2].rfind("              UltimoPesoLido: " + FormataReal(c.peso, ',') + " - Resposta: ", 0), 0u)
        << linhas[2];
  }
}

TEST_F(ToledoFamiliaNoPty, Toledo2090NaoLimpaAEntrada) {
  Prepara(balToledo2090);
  bal->Ativar();
  // The first line arrives before the request and stays: the answer completes it.
  escala.Send("P\r\n");
  ASSERT_TRUE(WaitUntil([&] { return bal->Device().BytesParaLer() >= 3; }));
  const std::string L = Linha2090('x', "0001234");
  escala.Answer(kENQ, L + "\r\n");
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 1.234);
  EXPECT_EQ(bal->UltimaResposta(), "P\r\n" + L + "\r\n");
  EXPECT_EQ(escala.Received(), kENQ);
}

TEST_F(ToledoFamiliaNoPty, Toledo2090NResumoMostraOQuadro) {
  Prepara(balToledo2090N);
  const std::string quadro = Quadro2090N(' ', "001234", "000000");
  escala.Answer(kENQ, "zz" + quadro + "\r\n");
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 1.234);
  const auto linhas = LogDaLeitura();
  ASSERT_EQ(linhas.size(), 3u);
  // The bytes before the STX are no part of the frame, and the line end after it is left for
  // the next read.
  EXPECT_EQ(linhas[1], " - hh:nn:ss:zzz RX <- " + test::NoLog(quadro));
  EXPECT_EQ(linhas[2], "              UltimoPesoLido: 1,234 - Resposta: " + test::NoLog(quadro.substr(0, quadro.size() - 1)));
}

std::string LeituraContinua(const std::string& peso) { return "P`" + CompletaEsquerda(peso, 6, ' '); }

TEST_F(ToledoFamiliaNoPty, CincoLeiturasAsTresUltimasDecidem) {
  const struct {
    std::vector<std::string> leituras;
    double peso;
  } casos[] = {
      {{LeituraContinua("1.0"), LeituraContinua("2.0"), LeituraContinua("3.0"), LeituraContinua("3.0"),
        LeituraContinua("3.0")},
       3.0},
      {{LeituraContinua("3.0"), LeituraContinua("3.0"), LeituraContinua("3.0"), LeituraContinua("3.0"),
        LeituraContinua("2.9")},
       kPesoInstavel},
      {{LeituraContinua("3.0"), LeituraContinua("3.0"), LeituraContinua("2.9"), LeituraContinua("3.0"),
        LeituraContinua("3.0")},
       kPesoInstavel},
      {{"sem", "marca", "em", "nenhuma", "linha"}, 0},
      {{"", "", LeituraContinua("0.5"), LeituraContinua("0,5"), LeituraContinua("00.500")}, 0.5},
  };
  for (TDEDeBALModelo modelo : {balToledo2180, balToledoTi420}) {
    for (const auto& c : casos) {
      SCOPED_TRACE(testing::Message() << InformacaoModelo(modelo).ModeloStr << " " << c.leituras[4]);
      Prepara(modelo);
      std::string linhas;
      for (const auto& l : c.leituras) linhas += l + CRs;
      escala.Answer(kENQ, linhas);
      EXPECT_DOUBLE_EQ(bal->LePeso(2000), c.peso);
      EXPECT_EQ(bal->UltimaResposta(), c.leituras[4]);

      std::vector<std::string> esperadas = {" - hh:nn:ss:zzz TX -> [ENQ]"};
      for (const auto& l : c.leituras) esperadas.push_back(" - hh:nn:ss:zzz RX <- " + l);
      esperadas.push_back("              UltimoPesoLido: " + FormataReal(c.peso, ',') + " - Resposta: " + c.leituras[4]);
      EXPECT_EQ(LogDaLeitura(), esperadas);
    }
  }
}

TEST_F(ToledoFamiliaNoPty, SilencioNoMeioDasLeiturasEErro) {
  Prepara(balToledo2180);
  escala.Answer(kENQ, LeituraContinua("1.0") + CRs + LeituraContinua("2.0") + CRs + LeituraContinua("3.0"));
  EXPECT_DOUBLE_EQ(bal->LePeso(300), kPesoErroLeitura);
  EXPECT_EQ(bal->UltimaResposta(), LeituraContinua("2.0"));  // the third never ended
  const std::vector<std::string> esperadas = {
      " - hh:nn:ss:zzz TX -> [ENQ]",
      " - hh:nn:ss:zzz RX <- " + LeituraContinua("1.0"),
      " - hh:nn:ss:zzz RX <- " + LeituraContinua("2.0"),
      "              UltimoPesoLido: -9 - Resposta: " + LeituraContinua("2.0"),
  };
  EXPECT_EQ(LogDaLeitura(), esperadas);
}

TEST_F(ToledoFamiliaNoPty, BalancaQueTransmiteSemParar) {
  Prepara(balToledoTi420);
  bal->Ativar();
  escala.SendEvery(LeituraContinua("1,750") + CRs, 15);
  ASSERT_TRUE(WaitUntil([&] { return escala.FramesSent() >= 3; }));
  // The clearing may cut a reading in two; the first two do not decide.
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 1.75);
  EXPECT_EQ(bal->UltimaResposta(), LeituraContinua("1,750"));
  escala.StopSending();
}

// ---- Answers that are not frames -------------------------------------------------------------

std::vector<std::string> RespostasQuebradas() {
  const std::vector<std::string> quadros = {
      "P\r\n" + Linha2090('r', "0001234", 17) + "\r\n",
      "zz" + Quadro2090N('y', "001234", "00,100") + "\r\n",
      LeituraContinua("1.234"),
      STXs + "AB 001234" + ETXs,
      STXs + "S+0001.234" + CRs + STXs + "d-",
      std::string("\0\x02\0\x03\0\r\n`", 8),
  };
  std::vector<std::string> r;
  for (const auto& q : quadros)  // every piece of every frame
    for (size_t i = 0; i <= q.size(); ++i)
      for (size_t j = i; j <= q.size(); ++j) r.push_back(q.substr(i, j - i));
  std::mt19937 gerador(20240612);
  static const char kLetras[] = "\x02\x03\r\n\x00 +-,.`0123456789xXrRsSyYdDIN\xff";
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
  return r;
}

TEST(RespostasQuebradasToledoFamilia, SempreUmNumeroFinito) {
  BalancaDeTeste bal;
  std::vector<std::unique_ptr<TDEDeBALClass>> drivers;
  drivers.push_back(std::make_unique<TDEDeBALToledo2090>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALToledo2090N>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALToledo2180>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALToledo9091_8530_8540>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALToledoBCS21>(*bal));
  for (const auto& r : RespostasQuebradas()) {
    for (auto& d : drivers) {
      const double peso = d->InterpretarRepostaPeso(r);
      ASSERT_TRUE(std::isfinite(peso)) << d->ModeloStr() << " [" << testing::PrintToString(r) << "]";
    }
    // The frame the 2090N keeps is a piece of the answer.
    ASSERT_NE(r.find(drivers[1]->UltimaResposta()), std::string::npos) << testing::PrintToString(r);
  }
}

}  // namespace
}  // namespace balvira
