// Siciliano, LucasTec, Weigh TRU-Test and Marte: their answer formats, and on a pty the
// exchanges of their own (two commands per request, four lines per read, what is waiting,
// lines the scale sends by itself, silence).
#include "scale/DEDeBALOwnCycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "balanca_teste.h"
#include "io/blockserial.h"
#include "io/serial_errors.h"
#include "support/pty_scale.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/text.h"
#include "util/weight.h"

namespace balvira {
namespace {

using test::BalancaDeTeste;
using test::kENQ;
using test::PtyScale;
using enum TDEDeBALModelo;

// One-byte strings of the control characters, so frames can be built by concatenation.
const std::string STXs(1, STX), ETXs(1, ETX), CRs(1, CR);

// STX, three bytes, the sign at 5, six of weight, three bytes, ETX at 15.
std::string QuadroIP09(char sinal, const std::string& peso) { return STXs + "abc" + sinal + peso + "xyz" + ETXs; }
// STX, two bytes, the sign at 4, gross at 5..10, five bytes, tare at 16..21, ETX.
std::string QuadroIP10(char sinal, const std::string& bruto, const std::string& tara) {
  // The STX, 2 bytes, the sign, 6 bytes of gross, 5 bytes, 6 bytes of tare and the ETX make a
  // 22-byte frame, with byte positions counted from 1 at the STX.
  return STXs + "ab" + sinal + bruto + "ttttt" + tara + ETXs;
}

// One LucasTec line (without its CR): net, tare and gross, each with its unit and letter.
std::string LinhaLucasTec(const std::string& liquido, const std::string& tara, const std::string& bruto) {
  // The markers L, T and B each follow their value's unit, and the cases below show that the blank
  // after the gross's B is required.
  return "L: " + liquido + " kg L T: " + tara + " kg T B: " + bruto + " kg B ";
}

// Driver log lines as the hook receives them, times written as their pattern.
class LogDoDriver {
 public:
  void Liga(TDEDeBAL& bal) {
    bal.SetOnGravarLog([this](const std::string& l, bool&) { linhas.push_back(test::SemHoras(l)); });
  }
  // The lines after the activation banner.
  std::vector<std::string> SemBanner() const {
    std::vector<std::string> r;
    for (const auto& l : linhas)
      if (l.find("ATIVAR - ") == std::string::npos) r.push_back(l);
    return r;
  }
  std::vector<std::string> linhas;
};

// Each test starts and ends with ',' as the process decimal separator, so a test that switches to
// '.' leaves no trace on the next.
class SeparadorVirgula : public testing::Test {
 protected:
  void SetUp() override { DefineSeparadorDecimal(','); }
  void TearDown() override { DefineSeparadorDecimal(','); }
};

// ---- Siciliano ---------------------------------------------------------------------------

TEST_F(SeparadorVirgula, SicilianoReconheceOFormatoEInterpreta) {
  struct Caso {
    std::string resposta;
    double peso;
    const char* protocolo;
  };
  // IP09 frames give the six bytes after the sign as a number, with point or comma, while all-I
  // and all-S map to the unstable and overload codes and a '-' sign to the negative code. IP10
  // frames give gross minus tare, e.g. 001500 - 000500 = 1000, and a tare above the gross or a '-'
  // sign gives the negative code.
  const Caso casos[] = {
      {"", 0, "Protocolo IP10"},
      {QuadroIP09('-', "001234"), kPesoNegativo, "Protocolo IP09"},
      {QuadroIP09('+', "01.234"), 1.234, "Protocolo IP09"},
      {QuadroIP09(' ', "01,234"), 1.234, "Protocolo IP09"},
      {QuadroIP09(' ', "001234"), 1234, "Protocolo IP09"},  // no point: read as it stands
      {QuadroIP09(' ', "IIIIII"), kPesoInstavel, "Protocolo IP09"},
      {QuadroIP09(' ', "SSSSSS"), kPesoSobrecarga, "Protocolo IP09"},
      {QuadroIP09(' ', "XXXXXX"), 0, "Protocolo IP09"},
      {"lixo" + QuadroIP09(' ', "02.500") + "resto", 2.5, "Protocolo IP09"},  // by the STX-ETX distance
      {"1234+01.500xx", 1.5, "Protocolo IP09"},  // 13 bytes, neither STX nor ETX: also that distance
      {QuadroIP10(' ', "001500", "000500"), 1000, "Protocolo IP10"},
      {QuadroIP10(' ', "000500", "001500"), kPesoNegativo, "Protocolo IP10"},
      {QuadroIP10(' ', "000500", "000500"), 0, "Protocolo IP10"},  // gross equal to tare: net 0
      {QuadroIP10(' ', "000000", "000000"), 0, "Protocolo IP10"},
      {QuadroIP10('-', "001500", "000500"), kPesoNegativo, "Protocolo IP10"},
      {QuadroIP10(' ', "001500", "000000"), 1500, "Protocolo IP10"},
      {"lixo" + QuadroIP10(' ', "000003", "000001") + "resto", 2, "Protocolo IP10"},
      {QuadroIP10(' ', "001500", "000500").substr(0, 21) + "9", 1000, "Protocolo IP10"},  // no ETX: to the end
      {STXs, 0, "Protocolo IP10"},  // a frame of one byte: empty field
      {ETXs, 0, "Protocolo IP10"},
  };
  BalancaDeTeste bal;
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.resposta));
    // Built inside the loop so that each case starts with the protocol not yet defined, even for
    // answers that parse to 0.
    TDEDeBALSiciliano siciliano(*bal);
    EXPECT_EQ(siciliano.Protocolo(), "Não Definido");
    EXPECT_DOUBLE_EQ(siciliano.InterpretarRepostaPeso(c.resposta), c.peso);
    EXPECT_EQ(siciliano.Protocolo(), c.protocolo);
  }
}

TEST_F(SeparadorVirgula, SicilianoIP10SoAceitaNumerosComOSeparadorDoProcesso) {
  BalancaDeTeste bal;
  TDEDeBALSiciliano siciliano(*bal);
  // Both frames give 1 (1,500 - 0,500 or 1.500 - 0.500), but only when their mark matches the
  // process separator.
  const std::string comVirgula = QuadroIP10(' ', "01,500", "00,500");
  const std::string comPonto = QuadroIP10(' ', "01.500", "00.500");
  EXPECT_DOUBLE_EQ(siciliano.InterpretarRepostaPeso(comVirgula), 1);
  // IP10 converts its fields with the process separator only, so the point frame throws while ','
  // is set, and after switching to '.' the roles swap.
  EXPECT_THROW(siciliano.InterpretarRepostaPeso(comPonto), EConvertError);
  DefineSeparadorDecimal('.');
  EXPECT_DOUBLE_EQ(siciliano.InterpretarRepostaPeso(comPonto), 1);
  EXPECT_THROW(siciliano.InterpretarRepostaPeso(comVirgula), EConvertError);
  // Letters in the gross, a two-byte tare, a frame too short for a tare and a bare STX ETX all
  // throw, and the protocol is already set to IP10 when they do.
  for (const std::string& ruim : {QuadroIP10(' ', "abcdef", "000500"), QuadroIP10(' ', "001500", "II"),
                                  STXs + "ab 001500" + ETXs,  // no tare at all
                                  STXs + ETXs}) {             // two bytes: no gross
    SCOPED_TRACE(testing::PrintToString(ruim));
    EXPECT_THROW(siciliano.InterpretarRepostaPeso(ruim), EConvertError);
    EXPECT_EQ(siciliano.Protocolo(), "Protocolo IP10");
  }
}

TEST_F(SeparadorVirgula, SicilianoNoPtyComProtocoloNoResumo) {
  PtyScale escala;
  // The first ENQ gets an IP09 frame and the second an IP10 frame whose gross holds letters.
  escala.AnswerInTurn(kENQ, {QuadroIP09(' ', "01.250"), QuadroIP10(' ', "0015xx", "000500")});
  BalancaDeTeste bal;
  bal.Prepara(balSiciliano, escala.Port());
  LogDoDriver log;
  log.Liga(*bal);
  std::vector<std::pair<double, ByteString>> eventos;
  bal->SetOnLePeso([&](double peso, const ByteString& resposta) { eventos.emplace_back(peso, resposta); });

  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 1.25);
  // The IP10 conversion error does not leave LePeso: the read turns it into the read-error code,
  // which the summary prints as -9.
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), kPesoErroLeitura);  // a gross that is not a number

  EXPECT_EQ(escala.Received(), kENQ + kENQ);
  const std::string ip10 = QuadroIP10(' ', "0015xx", "000500");
  // Each read logs the request, the raw frame and a summary joined by ' - ' that names the
  // protocol of that frame.
  EXPECT_EQ(log.SemBanner(), (std::vector<std::string>{
                                 " - hh:nn:ss:zzz TX -> [ENQ]",
                                 " - hh:nn:ss:zzz RX <- " + test::NoLog(QuadroIP09(' ', "01.250")),
                                 "              UltimoPesoLido: 1,25 - Resposta: " + test::NoLog(QuadroIP09(' ', "01.250")) +
                                     " - Protocolo: Protocolo IP09",
                                 " - hh:nn:ss:zzz TX -> [ENQ]",
                                 " - hh:nn:ss:zzz RX <- " + test::NoLog(ip10),
                                 "              UltimoPesoLido: -9 - Resposta: " + test::NoLog(ip10) + " - Protocolo: Protocolo IP10",
                             }));
  ASSERT_EQ(eventos.size(), 2u);
  // The read hook gets the error code together with the raw frame, not an error message.
  EXPECT_EQ(eventos[1], std::make_pair(kPesoErroLeitura, ip10));
}

// With a silent scale there is nothing to parse, so the summary has an empty answer and the
// protocol is still not defined.
TEST(LeituraSiciliano, ProtocoloNaoDefinidoNoCodigoDoSistema) {
  PtyScale escala;  // silent
  BalancaDeTeste bal;
  bal.Prepara(balSiciliano, escala.Port());
  std::string resumo;
  bal->SetOnGravarLog([&](const std::string& l, bool&) { resumo = l; });
  EXPECT_DOUBLE_EQ(bal->LePeso(300), kPesoErroLeitura);
  EXPECT_EQ(resumo, "              UltimoPesoLido: -9 - Resposta:  - Protocolo: N\xE3o Definido");
}

// ---- LucasTec ----------------------------------------------------------------------------

TEST_F(SeparadorVirgula, LucasTecLinhaComLiquidoTaraEBruto) {
  struct Caso {
    std::string linha;
    double peso;
  };
  // The net is taken when it is not zero, otherwise the gross, or the negative code when the tare
  // exceeds the gross. Numbers without a point count as grams, so 1234 reads 1.234.
  const Caso casos[] = {
      {LinhaLucasTec("1.234", "0.000", "1.234"), 1.234},
      {LinhaLucasTec("1,234", "0,000", "1,234"), 1.234},
      {STXs + LinhaLucasTec("1.234", "0.000", "1.234"), 1.234},
      {"lixo" + STXs + LinhaLucasTec("0.750", "0.250", "1.000"), 0.75},
      {LinhaLucasTec("1234", "0", "1234"), 1.234},  // no point: grams
      {LinhaLucasTec("0.000", "0.000", "1.500"), 1.5},  // no net: the gross
      {LinhaLucasTec("0.000", "2.000", "1.000"), kPesoNegativo},  // tare above gross
      {LinhaLucasTec("abc", "0.000", "2.500"), 2.5},  // a word that is no number counts 0
      {"L: 1.234 KG L T: 0.000 Kg t B: 1.234 kg B ", 1.234},  // net and tare markers in any case
      {"1.234 kg L T: 0.000 kg T B: 1.234 kg B ", 1.234},  // no blank before the net: 0, the gross
      {"L: 1.234 kg L T: 0.000 kg T B: 1.234 kg B", 0},  // no blank after the B
      {"L: 1.234 kg L T: 0.000 kg T B: 1.234 kg b ", 0},  // the gross marker's case matters
      {"kg B ", 0},
      {"", 0},
      {"I", 0},
      {STXs, 0},
  };
  BalancaDeTeste bal;
  TDEDeBALLucasTec lucas(*bal);
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.linha));
    EXPECT_DOUBLE_EQ(lucas.InterpretarRepostaPeso(c.linha), c.peso);
  }
}

// Prepares a LucasTec component on a pty with the comma separator, and collects its log lines and
// read events for every test below.
class LucasTecNoPty : public SeparadorVirgula {
 protected:
  void SetUp() override {
    SeparadorVirgula::SetUp();
    bal.Prepara(balLucasTec, escala.Port());
    log.Liga(*bal);
    bal->SetOnLePeso([this](double peso, const ByteString& resposta) { eventos.emplace_back(peso, resposta); });
  }
  static std::string Linhas(const std::vector<std::string>& brutos) {
    std::string r;
    // Net and tare are 0.000 in each line, so the gross alone decides the weight, and each line
    // ends with CR.
    for (const auto& b : brutos) r += LinhaLucasTec("0.000", "0.000", b) + CRs;
    return r;
  }
  bool EsperaBytes(int32_t n) {
    // Waits until the component's port has at least n bytes buffered, so a timer tick has data to
    // read.
    return test::WaitUntil([&] { return bal->Device().BytesParaLer() >= n; });
  }

  PtyScale escala;
  BalancaDeTeste bal;
  LogDoDriver log;
  std::vector<std::pair<double, ByteString>> eventos;
};

TEST_F(LucasTecNoPty, QuatroLinhasAsTresUltimasDecidem) {
  struct Caso {
    std::vector<std::string> brutos;
    double peso;
  };
  // One ENQ is answered with four lines: the first is ignored and the last three must give the
  // same weight, or the read is unstable. For example, {5.0, 1.0, 1.000, 1} is unstable because 1
  // without a point is 0.001, while 1,0 under the comma separator equals 1.0 and 1.000.
  const Caso casos[] = {
      {{"1.0", "2.0", "2.0", "2.0"}, 2.0},
      {{"2.0", "2.0", "2.0", "2.1"}, kPesoInstavel},
      {{"2.0", "2.1", "2.0", "2.0"}, kPesoInstavel},
      {{"5.0", "1.0", "1.000", "1"}, kPesoInstavel},  // "1" is a gram
      {{"5.0", "1.0", "1.000", "1,0"}, 1.0},
  };
  std::string pedidos;
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.brutos));
    // Answer sets the scale's reply to the next ENQ, and the log is cleared so each case checks
    // only its own lines.
    escala.Answer(kENQ, Linhas(c.brutos));
    log.linhas.clear();
    EXPECT_DOUBLE_EQ(bal->LePeso(2000), c.peso);
    pedidos += kENQ;
    EXPECT_EQ(escala.Received(), pedidos);
    const std::string ultima = LinhaLucasTec("0.000", "0.000", c.brutos.back());
    std::vector<std::string> esperadas{" - hh:nn:ss:zzz TX -> [ENQ]"};
    for (const auto& b : c.brutos)
      esperadas.push_back(" - hh:nn:ss:zzz RX <- " + test::NoLog(LinhaLucasTec("0.000", "0.000", b)));
    // The LucasTec summary joins the weight and the answer with ' , ' and shows the last line
    // without its CR.
    esperadas.push_back("              UltimoPesoLido: " + FormataReal(c.peso, ',') + " , Resposta: " + test::NoLog(ultima));
    EXPECT_EQ(log.SemBanner(), esperadas);
    EXPECT_EQ(eventos.back(), std::make_pair(c.peso, ultima));
  }
}

TEST_F(LucasTecNoPty, SilencioNoMeioDaLeituraDaErroComAMensagem) {
  // Only two of the four lines ever arrive, so the read times out partway through.
  escala.Answer(kENQ, Linhas({"1.0", "1.0"}));
  EXPECT_DOUBLE_EQ(bal->LePeso(300), kPesoErroLeitura);
  ASSERT_EQ(eventos.size(), 1u);
  const std::string mensagem = eventos[0].second;
  // The event's answer is the communication error's text instead of a scale line, and the summary
  // repeats it.
  EXPECT_EQ(mensagem.rfind("Communication error 9997", 0), 0u) << mensagem;
  const auto linhas = log.SemBanner();
  ASSERT_EQ(linhas.size(), 4u);  // request, two lines, summary
  EXPECT_EQ(linhas[3], "              UltimoPesoLido: -9 , Resposta: " + mensagem);
}

TEST_F(LucasTecNoPty, MonitoracaoLeAsLinhasQueABalancaMandaSozinha) {
  bal->SetMonitorarBalanca(true);
  bal->Ativar();
  // The read starts within a line: its tail comes first and does not count.
  escala.Send("T: 9.000 kg T B: 9.999 kg B \r" + Linhas({"3.5", "3.5", "3.5"}));
  ASSERT_TRUE(EsperaBytes(10));
  // One manual timer tick must produce exactly one event, with no request sent.
  ASSERT_TRUE(bal.Timer().Fire());
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_DOUBLE_EQ(eventos[0].first, 3.5);

  // A steady stream: every tick takes four lines, never asks.
  escala.SendEvery(Linhas({"4.25"}), 20);
  ASSERT_TRUE(EsperaBytes(10));
  ASSERT_TRUE(bal.Timer().Fire());
  ASSERT_EQ(eventos.size(), 2u);
  EXPECT_DOUBLE_EQ(eventos[1].first, 4.25);
  EXPECT_EQ(eventos[1].second, LinhaLucasTec("0.000", "0.000", "4.25"));
  escala.StopSending();
  EXPECT_EQ(escala.Received(), "");
  // The timer stays enabled after the ticks, so monitoring goes on.
  EXPECT_TRUE(bal.Timer().Enabled());
}

// ---- Weigh TRU-Test ----------------------------------------------------------------------

TEST(InterpretacaoWeighTRUTest, PontoOuVirgulaSemMexerNoSeparadorDoProcesso) {
  struct Caso {
    std::string resposta;
    double peso;
  };
  // Point and comma are both read as the decimal mark whatever the process separator is. Blanks
  // and leading zeros are allowed, while two points, letters or brackets give 0.
  const Caso casos[] = {
      {"12.5", 12.5},  {"12,5", 12.5}, {" 12.5 ", 12.5}, {"0012.500", 12.5}, {"7", 7},
      {"", 0},         {"U", 0},       {"abc", 0},       {"12.5.1", 0},      {"[12.5]", 0},  // brackets go before
  };
  BalancaDeTeste bal;
  TDEDeBALWeighTRUTest tru(*bal);
  for (char separador : {'.', ','}) {
    DefineSeparadorDecimal(separador);
    for (const auto& c : casos) {
      SCOPED_TRACE(testing::Message() << "separador " << separador << " [" << c.resposta << "]");
      EXPECT_DOUBLE_EQ(tru.InterpretarRepostaPeso(c.resposta), c.peso);
      // The parse must leave the process separator as it found it.
      EXPECT_EQ(SeparadorDecimal(), separador);
    }
  }
  DefineSeparadorDecimal(',');
}

class WeighTRUTestNoPty : public testing::Test {
 protected:
  void SetUp() override {
    DefineSeparadorDecimal('.');  // as on a system whose regional point is "."
    bal.Prepara(balWeighTRUTest, escala.Port());
    log.Liga(*bal);
  }
  void TearDown() override { DefineSeparadorDecimal(','); }
  // The driver object behind the component, used below to call LeSerial and read its last values
  // directly.
  TDEDeBALClass& Driver() { return bal->BAL(); }

  PtyScale escala;
  BalancaDeTeste bal;
  LogDoDriver log;
};

TEST_F(WeighTRUTestNoPty, PedidoRWEPesoEntreColchetes) {
  // The scale answers each {RW} with the weight in brackets: the read strips them before parsing,
  // while UltimaResposta keeps them.
  escala.Answer("{RW}", "[12.5]");
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 12.5);
  EXPECT_EQ(escala.Received(), "{RW}");
  EXPECT_EQ(bal->UltimaResposta(), "[12.5]");
  // No request line and, without an error, no summary.
  EXPECT_EQ(log.SemBanner(), std::vector<std::string>{" - hh:nn:ss:zzz RX <- [12.5]"});
  EXPECT_EQ(SeparadorDecimal(), '.');
}

TEST_F(WeighTRUTestNoPty, InstavelPedeDeNovo) {
  // U alone and [U13.0] count as unstable and are asked again, and the third answer uses a comma
  // even though the process separator is '.'.
  escala.AnswerInTurn("{RW}", {"U", "[U13.0]", "[13,0]"});
  EXPECT_DOUBLE_EQ(bal->LePeso(5000), 13);
  EXPECT_EQ(escala.Received(), "{RW}{RW}{RW}");
}

TEST_F(WeighTRUTestNoPty, LeTudoQueEstaEsperando) {
  // One bracket, 294 zeros, the four bytes of 12.5 and one bracket make exactly 300 bytes.
  const std::string longa = "[" + std::string(294, '0') + "12.5]";
  ASSERT_EQ(longa.size(), 300u);
  test::PastaTemporaria pasta;
  bal->Device().SetArqLOG(pasta.Arquivo("device.log"));
  bal->Ativar();
  escala.Send(longa);
  ASSERT_TRUE(test::WaitUntil([&] { return bal->Device().BytesParaLer() >= 300; }));
  // The read takes all 300 waiting bytes at once, so the buffer ends empty, and the leading zeros
  // still parse to 12.5.
  Driver().LeSerial(5000);
  EXPECT_EQ(Driver().UltimaResposta(), longa);
  EXPECT_DOUBLE_EQ(Driver().UltimoPesoLido(), 12.5);
  EXPECT_EQ(bal->Device().BytesParaLer(), 0);
  // 200 ms whatever the time-out asked, for the whole count.
  EXPECT_TRUE(test::ContemEmOrdem(test::LinhasSemCarimbo(pasta.Arquivo("device.log")), {"LeString(200, 300, )"}));
}

TEST_F(WeighTRUTestNoPty, SilencioEColchetesVaziosDaoErroDeLeitura) {
  bal->Ativar();
  // 200 ms of silence gives the read-error code and one summary line with an empty answer.
  Driver().LeSerial(5000);  // nothing arrives within 200 ms
  EXPECT_DOUBLE_EQ(Driver().UltimoPesoLido(), kPesoErroLeitura);
  EXPECT_EQ(log.SemBanner(), std::vector<std::string>{"              UltimoPesoLido: 0 , Resposta: "});

  log.linhas.clear();
  // Empty brackets are also a read error, but after them only the RX line is logged.
  escala.Send("[]");
  ASSERT_TRUE(test::WaitUntil([&] { return bal->Device().BytesParaLer() >= 2; }));
  Driver().LeSerial(5000);
  EXPECT_DOUBLE_EQ(Driver().UltimoPesoLido(), kPesoErroLeitura);
  EXPECT_EQ(log.linhas, std::vector<std::string>{" - hh:nn:ss:zzz RX <- []"});  // no summary
}

// ---- Marte -------------------------------------------------------------------------------

TEST(LeituraMarte, ENQEDepoisD05PesoPelasPosicoes) {
  DefineSeparadorDecimal(',');
  PtyScale escala;
  // STX, six weight bytes, ETX: with positions 2 and 6 set, the read gives 1.25 from 001250.
  const std::string resposta = STXs + "001250" + ETXs;
  escala.Answer("D05", resposta);
  BalancaDeTeste bal;
  bal.Prepara(balMarte, escala.Port());
  bal->SetPosIni(2);
  bal->SetPosFim(6);
  LogDoDriver log;
  log.Liga(*bal);

  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 1.25);
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 1.25);
  // Only ENQ is logged.
  const std::vector<std::string> umaLeitura{" - hh:nn:ss:zzz TX -> [ENQ]", " - hh:nn:ss:zzz RX <- " + test::NoLog(resposta),
                                            "              UltimoPesoLido: 1,25 - Resposta: " + test::NoLog(resposta)};
  std::vector<std::string> duas = umaLeitura;
  duas.insert(duas.end(), umaLeitura.begin(), umaLeitura.end());
  // Two reads log two identical groups: the TX of the ENQ, the RX of the frame, and a summary
  // joined by ' - '.
  EXPECT_EQ(log.SemBanner(), duas);
  // The serial purge between the two commands also empties the pty's queue towards this end,
  // which may drop the ENQ before the scale reads it; the order is checked on a hook port.
  EXPECT_EQ(ContaOcorrencias(escala.Received(), "D05"), 2);
}

TEST(LeituraMarte, CadaPedidoEnviaENQLimpaEEnviaD05) {
  DefineSeparadorDecimal(',');
  BalancaDeTeste bal;
  // No pty here: the device's send and read hooks stand for the scale.
  bal.Prepara(balMarte, "DLLMarte");
  bal->SetPosIni(2);
  bal->SetPosFim(6);
  std::vector<std::string> trilha;  // "TX <bytes>", and "leitura" for each run of reads
  bool respondeAgora = false;
  // The send hook records each command and arms the answer only for D05.
  bal->Device().SetHookEnviaString([&](const ByteString& bytes) {
    trilha.push_back("TX " + bytes);
    respondeAgora = bytes == "D05";
  });
  // Each run of reads is recorded once, and only the read after D05 gets the frame, so the purge
  // reads before ENQ and D05 come back empty.
  bal->Device().SetHookLeString([&](int32_t, int32_t, ByteString& retorno) {
    if (trilha.empty() || trilha.back() != "leitura") trilha.push_back("leitura");
    if (respondeAgora) retorno = STXs + "002500" + ETXs;
    respondeAgora = false;
  });
  // With positions 2 and 6, 002500 reads 2.5.
  EXPECT_DOUBLE_EQ(bal->LePeso(1000), 2.5);
  // Emptying the input (reads until nothing comes) before each command, the answer after.
  EXPECT_EQ(trilha, (std::vector<std::string>{"leitura", "TX " + kENQ, "leitura", "TX D05", "leitura"}));
}

// ---- All four ----------------------------------------------------------------------------

TEST(DriversDeCicloProprio, CriadosPeloComponente) {
  // SetModelo replaces the driver with each model's subclass, checked by dynamic_cast.
  BalancaDeTeste bal;
  bal->SetModelo(balSiciliano);
  EXPECT_NE(dynamic_cast<TDEDeBALSiciliano*>(&bal->BAL()), nullptr);
  bal->SetModelo(balLucasTec);
  EXPECT_NE(dynamic_cast<TDEDeBALLucasTec*>(&bal->BAL()), nullptr);
  bal->SetModelo(balWeighTRUTest);
  EXPECT_NE(dynamic_cast<TDEDeBALWeighTRUTest*>(&bal->BAL()), nullptr);
  bal->SetModelo(balMarte);
  EXPECT_NE(dynamic_cast<TDEDeBALMarte*>(&bal->BAL()), nullptr);
  const std::pair<TDEDeBALModelo, std::string> modelos[] = {
      {balSiciliano, "Siciliano"}, {balLucasTec, "LucasTec"}, {balWeighTRUTest, "Weigh TRU-Test"}, {balMarte, "Marte"}};
  for (const auto& [modelo, nome] : modelos) {
    SCOPED_TRACE(nome);
    bal->SetModelo(modelo);
    EXPECT_EQ(bal->ModeloStr(), nome);
    try {
      // None of these models offers sending a price per kilo: each throws EDEDeException with a
      // message naming its ModeloStr.
      bal->EnviarPrecoKg(10000, 100);
      ADD_FAILURE() << "sem erro";
    } catch (const EDEDeException& e) {
      EXPECT_EQ(std::string(e.what()), "Modelo " + nome + " não possui essa funcionalidade");
    }
  }
}

// Cuts of every frame, NUL bytes, noise of the frames' own bytes, one long answer: every
// answer gives a finite value, or for Siciliano's IP10 the conversion error its read turns
// into -9.
TEST(DriversDeCicloProprio, RespostasQuebradas) {
  // The last frame is built with an explicit length because it begins with a NUL byte, where a
  // plain char pointer would end.
  const std::vector<std::string> quadros{
      QuadroIP09('-', "001234"),          QuadroIP10(' ', "001500", "000500"),
      LinhaLucasTec("1.0", "0.5", "1.5"), "[12.5]",
      std::string("\x00\x02\x00\x03\x00\r", 6),
  };
  std::vector<std::string> respostas;
  // Every substring q.substr(i, j - i) for 0 <= i <= j <= size is added, empty ones included, so
  // the 15-byte IP09 frame alone gives 16 * 17 / 2 = 136.
  for (const auto& q : quadros)
    for (size_t i = 0; i <= q.size(); ++i)
      for (size_t j = i; j <= q.size(); ++j) respostas.push_back(q.substr(i, j - i));
  // A fixed seed makes the random answers the same on every run.
  std::mt19937 gerador(20240611);
  static const char kLetras[] = "\x02\x03\r\n\x00 +-,.0123456789kgLTBIUNS[]\xff";
  // sizeof kLetras - 1 drops only the closing NUL, so the NUL inside the alphabet stays in.
  const std::string alfabeto(kLetras, sizeof kLetras - 1);
  std::uniform_int_distribution<size_t> tamanho(0, 60), letra(0, alfabeto.size() - 1);
  // 5000 random answers of 0 to 60 bytes, drawn from the frames' own bytes.
  for (int k = 0; k < 5000; ++k) {
    std::string s(tamanho(gerador), '\0');
    for (char& c : s) c = alfabeto[letra(gerador)];
    respostas.push_back(std::move(s));
  }
  std::string longa(64 * 1024, '\0');
  for (char& c : longa) c = alfabeto[letra(gerador)];
  respostas.push_back(longa);

  BalancaDeTeste bal;
  TDEDeBALSiciliano siciliano(*bal);
  TDEDeBALLucasTec lucas(*bal);
  TDEDeBALWeighTRUTest tru(*bal);
  TDEDeBALMarte marte(*bal);
  // Marte parses with positions 2 and 6, as in the reads above.
  marte.SetPosIni(2);
  marte.SetPosFim(6);
  for (const auto& r : respostas) {
    for (TDEDeBALClass* driver : std::initializer_list<TDEDeBALClass*>{&siciliano, &lucas, &tru, &marte}) {
      try {
        ASSERT_TRUE(std::isfinite(driver->InterpretarRepostaPeso(r))) << driver->ModeloStr();
      } catch (const EConvertError&) {
        // Only Siciliano may throw, and only after classifying the answer as IP10, whose fields
        // are converted strictly.
        ASSERT_EQ(driver, &siciliano) << testing::PrintToString(r);
        ASSERT_EQ(siciliano.Protocolo(), "Protocolo IP10");
      }
    }
  }
}

}  // namespace
}  // namespace balvira
