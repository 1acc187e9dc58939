// The Toledo driver: its five answer formats, the divisor a status byte sets, the price frame
// and the scale's ACK or NAK on a pty, and a read through the component.
#include "scale/DEDeBALToledo.h"

#include <gtest/gtest.h>

#include <limits>

#include "balanca_teste.h"
#include "io/blockserial.h"
#include "io/serial_errors.h"
#include "support/pty_scale.h"
#include "util/decimal.h"
#include "util/weight.h"

namespace balvira {
namespace {

using test::BalancaDeTeste;
using test::kENQ;
using test::PtyScale;
using enum TDEDeBALModelo;

const std::string STXs(1, STX), ETXs(1, ETX), CRs(1, CR);

// STX at P, one byte, six of weight, the status byte at P+8, filler, CR at P+21.
std::string QuadroA(const std::string& peso, char status) {
  return STXs + "a" + peso + status + std::string(12, '0') + CRs;
}
// STX at P, "02", three bytes, six of weight from P+6, filler, ETX at P+60.
std::string QuadroEth(const std::string& peso) { return STXs + "02xyz" + peso + std::string(48, '9') + ETXs; }
// STX at S, the status byte, two bytes, six of weight from S+4, filler, CR at S+16.
std::string QuadroP03(const std::string& peso, char status) { return STXs + status + "ab" + peso + "777777" + CRs; }

TEST(InterpretacaoToledo, CincoProtocolos) {
  struct Caso {
    std::string resposta;
    double peso;
    const char* protocolo;
    int32_t decimais;
  };
  const Caso casos[] = {
      {"", 0, "Não Definido", 1000},
      {STXs + "001234" + ETXs, 1.234, "Protocolo B", 1000},
      {STXs + "01,500" + ETXs, 1.5, "Protocolo B", 1000},
      {STXs + ETXs, 0, "Protocolo B", 1000},
      {"xx" + STXs + "999" + ETXs + STXs + "001234" + ETXs, 1.234, "Protocolo B", 1000},  // the last STX
      {STXs + " 1.234kg" + CRs, 1.234, "Protocolo C", 1000},
      {STXs + " 1.234KG" + CRs, 0, "Protocolo C", 1000},  // "KG" stays: not a number, "1" no letter
      {STXs + "lixo" + STXs + "2,5kg" + CRs, 2.5, "Protocolo C", 1000},
      {STXs + "1,5", 1.5, "Não Definido", 1000},  // C without a CR keeps the label
      {STXs + "IIIII" + ETXs, kPesoInstavel, "Protocolo B", 1000},
      {STXs + "NNNNN" + ETXs, kPesoNegativo, "Protocolo B", 1000},
      {STXs + "SSSSS" + ETXs, kPesoSobrecarga, "Protocolo B", 1000},
      {STXs + "+III,III" + ETXs, kPesoInstavel, "Protocolo B", 1000},
      {STXs + "-III,III" + ETXs, kPesoNegativo, "Protocolo B", 1000},
      {STXs + "+SSS,SSS" + ETXs, kPesoSobrecarga, "Protocolo B", 1000},
      {STXs + "-001.234" + ETXs, 1.234, "Protocolo B", 1000},  // signs are deleted
      {STXs + "+-" + ETXs, 0, "Protocolo B", 1000},
      {STXs + "CARGA" + ETXs, kPesoStatusC, "Protocolo B", 1000},
      {STXs + "ERRO" + ETXs, kPesoStatusE, "Protocolo B", 1000},
      {STXs + "XYZ" + ETXs, 0, "Protocolo B", 1000},
      {QuadroA("001234", '\x20'), 1.234, "Protocolo A", 1000},
      {QuadroA("001234", '\x28'), 12.34, "Protocolo A", 100},  // status bit 3
      {QuadroA("01,234", '\x28'), 1.234, "Protocolo A", 100},  // a point ignores the divisor
      // Garbage before the frame: the status byte is still the ninth of the whole answer.
      {"ZZZZZZZZ\x08" + QuadroA("001234", '\x20'), 12.34, "Protocolo A", 100},
      {QuadroEth("001234") + "zz", 1.234, "Protocolo Eth", 1000},
      {QuadroP03("001234", '\x20'), 1.234, "Protocolo P03", 1000},
      {QuadroP03("001234", '\x08'), 12.34, "Protocolo P03", 100},
      {"gg" + QuadroP03("001234", '\x08'), 12.34, "Protocolo P03", 100},  // from the first STX
      {"123456789012345", 567.89, "Protocolo P03", 1000},  // 15 bytes, no STX nor CR: P03 by length
  };
  for (char separador : {',', '.'}) {
    DefineSeparadorDecimal(separador);
    BalancaDeTeste bal;
    for (const auto& c : casos) {
      SCOPED_TRACE(testing::Message() << "separador " << separador << " [" << c.resposta << "]");
      TDEDeBALToledo toledo(*bal);
      EXPECT_DOUBLE_EQ(toledo.InterpretarRepostaPeso(c.resposta), c.peso);
      EXPECT_EQ(toledo.Protocolo(), c.protocolo);
      EXPECT_EQ(toledo.Decimais(), c.decimais);
    }
  }
  DefineSeparadorDecimal(',');
}

TEST(InterpretacaoToledo, EthGuardaSoOQuadro) {
  BalancaDeTeste bal;
  TDEDeBALToledo toledo(*bal);
  EXPECT_DOUBLE_EQ(toledo.InterpretarRepostaPeso("lixo" + QuadroEth("000500") + "resto"), 0.5);
  EXPECT_EQ(toledo.UltimaResposta(), QuadroEth("000500").substr(0, 60));
}

TEST(InterpretacaoToledo, CadaStatusDefineODivisor) {
  BalancaDeTeste bal;
  TDEDeBALToledo toledo(*bal);
  const std::string semStatus = STXs + "001234" + ETXs;
  EXPECT_DOUBLE_EQ(toledo.InterpretarRepostaPeso(QuadroA("001234", '\x08')), 12.34);
  EXPECT_DOUBLE_EQ(toledo.InterpretarRepostaPeso(semStatus), 12.34);  // kept
  EXPECT_DOUBLE_EQ(toledo.InterpretarRepostaPeso(QuadroP03("001234", '\x00')), 1.234);  // its own bit
  EXPECT_DOUBLE_EQ(toledo.InterpretarRepostaPeso(semStatus), 1.234);
  EXPECT_DOUBLE_EQ(toledo.InterpretarRepostaPeso(QuadroP03("001234", '\x08')), 12.34);
  EXPECT_DOUBLE_EQ(toledo.InterpretarRepostaPeso(""), 0);
  EXPECT_EQ(toledo.Decimais(), 100);  // an empty answer changes nothing
}

TEST(QuadroPrecoToledo, SeisDigitosDeCentesimos) {
  struct Caso {
    Currency valor;
    const char* digitos;
  };
  const Caso casos[] = {
      {123400, "001234"},   // 12,34
      {50000, "000500"},    // 5
      {0, "000000"},
      {99999900, "999999"},  // 9999,99
      {12345, "000123"},    // 1,2345: below the half
      {12350, "000124"},    // 1,2350: half away from zero, exactly
      {49, "000000"},
      {50, "000001"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    EXPECT_EQ(QuadroPrecoToledo(c.valor), STXs + c.digitos + ETXs);
  }
}

TEST(QuadroPrecoToledo, ForaDaFaixaERecusado) {
  for (Currency valor : {Currency{-1}, Currency{-50000}, Currency{99999901}, Currency{100000000},
                         std::numeric_limits<Currency>::max(), std::numeric_limits<Currency>::min()}) {
    SCOPED_TRACE(valor);
    try {
      QuadroPrecoToledo(valor);
      ADD_FAILURE() << "sem erro";
    } catch (const EDEDeException& e) {
      const std::string texto = e.what();
      EXPECT_EQ(texto.rfind("Preço/Kg inválido: ", 0), 0u) << texto;
      EXPECT_TRUE(texto.ends_with(". Informe um valor entre 0 e 9999,99.")) << texto;
    }
  }
  DefineSeparadorDecimal(',');
  EXPECT_THROW(
      {
        try {
          QuadroPrecoToledo(-50000);
        } catch (const EDEDeException& e) {
          EXPECT_STREQ(e.what(), "Preço/Kg inválido: -5. Informe um valor entre 0 e 9999,99.");
          throw;
        }
      },
      EDEDeException);
}

class ToledoNoPty : public test::BalancaNoPty {
 protected:
  void SetUp() override {
    BalancaNoPty::SetUp();
    Prepara(balToledo);
  }
  TDEDeBALToledo& Toledo() { return dynamic_cast<TDEDeBALToledo&>(bal->BAL()); }
};

TEST_F(ToledoNoPty, PrecoComACKOuNAK) {
  const std::string quadro = STXs + "001234" + ETXs;
  ASSERT_EQ(quadro, std::string("\x02\x30\x30\x31\x32\x33\x34\x03"));
  struct Caso {
    std::string resposta;
    bool aceito;
  };
  const Caso casos[] = {
      {"\x06", true},
      {"\x15", false},    // NAK
      {"\x06\r", false},  // ACK and more
      {"\x06\x06", false},
  };
  bal->Ativar();
  std::string enviado;
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.resposta));
    escala.Answer(quadro, c.resposta);
    EXPECT_EQ(bal->EnviarPrecoKg(123400, 1000), c.aceito);
    enviado += quadro;
    EXPECT_EQ(escala.Received(), enviado);
  }
  EXPECT_EQ(log.back(), " - hh:nn:ss:zzz TX -> " + quadro);
  EXPECT_TRUE(bal->Ativo());
}

TEST_F(ToledoNoPty, PrecoSemRespostaEErroDoDevice) {
  bal->Ativar();
  try {
    bal->EnviarPrecoKg(50000, 300);
    ADD_FAILURE() << "sem erro";
  } catch (const ESerialError& e) {
    EXPECT_EQ(e.ErrorCode, ErrTimeout);
  }
  EXPECT_EQ(escala.Received(), STXs + "000500" + ETXs);
  EXPECT_TRUE(bal->Ativo());
}

TEST_F(ToledoNoPty, PrecoInvalidoNaoEnviaNada) {
  const size_t linhasAntes = log.size();
  EXPECT_THROW(bal->EnviarPrecoKg(100000000, 1000), EDEDeException);  // 10000,00
  EXPECT_THROW(bal->EnviarPrecoKg(-1, 1000), EDEDeException);
  EXPECT_FALSE(bal->Ativo());  // activated for the call and deactivated again
  EXPECT_EQ(log.size(), linhasAntes + 2);  // two banners, no request line
  EXPECT_FALSE(escala.WaitReceived(1, 300));
}

TEST_F(ToledoNoPty, ComponenteInativoAtivaParaOPreco) {
  escala.Answer(STXs + "000999" + ETXs, "\x06");
  EXPECT_TRUE(bal->EnviarPrecoKg(99900, 1000));
  EXPECT_FALSE(bal->Ativo());
  EXPECT_FALSE(bal->Device().Ativo());
}

TEST_F(ToledoNoPty, LeituraComProtocoloNoResumo) {
  escala.AnswerInTurn(kENQ, {STXs + "001234" + ETXs, "\xE7sem quadro"});
  std::vector<double> eventos;
  bal->SetOnLePeso([&](double peso, const ByteString&) { eventos.push_back(peso); });
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 1.234);
  EXPECT_EQ(log.back(), "              UltimoPesoLido: 1,234 - Resposta: \x02" "001234\x03 - Protocolo: Protocolo B");
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 0);  // C without a CR: the label stays
  EXPECT_EQ(log.back(), "              UltimoPesoLido: 0 - Resposta: \xE7sem quadro - Protocolo: Protocolo B");
  EXPECT_EQ(eventos, (std::vector<double>{1.234, 0}));
  EXPECT_EQ(escala.Received(), kENQ + kENQ);
}

TEST(LeituraToledo, ProtocoloNaoDefinidoNoCodigoDoSistema) {
  PtyScale escala;
  escala.Answer(kENQ, "semquadro");
  BalancaDeTeste bal;
  bal.Prepara(balToledo, escala.Port());
  std::string resumo;
  bal->SetOnGravarLog([&](const std::string& l, bool&) { resumo = l; });
  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 0);
  EXPECT_EQ(resumo, "              UltimoPesoLido: 0 - Resposta: semquadro - Protocolo: N\xE3o Definido");
}

}  // namespace
}  // namespace balvira
