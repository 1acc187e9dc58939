/*
 * Checks the decimal helpers. LeDecimal is a strict parser for one separator, and
 * LeDecimalAgrupado also allows groups of three digits. FormataReal's output reads back, and
 * FormataFixo gives a fixed number of places with grouping. LeInteiro handles the int32_t range,
 * and the process-wide separators can be changed one at a time.
 */
#include "util/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace balvira {
namespace {

// std::nullopt in `esperado` means the text must be refused.
struct CasoLeitura {
  const char* texto;
  char separador;
  std::optional<double> esperado;
};

// Surrounding spaces, one sign, a missing integer or fraction part and an exponent are accepted.
// The other separator, a second separator, nan/inf, hex, a bare exponent, overflow and inner
// spaces are refused.
TEST(LeDecimal, AceitaSoONumeroDecimalEstrito) {
  const CasoLeitura casos[] = {
      {"12,5", ',', 12.5},       {"  12,5  ", ',', 12.5},  {"-0,0029", ',', -0.0029},
      {"+3", ',', 3.0},          {"3,", ',', 3.0},         {",5", ',', 0.5},
      {"1e3", '.', 1000.0},      {"2,5E-2", ',', 0.025},   {"12.5", ',', std::nullopt},
      {"1,2,3", ',', std::nullopt}, {"", ',', std::nullopt}, {"  ", ',', std::nullopt},
      {",", ',', std::nullopt},  {"-", ',', std::nullopt}, {"nan", '.', std::nullopt},
      {"inf", '.', std::nullopt}, {"infinity", '.', std::nullopt}, {"0x10", '.', std::nullopt},
      {"1e", '.', std::nullopt}, {"1e400", '.', std::nullopt}, {"12abc", '.', std::nullopt},
      {"1 2", '.', std::nullopt}, {"--1", '.', std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(LeDecimal(c.texto, c.separador), c.esperado);
  }
}

// Every group after the first must have exactly three digits, and the first at most three. So
// "1.0000,5" and "1000.000,5" fail, as do a dangling or leading group separator.
TEST(LeDecimal, AgrupadoAceitaSoGruposDeTres) {
  EXPECT_EQ(LeDecimalAgrupado("1.000,0000", ',', '.'), 1000.0);
  EXPECT_EQ(LeDecimalAgrupado("-12.345.678,5", ',', '.'), -12345678.5);
  EXPECT_EQ(LeDecimalAgrupado("0,0029", ',', '.'), 0.0029);
  EXPECT_EQ(LeDecimalAgrupado("10.00", ',', '.'), std::nullopt);
  EXPECT_EQ(LeDecimalAgrupado("1000.000,5", ',', '.'), std::nullopt);
  EXPECT_EQ(LeDecimalAgrupado("1.0000,5", ',', '.'), std::nullopt);
  EXPECT_EQ(LeDecimalAgrupado("1.", ',', '.'), std::nullopt);
  EXPECT_EQ(LeDecimalAgrupado(".100", ',', '.'), std::nullopt);
}

// 0.1 + 0.2 is not exactly 0.3 yet prints as "0.3", so the output is not an exact round-trip form.
// The loop therefore checks read-back with EXPECT_DOUBLE_EQ's few-ulp tolerance, including the
// largest doubles and the smallest subnormal.
TEST(FormataReal, FormaGeralMaisCurtaSemAgrupamento) {
  EXPECT_EQ(FormataReal(1.25, ','), "1,25");
  EXPECT_EQ(FormataReal(-9, ','), "-9");
  EXPECT_EQ(FormataReal(0.0029, ','), "0,0029");
  EXPECT_EQ(FormataReal(12345.5, ','), "12345,5");
  EXPECT_EQ(FormataReal(0.1 + 0.2, '.'), "0.3");
  // Negative zero prints without a sign.
  EXPECT_EQ(FormataReal(-0.0, '.'), "0");
  for (double v : {0.00295, 1e-05, 123456789012.25, 1e20, -3.5e-7, 1.7976931348623157e308,
                   -1.7976931348623157e308, 4.9e-324}) {
    SCOPED_TRACE(v);
    auto lido = LeDecimal(FormataReal(v, ','), ',');
    ASSERT_TRUE(lido.has_value());
    EXPECT_DOUBLE_EQ(*lido, v);
  }
}

// Rounds to the given places, so 0.0004 at three places is "0,000". A '\0' grouping character
// means no grouping at all.
TEST(FormataFixo, CasasEAgrupamento) {
  EXPECT_EQ(FormataFixo(1000, 4, ',', '.'), "1.000,0000");
  EXPECT_EQ(FormataFixo(0.0029, 4, ',', '.'), "0,0029");
  EXPECT_EQ(FormataFixo(0.0004, 3, ',', '.'), "0,000");
  EXPECT_EQ(FormataFixo(-1234567.5, 1, '.', ','), "-1,234,567.5");
  EXPECT_EQ(FormataFixo(123, 0, ',', '\0'), "123");
}

TEST(LeInteiro, Faixa32Bits) {
  EXPECT_EQ(LeInteiro("50994"), 50994);
  EXPECT_EQ(LeInteiro("-5"), -5);
  EXPECT_EQ(LeInteiro("+7"), 7);
  EXPECT_EQ(LeInteiro("2147483647"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(LeInteiro("2147483648"), std::nullopt);
  // No spaces, no decimal comma, at most one sign and no hex.
  for (const char* ruim : {"", " 1", "1 ", "1,0", "abc", "+-1", "++1", "0x10"}) {
    SCOPED_TRACE(ruim);
    EXPECT_EQ(LeInteiro(ruim), std::nullopt);
  }
}

// DefineSeparadores sets both the regional and the decimal separator, while DefineSeparadorDecimal
// changes only the decimal one. The test restores ',' for the tests that follow.
TEST(Separadores, OProcessoComecaIgualAoRegionalEMudaSozinho) {
  DefineSeparadores('.');
  EXPECT_EQ(SeparadorRegional(), '.');
  EXPECT_EQ(SeparadorDecimal(), '.');
  DefineSeparadorDecimal(',');
  EXPECT_EQ(SeparadorRegional(), '.');
  EXPECT_EQ(SeparadorDecimal(), ',');
  DefineSeparadores(',');
}

}  // namespace
}  // namespace balvira
