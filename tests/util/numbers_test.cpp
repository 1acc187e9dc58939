/*
 * Tests reading text as a number, which accepts either decimal mark and leaves the configured
 * separator unchanged. It also tests turning a double into a scaled integer written as decimal
 * text. Parsing cases run once per separator through a parameterized fixture; scaling cases check
 * rounding and the 64-bit limits.
 */
#include "util/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/decimal.h"
#include "util/errors.h"

namespace balvira {
namespace {

// Sets the separator to each parameter before a case and restores ',' after it.
class TextoParaRealEmCadaSeparador : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override { DefineSeparadores(GetParam()); }
  void TearDown() override { DefineSeparadores(','); }
};

TEST_P(TextoParaRealEmCadaSeparador, PontoEVirgulaValemQualquerQueSejaOSeparador) {
  struct Caso {
    const char* texto;
    double esperado;
  };
  // The last '.' or ',' is the decimal point and earlier ones are dropped: "1.234,56" and
  // "1,234.56" both give 1234.56, "1.234.567" gives 1234.567. Surrounding spaces and control bytes
  // such as STX and CR LF are ignored.
  const Caso casos[] = {
      {"  12,5  ", 12.5},    {"12.5", 12.5},         {"1.234,56", 1234.56}, {"1,234.56", 1234.56},
      {"1.234.567", 1234.567}, {"\x02-3,25\r\n", -3.25}, {"7", 7.0},          {",5", 0.5},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_DOUBLE_EQ(TextoParaReal(c.texto), c.esperado);
  }
  EXPECT_EQ(SeparadorDecimal(), GetParam());  // reading leaves the separator alone
}

TEST_P(TextoParaRealEmCadaSeparador, TextoQueNaoENumeroLevantaErroDeConversao) {
  // Blank text, stray letters or spaces, nan, inf, hex, a bare sign or mark, and a value beyond
  // double's range (1e999) are all rejected.
  for (const char* ruim : {"", "   ", "abc", "12a", "1 2", "nan", "inf", "0x10", "-", ".", "1e999"}) {
    SCOPED_TRACE(ruim);
    EXPECT_THROW(TextoParaReal(ruim), EConvertError);
  }
}

// Falls back to the default wherever TextoParaReal rejects the text, nan included.
TEST_P(TextoParaRealEmCadaSeparador, PadraoParaVazioENaoNumero) {
  EXPECT_EQ(TextoParaRealPadrao("abc", 7), 7);
  EXPECT_EQ(TextoParaRealPadrao("", 7), 7);
  EXPECT_EQ(TextoParaRealPadrao("   ", 7), 7);
  EXPECT_EQ(TextoParaRealPadrao("nan", 7), 7);
  EXPECT_DOUBLE_EQ(TextoParaRealPadrao(" 3,5", 7), 3.5);
  EXPECT_DOUBLE_EQ(TextoParaRealPadrao("1.299,90", 7), 1299.9);
}

INSTANTIATE_TEST_SUITE_P(Separadores, TextoParaRealEmCadaSeparador, ::testing::Values(',', '.'));

TEST(RealParaInteiroEscalado, ArredondaLongeDoZeroEmPrecisaoEstendida) {
  struct Caso {
    double valor;
    int16_t decimais;
    const char* esperado;
  };
  // A zero stays "0" at any scale and loses its sign; the exact int64 minimum fits, while 2^63 in
  // the next test does not.
  const Caso casos[] = {
      // In double arithmetic 2.675 * 100 is exactly 267.5 and would round to 268; the
      // extended product keeps the stored value's shortfall.
      {2.675, 2, "267"},
      {-2.675, 2, "-267"},
      {12.345, 2, "1235"},
      {1.005, 2, "100"},
      {-0.5, 0, "-1"},
      {0.5, 0, "1"},
      {0.49, 0, "0"},
      {1.5, -1, "15"},
      {1.5, 1, "15"},
      {9999.99, 2, "999999"},
      {123.456, 0, "123"},
      {0.0, 4, "0"},
      {-0.0, 2, "0"},
      {0.0, 32767, "0"},
      {1e-300, 300, "1"},
      {9.2e18, 0, "9200000000000000000"},
      {-9223372036854775808.0, 0, "-9223372036854775808"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.valor) + " / " + std::to_string(c.decimais));
    EXPECT_EQ(RealParaInteiroEscalado(c.valor, c.decimais), c.esperado);
  }
}

// A scaled value outside the signed 64-bit range raises, as do infinity and NaN. 2^63 is one past
// the maximum, and 1e-300 at 4000 decimals is about 1e3700.
TEST(RealParaInteiroEscalado, ForaDaFaixaDe64BitsLevantaErro) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double valor;
    int16_t decimais;
  } casos[] = {
      {9223372036854775808.0, 0}, {9.3e18, 0}, {-9.3e18, 0}, {1e300, 0}, {1.0, 30000},
      {1.0, -32768},              {1e-300, 4000}, {inf, 0},  {-inf, 2},  {std::nan(""), 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.valor) + " / " + std::to_string(c.decimais));
    EXPECT_THROW(RealParaInteiroEscalado(c.valor, c.decimais), EConvertError);
  }
}

}  // namespace
}  // namespace balvira
