// The text-line drivers: how each finds the weight in its line, the request each sends and
// its read cycle against a scale on a pty, and answers no driver may stumble over.
#include "scale/DEDeBALTextLine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "balanca_teste.h"
#include "support/pty_scale.h"
#include "util/decimal.h"
#include "util/weight.h"

namespace balvira {
namespace {

using test::BalancaDeTeste;
using test::kENQ;
using test::PtyScale;
using enum TDEDeBALModelo;

using test::CasoResposta;
using test::ConfereTabela;

TEST(DriversDeLinhaDeTexto, ClasseENomeDeCadaModelo) {
  BalancaDeTeste bal;
  struct Modelo {
    TDEDeBALModelo modelo;
    const char* nome;
    std::function<bool(TDEDeBALClass&)> daClasse;
  };
  auto eh = []<class T>(T*) { return [](TDEDeBALClass& d) { return dynamic_cast<T*>(&d) != nullptr; }; };
  const Modelo modelos[] = {
      {balUrano, "Urano", eh(static_cast<TDEDeBALUrano*>(nullptr))},
      {balUranoUDC, "UranoUDC", eh(static_cast<TDEDeBALUranoUDC*>(nullptr))},
      {balUranoPOP, "Urano", eh(static_cast<TDEDeBALUranoPOP*>(nullptr))},
      {balMagna, "Magna", eh(static_cast<TDEDeBALMagna*>(nullptr))},
      {balCapital, "Capital", eh(static_cast<TDEDeBALCapital*>(nullptr))},
      {balSaturno, "Saturno", eh(static_cast<TDEDeBALSaturno*>(nullptr))},
      {balWeightechWT1000, "Weightech WT1000", eh(static_cast<TDEDeBALWeightechWT1000*>(nullptr))},
      {balWeightechWT3000_ABS, "Weightech WT3000_ABS", eh(static_cast<TDEDeBALWeightechWT3000_ABS*>(nullptr))},
      {balWeightechWT27R_ETH, "WeightechWT27R_ETH", eh(static_cast<TDEDebalWeightechWT27R_ETH*>(nullptr))},
  };
  for (const auto& m : modelos) {
    SCOPED_TRACE(m.nome);
    bal->SetModelo(m.modelo);
    EXPECT_EQ(bal->ModeloStr(), m.nome);
    EXPECT_TRUE(m.daClasse(bal->BAL()));
  }
  bal->SetModelo(balUranoUDC);
  EXPECT_NE(dynamic_cast<TDEDeBALUrano*>(&bal->BAL()), nullptr);  // the Urano answer and loop
}

TEST(InterpretacaoUrano, PesoSinalEInstavel) {
  const std::vector<CasoResposta> casos = {
      {"PESO: 1,250kg", 1.25},
      {"PESO: 1.250kg", 1.25},
      {"PESO: 01250kg", 1.25},              // no decimal point: grams
      {"PESO:-01250kg", kPesoNegativo},     // "-" right after the colon
      {"A  PESO: 01250kg", kPesoInstavel},  // blank two bytes before "PESO"
      {"A  PESO:-XXXXXkg", kPesoInstavel},  // whatever follows
      {"AB PESO: 01250kg", 1.25},           // the byte two before is not blank
      {"PESON0 01250kg", 1.25},             // no colon: "N0" marks the field
      {"PESO: XXXXXkg", 0},
      {"PESO: NNNNNkg", kPesoNegativo},     // status letters in the field
      {"PESO: 1,250", 0},                   // no unit "g": no field
      {"PESO", 0},
      {"", 0},
      {"I", kPesoInstavel},                 // one byte is read as the field itself
      {"5", 0.005},
  };
  ConfereTabela(balUrano, casos);
  ConfereTabela(balUranoUDC, casos);
  ConfereTabela(balUrano, {{"PESO: 1,250kg", 1.25}, {"PESO: 1.250kg", 1.25}}, ".");
}

TEST(InterpretacaoUranoPOP, PesoLTaraEKg) {
  const std::vector<CasoResposta> casos = {
      {"PESO L: 1,250kg ", 1.25},
      {"xxPESO L: 01250kg   resto", 1.25},
      {"PESO L: IIIIIkg ", kPesoInstavel},
      {"TARA: 1,250kg", 0},     // a tare line has no weight
      {"LIQ  1,234kg", 1.23},   // six bytes from seven before "kg": the last digit is left out
      {"LIQ 01234 kg", 1.234},
      {"kg", 0},
      {"nada", 0},
      {"", 0},
  };
  ConfereTabela(balUranoPOP, casos);
}

TEST(InterpretacaoMagna, EntreOBrancoEKg) {
  const std::vector<CasoResposta> casos = {
      {"ID\tPESO 1,234kg\r", 1.234},
      {"ID\tPESO 1.234kg\r", 1.234},
      {"PESO 01234kg\r", 1.234},                // no TAB: from the first byte
      {"A\tB 1,2345678901kg\r", 0.001234},      // longer than 10: six bytes, divided by 1000
      {"X\t NNNNNkg\r", kPesoNegativo},
      {"X\t IIIIIkg\r", 0},                     // only "N" is known
      {"X\t 1,234kg", 0},                       // no CR: nothing
      {"\t\r", 0},
      {"", 0},
  };
  ConfereTabela(balMagna, casos);
  ConfereTabela(balMagna, {{"ID\tPESO 1,234kg\r", 1.234}, {"A\tB 1,2345678901kg\r", 0.001234}}, ".");
}

TEST(InterpretacaoCapital, DepoisDoUltimoE) {
  const std::vector<CasoResposta> casos = {
      {"PESO E 1,250X\r", 1.25},
      {"E1.2505\r", 1.25},                     // the byte before the CR is never weight
      {"E 1,250", 1.25},                       // no CR: to the end
      {"1,250X\r", 1.25},                      // no "E": from the start
      {"E 1,000X\rE 2,000X\r", 2},             // the last "E"
      {"EABC1\r", 0},
      {"E\r", 0},
      {"", 0},
  };
  ConfereTabela(balCapital, casos);
}

TEST(InterpretacaoSaturno, DigitosComBit7EMarcas) {
  const std::vector<CasoResposta> casos = {
      {"\xB0\xB1\xB2", 12},                    // digits with bit 7 set: 012
      {"\xB1,\xB2\xB5\xB0O", 1.25},
      {"  1,250OK\r\n", 1.25},                 // cut at the "O"
      {"1,250e", 1.25},                        // upper-cased, cut at the "E"
      {"1,25\r0O", 1.25},                      // line ends inside are removed
      {"1,2[CR][LF]50O", 1.25},
      {"123456789012", 123456789},             // no marker: nine bytes
      {"1.250O", 0},                           // "." is not the process's separator
      {"1,250kg", 0},                          // nine bytes "1,250KG" are no number
      {"IIIIII", kPesoInstavel},
      {"NNNN", kPesoNegativo},
      {"s123", kPesoSobrecarga},
      {"E123", 0},
      {"\r\n", 0},
      {"", 0},
  };
  ConfereTabela(balSaturno, casos);
  ConfereTabela(balSaturno, {{"1.250O", 1.25}, {"1,250O", 0}}, ".");
}

// A Weightech line: status byte, filler up to the weight, seven bytes of weight, filler.
std::string LinhaWeightech(char status, size_t antesDoPeso, const std::string& peso, size_t depois) {
  return status + std::string(antesDoPeso - 1, 'A') + peso + std::string(depois, 'k');
}

TEST(InterpretacaoWeightech, LinhaDeTamanhoFixoDepoisDoLF) {
  struct Modelo {
    TDEDeBALModelo modelo;
    size_t tamanho;
    size_t posPeso;
  };
  for (const Modelo m : {Modelo{balWeightechWT1000, 25, 19}, Modelo{balWeightechWT3000_ABS, 16, 8}}) {
    auto linha = [&](char status, const std::string& peso) {
      return LinhaWeightech(status, m.posPeso - 1, peso, m.tamanho - m.posPeso - 6);
    };
    ASSERT_EQ(linha('0', "001,250").size(), m.tamanho);
    const std::string boa = linha('0', "001,250");
    ConfereTabela(m.modelo, {
                               {"xx\n" + boa, 1.25},
                               {boa, 1.25},                          // no LF: the whole answer
                               {"\n" + boa + "\r\nmais", 1.25},      // L bytes after the LF
                               {"\n" + linha('1', "001,250"), kPesoInstavel},
                               {"\n" + linha('0', "  1.250"), 1.25},
                               {"\n" + linha('0', "0001250"), 1250},  // read as it stands
                               {"\n" + linha('0', "ABCDEFG"), 0},
                               {"\n" + boa.substr(1), 0},            // one byte short
                               {boa + "x", 0},
                               {"", 0},
                               {"\n", 0},
                           });
  }
}

// Status at 1, unit at 4 and 5, sign at 9, weight at 10 to 15.
std::string LinhaWT27R(char status, const std::string& unidade, char sinal, const std::string& peso) {
  return std::string(1, status) + "T," + unidade + ",N," + sinal + peso;
}

TEST(InterpretacaoWeightechWT27R, UnidadeSinalESobrecarga) {
  const std::vector<CasoResposta> casos = {
      {LinhaWT27R('S', "kg", '+', "001234"), 1234},
      {LinhaWT27R('S', "g ", '+', "001234"), 1.234},        // grams
      {LinhaWT27R('S', "KG", '+', "001234"), 1234},
      {LinhaWT27R('S', "kg", '+', "01,234"), 1.234},
      {LinhaWT27R('S', "g ", '+', "01,234"), 1.234},        // with the separator the unit is not looked at
      {LinhaWT27R('S', "g ", '+', "001.23"), 0.00123},      // "." is not the separator: grams
      {LinhaWT27R('I', "kg", '+', "001234"), kPesoInstavel},
      {LinhaWT27R('S', "kg", '-', "001234"), kPesoNegativo},
      {LinhaWT27R('S', "kg", '+', "999999"), kPesoSobrecarga},
      {LinhaWT27R('S', "kg", '+', "00A234"), 0},
      {"\x02" + LinhaWT27R('S', "kg", '+', "001234") + "\r\n", 1234},  // trimmed
      {"ST,kg,N,+0012", 0},                                 // field shorter than six
      {"ST-", kPesoNegativo},                               // short: the last character
      {"ST", 0},
      {" \r\n", 0},
      {"", 0},
  };
  ConfereTabela(balWeightechWT27R_ETH, casos);
}

// ---- On a pty -----------------------------------------------------------------------------

const std::string kEOT(1, '\x04');

struct Ciclo {
  TDEDeBALModelo modelo;
  std::string pedido;
  std::vector<std::string> respostas;  // one per request, the last repeating
  double peso;
  size_t pedidos;
};

TEST(LeituraDeLinhaDeTexto, PedidoECicloDeCadaModelo) {
  const std::string uranoInstavel = "A  PESO: 01250kg", uranoEstavel = "PESO: 01250kg";
  const std::string wtInstavel = "\n" + LinhaWeightech('1', 18, "001,250", 0);
  const std::string wtEstavel = "\n" + LinhaWeightech('0', 18, "001,250", 0);
  const std::string abs = "\n" + LinhaWeightech('0', 7, "002,500", 2);
  const Ciclo ciclos[] = {
      // The wait loop asks again while the weight is unstable.
      {balUrano, kENQ, {uranoInstavel, uranoInstavel, uranoEstavel}, 1.25, 3},
      {balUranoUDC, kEOT, {uranoInstavel, uranoInstavel, uranoEstavel}, 1.25, 3},
      {balWeightechWT1000, kENQ, {wtInstavel, wtEstavel}, 1.25, 2},
      {balWeightechWT3000_ABS, kENQ, {abs}, 2.5, 1},
      // One request and one read, unstable or not.
      {balUranoPOP, kENQ, {"A  PESO L: IIIIIkg ", "PESO L: 1,250kg "}, kPesoInstavel, 1},
      {balUranoPOP, kENQ, {"PESO L: 1,250kg "}, 1.25, 1},
      {balMagna, "P", {"ID\tPESO 1,234kg\r"}, 1.234, 1},
      {balCapital, kENQ, {"PESO E 1,250X\r"}, 1.25, 1},
      {balSaturno, kENQ, {"\xB1,\xB2\xB5\xB0O\r\n"}, 1.25, 1},
      {balWeightechWT27R_ETH, kENQ, {LinhaWT27R('I', "kg", '+', "001234"), LinhaWT27R('S', "kg", '+', "001234")},
       kPesoInstavel, 1},
  };
  DefineSeparadorDecimal(',');
  for (const auto& c : ciclos) {
    PtyScale escala;
    escala.AnswerInTurn(c.pedido, c.respostas);
    BalancaDeTeste bal;
    bal.Prepara(c.modelo, escala.Port());
    SCOPED_TRACE(bal->ModeloStr());
    std::vector<std::string> log;
    bal->SetOnGravarLog([&](const std::string& l, bool&) { log.push_back(test::SemHoras(l)); });
    std::vector<double> eventos;
    bal->SetOnLePeso([&](double peso, const ByteString&) { eventos.push_back(peso); });

    EXPECT_DOUBLE_EQ(bal->LePeso(5000), c.peso);

    std::string esperado;
    for (size_t i = 0; i < c.pedidos; ++i) esperado += c.pedido;
    EXPECT_EQ(escala.Received(), esperado);
    EXPECT_EQ(eventos, std::vector<double>{c.peso});
    EXPECT_TRUE(test::ContemEmOrdem(log, {" - hh:nn:ss:zzz TX -> " + c.pedido,
                                          " - hh:nn:ss:zzz RX <- " + c.respostas.front()}));
  }
}

TEST(LeituraDeLinhaDeTexto, UranoPOPEsperaSeiscentosMilissegundos) {
  PtyScale escala;
  escala.Answer(kENQ, "PESO L: 1,250kg ");
  BalancaDeTeste bal;
  bal.Prepara(balUranoPOP, escala.Port());
  bal->Ativar();
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 1.25);
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(600));
}

TEST(LeituraDeLinhaDeTexto, SemRespostaEErroDeLeitura) {
  for (TDEDeBALModelo modelo : {balMagna, balUranoPOP, balCapital}) {
    PtyScale escala;  // silent
    BalancaDeTeste bal;
    bal.Prepara(modelo, escala.Port());
    std::string resumo;
    bal->SetOnGravarLog([&](const std::string& l, bool&) { resumo = l; });
    EXPECT_DOUBLE_EQ(bal->LePeso(300), kPesoErroLeitura) << bal->ModeloStr();
    EXPECT_EQ(resumo, "              UltimoPesoLido: -9 - Resposta: ");
  }
}

TEST(LeituraDeLinhaDeTexto, LacoDeEsperaTerminaNoPrazo) {
  PtyScale escala;
  escala.Answer(kEOT, "A  PESO: 01250kg");  // never stable
  BalancaDeTeste bal;
  bal.Prepara(balUranoUDC, escala.Port());
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_DOUBLE_EQ(bal->LePeso(1000), kPesoInstavel);
  // The deadline is kept on a whole-millisecond tick: allow for its rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(995));
  const std::string recebido = escala.Received();
  EXPECT_GE(recebido.size(), 2u);
  EXPECT_EQ(recebido, std::string(recebido.size(), '\x04'));  // EOT in every pass, never ENQ
}

// ---- Broken answers ----------------------------------------------------------------------

std::vector<std::string> LinhasInteiras() {
  return {
      "A  PESO:-01250kg", "PESON0 01250kg", "xxPESO L: 01250kg  ", "TARA: 1,0kg", "LIQ  1,234kg",
      "ID\tPESO 1,2345678901kg\r", "PESO E 1,250X\r", "\xB1,\xB2\xB5\xB0O[CR]\r\n",
      "\n0" + std::string(17, 'A') + "001,250", "\n1AAAAAA002,500kk",
      LinhaWT27R('S', "g ", '-', "999999") + "\r\n",
  };
}

// Noise made of the markers the drivers search for.
std::vector<std::string> RuidoDeMarcas(size_t quantas, size_t maxPedacos) {
  static const std::vector<std::string> pedacos = {
      "PESO", "PESO L:", "TARA:", ":", "-", "N0", "g", "kg", "k", "\t", "\r", "\n", " ", "E", "O", "e",
      "0", "1", "9", ",", ".", "\xB5", std::string(1, '\0'), "[CR]", "[LF]", "I", "N", "S", "999999",
      "\x02", "\xff", "123456"};
  std::mt19937 gerador(1229);
  std::uniform_int_distribution<size_t> quantos(0, maxPedacos), qual(0, pedacos.size() - 1);
  std::vector<std::string> r;
  for (size_t k = 0; k < quantas; ++k) {
    std::string s;
    for (size_t n = quantos(gerador); n > 0; --n) s += pedacos[qual(gerador)];
    r.push_back(std::move(s));
  }
  return r;
}

TEST(RespostasQuebradasDeLinhaDeTexto, NenhumDriverTropeca) {
  std::vector<std::string> respostas = RuidoDeMarcas(20000, 24);
  for (const auto& l : LinhasInteiras())
    for (size_t i = 0; i <= l.size(); ++i)
      for (size_t j = i; j <= l.size(); ++j) respostas.push_back(l.substr(i, j - i));
  respostas.push_back(std::string(1, '\0'));
  respostas.push_back(std::string(64, '\0'));
  std::string grande;
  for (const auto& r : RuidoDeMarcas(4000, 24)) grande += r;
  grande.resize(64 * 1024, 'g');
  respostas.push_back(grande);
  respostas.push_back(std::string(64 * 1024, '\xB5'));

  BalancaDeTeste bal;
  std::vector<std::unique_ptr<TDEDeBALClass>> drivers;
  drivers.push_back(std::make_unique<TDEDeBALUrano>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALUranoPOP>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALMagna>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALCapital>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALSaturno>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALWeightechWT1000>(*bal));
  drivers.push_back(std::make_unique<TDEDeBALWeightechWT3000_ABS>(*bal));
  drivers.push_back(std::make_unique<TDEDebalWeightechWT27R_ETH>(*bal));
  for (char separador : {',', '.'}) {
    DefineSeparadorDecimal(separador);
    for (const auto& r : respostas)
      for (auto& d : drivers) {
        double peso = 0;
        ASSERT_NO_THROW(peso = d->InterpretarRepostaPeso(r)) << d->ModeloStr() << " [" << r << "]";
        ASSERT_TRUE(std::isfinite(peso)) << d->ModeloStr() << " [" << r << "]";
      }
  }
  DefineSeparadorDecimal(',');
}

}  // namespace
}  // namespace balvira
