/*
 * Each test calls one helper of the scale page with literal inputs and checks its exact output:
 * how an answer's bytes are shown, which message a weight or status code gets, how a weight is
 * formatted, how a price per kg text is parsed or refused, the read-error text, the timeout
 * field's fallback and the fixed end of the port list. Only PrecoKgDoTexto depends on process
 * state, so its test sets the separators first.
 */
#include "scale/pagina_balanca.h"

#include <gtest/gtest.h>

#include "device/DEDeDevice.h"
#include "util/decimal.h"
#include "util/errors.h"

namespace balvira {
namespace {

TEST(FormatarResposta, CaracteresEspeciaisPeloCodigo) {
  // Control bytes show as '#' and their code, printable ones as themselves, and every item is
  // followed by a space.
  EXPECT_EQ(FormatarResposta("\x02" "12\x03"), "#2 1 2 #3 ");
  // The space character also gets a trailing space, so "~ " and " " plus its separator together
  // give "~   ".
  EXPECT_EQ(FormatarResposta("\"'`a~ \x7F"), "#34 #39 #96 a ~   #127 ");
  // The length is passed so the NUL byte counts; bytes above 0x7F go through a character table,
  // 0x80 giving 8364 while 0xE7 keeps 231.
  EXPECT_EQ(FormatarResposta(ByteString("\x80\x00\xE7", 3)), "#8364 #0 #231 ");
  EXPECT_EQ(FormatarResposta(""), "");
}

TEST(MensagemDoPeso, TextoPeloCodigoTruncado) {
  EXPECT_EQ(MensagemDoPeso(0.125), "Leitura OK !");
  EXPECT_EQ(MensagemDoPeso(-10), "Sobrepeso !");
  EXPECT_EQ(MensagemDoPeso(-2), "Peso Negativo !");
  // Codes truncate toward zero: -1.5 gets the message for -1, and -0.5 the one for 0.
  EXPECT_EQ(MensagemDoPeso(-1.5), "Peso Instavel ! \r\nTente Nova Leitura");
  EXPECT_EQ(MensagemDoPeso(-0.5), "TimeOut !\r\nColoque o produto sobre a Balança!");
  EXPECT_EQ(MensagemDoPeso(0), "TimeOut !\r\nColoque o produto sobre a Balança!");
  // Codes with no message, -1e300 among them, give nullopt rather than a default text.
  for (double semTexto : {-9.0, -11.0, -12.0, -3.0, -1e300})
    EXPECT_EQ(MensagemDoPeso(semTexto), std::nullopt) << semTexto;
}

TEST(FormataPesoDaPagina, TresCasasSemAgrupar) {
  EXPECT_EQ(FormataPesoDaPagina(1.25, ','), "1,250");
  EXPECT_EQ(FormataPesoDaPagina(-9, ','), "-9,000");
  // No thousands grouping, and the separator comes from the argument, not from the process.
  EXPECT_EQ(FormataPesoDaPagina(12345.5, '.'), "12345.500");
}

TEST(PrecoKgDoTexto, ConverteOuRecusaAntesDeEnviar) {
  // With ',' as the decimal separator, '.' is accepted as grouping in "1.234,5".
  DefineSeparadores(',');
  // The result is in ten-thousandths: 9,99 × 10000 = 99900.
  EXPECT_EQ(PrecoKgDoTexto("9,99"), 99900);
  EXPECT_EQ(PrecoKgDoTexto("1.234,5"), 12345000);
  EXPECT_EQ(PrecoKgDoTexto("0"), 0);
  // Ties (exact in binary here) go to the even neighbour.
  EXPECT_EQ(PrecoKgDoTexto("0,00005"), 0);
  // 0,00025 × 10000 = 2.5 goes to 2, and 0,00035 gives 3.5, which goes to 4.
  EXPECT_EQ(PrecoKgDoTexto("0,00025"), 2);
  EXPECT_EQ(PrecoKgDoTexto("0,00035"), 4);
  EXPECT_EQ(PrecoKgDoTexto("2,50005"), 25000);
  // 9999,99 is the upper bound and is accepted as 99999900.
  EXPECT_EQ(PrecoKgDoTexto("9999,99"), 99999900);
  const std::string digitos400(400, '9');
  // Values above the bound, negatives, non-numbers, empty or blank text, infinities and
  // overflowing digit strings are all refused.
  for (const std::string recusado : {"10000", "12.345,67", "-1", "1e300", "", " ", "abc", "nan", "1e309", "inf",
                                     digitos400.c_str()}) {
    try {
      PrecoKgDoTexto(recusado);
      ADD_FAILURE() << recusado << " was accepted";
    } catch (const EDEDeException& e) {
      // The message quotes the refused text as given and states the allowed range.
      EXPECT_EQ(std::string(e.what()), std::string("Preço/Kg inválido: ") + recusado +
                                           ". Informe um valor entre 0 e 9999,99.");
    }
  }
}

TEST(MensagemDoErroDeLeitura, MotivoSilencioOuRespostaNaoReconhecida) {
  // A given reason is used as is, whatever the answer was.
  EXPECT_EQ(MensagemDoErroDeLeitura("Porta fechada", "x"), "Erro de leitura: Porta fechada");
  EXPECT_EQ(MensagemDoErroDeLeitura("", ""), "Erro de leitura: nenhuma resposta dentro do tempo de espera");
  // With no reason, the answer decides: empty means silence, anything else was not recognized.
  EXPECT_EQ(MensagemDoErroDeLeitura("", "\x02??\x03"), "Erro de leitura: resposta não reconhecida pelo modelo");
}

TEST(TimeOutDoCampo, DoisSegundosQuandoNaoServe) {
  EXPECT_EQ(TimeOutDoCampo("3000"), 3000);
  // Empty, non-numeric, zero, negative, decimal and space-led texts all fall back to 2000 ms.
  for (const char* t : {"", "abc", "0", "-5", "1,5", " 10"}) EXPECT_EQ(TimeOutDoCampo(t), 2000) << t;
}

TEST(BuscaPortasDaPagina, TerminaComAsDuasEntradasFixas) {
  TDEDeDevice device;
  const auto r = BuscaPortasDaPagina(device);
  // The two fixed entries come after whatever ports are found, so the list has at least two.
  ASSERT_GE(r.Portas.size(), 2u);
  EXPECT_EQ(r.Portas[r.Portas.size() - 2], "LPT1");
  EXPECT_EQ(r.Portas.back(), "TCP:192.168.0.31:9100");
}

}  // namespace
}  // namespace balvira
