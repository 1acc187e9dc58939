// The Filizola frame, and a whole read through the component against a scale on a pty.
#include "scale/DEDeBALFilizola.h"

#include <gtest/gtest.h>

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

TEST(InterpretacaoFilizola, Quadros) {
  test::ConfereTabela(balFilizola, {
      {"\x02" "00125\x03", 0.125},
      {"\x02" "0,125\x03", 0.125},
      {"\x02" "0.125\x03", 0.125},
      {"\x02" "00125\r", 0.125},                // CR when there is no ETX
      {"00125", 0.125},                         // no frame at all
      {"\x02" "00125", 0.125},                  // to the end
      {"\x02 00125 \x03", 0.125},               // blanks around
      {"\x03\x02" "00125\x03", 0.125},          // an ETX before the STX does not count
      {"lixo\x02" "00125\x03\x02" "99999\x03", 0.125},  // the first frame
      {"\x02" "00125\r\x03", 0.125},            // the ETX is looked for first, the CR trimmed
      {"\x02IIIII\x03", kPesoInstavel},
      {"\x02NNNNN\x03", kPesoNegativo},
      {"\x02SSSSS\x03", kPesoSobrecarga},
      {"\x02XXXXX\x03", 0},
      {"\x02\x03", 0},
      {"", 0},
      {"\x02", 0},
      {"\x03", 0},
      {"\x02" "00123456789\x03", 1.234},        // 11 characters: grams in the first six
      {"\x02" "001234abcdefgh\x03", 1.234},
      {"\x02" "0,1234567890\x03", 0.1234 / 1000},  // the six are read as a decimal number
      {"\x02IIIIIIIIIII\x03", kPesoInstavel},  // long and not a number: the status letter
      {"\x02N0000000000\x03", kPesoNegativo},
      {"\x02S0000000000\x03", kPesoSobrecarga},
      {std::string("\x02" "12\x00" "34\x03", 7), 0},  // NUL inside the field
      {"\x02-00125\x03", -0.125},               // a sign is read as such
      {"\x02" "99999999999999999999\x03", 999.999},
      {"\x02" "1e3\x03", 0},                    // no point: must be an integer
      {"\x02" "1,5e3\x03", 1500},
  }, ",.");
}

TEST(LeituraFilizola, PeloComponenteComEvento) {
  PtyScale escala;
  escala.Answer(kENQ, "\x02" "00125\x03");
  BalancaDeTeste bal;
  bal.Prepara(balFilizola, escala.Port());
  std::vector<std::pair<double, ByteString>> eventos;
  bal->SetOnLePeso([&](double peso, const ByteString& resposta) { eventos.emplace_back(peso, resposta); });

  EXPECT_DOUBLE_EQ(bal->LePeso(2000), 0.125);

  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_DOUBLE_EQ(eventos[0].first, 0.125);
  EXPECT_EQ(eventos[0].second, "\x02" "00125\x03");
  EXPECT_EQ(escala.Received(), kENQ);
  EXPECT_EQ(bal->ModeloStr(), "Filizola");
  EXPECT_FALSE(bal->Ativo());  // activated for the read only
  EXPECT_FALSE(bal->Device().Ativo());
}

TEST(LeituraFilizola, PrecoRecusadoComONomeDoModelo) {
  BalancaDeTeste bal;
  bal.Prepara(balFilizola, "NULL");
  try {
    bal->EnviarPrecoKg(99900, 1000);
    FAIL() << "sem erro";
  } catch (const EDEDeException& e) {
    EXPECT_STREQ(e.what(), "Modelo Filizola não possui essa funcionalidade");
  }
  EXPECT_FALSE(bal->Ativo());
}

}  // namespace
}  // namespace balvira
