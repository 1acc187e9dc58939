/*
 * Tests weight parsing under both decimal separators, plain decimal parsing, and the mapping of
 * status letters in a scale reply to weight codes. The parameterised fixture sets the separator
 * before each test and puts ',' back afterwards, so that later tests see that default.
 */
#include "util/weight.h"

#include <gtest/gtest.h>

#include "util/decimal.h"
#include "util/errors.h"

namespace balvira {
namespace {

class PesoEmCadaSeparador : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override { DefineSeparadores(GetParam()); }
  void TearDown() override { DefineSeparadores(','); }
};

TEST_P(PesoEmCadaSeparador, ConverterPesoPontoEVirgulaSaoODecimal) {
  EXPECT_DOUBLE_EQ(ConverterPeso("1,250", 1000), 1.25);
  EXPECT_DOUBLE_EQ(ConverterPeso("1.250", 1000), 1.25);
  // Without a separator the divisor places the decimals: 1250 / 1000 = 1.25. The leading blank is
  // accepted.
  EXPECT_DOUBLE_EQ(ConverterPeso(" 1250", 1000), 1.25);
  EXPECT_DOUBLE_EQ(ConverterPeso("-00500", 100), -5.0);
  EXPECT_DOUBLE_EQ(ConverterPeso(" 2,5 ", 1000), 2.5);
  // Each of these must throw EConvertError instead of giving a number: two separators, letters, an
  // over-long number, and nan or hex forms.
  for (const char* ruim : {"1250 ", "", "I 12", "1,2,5", "12a", "99999999999", "nan", "0x1F"}) {
    SCOPED_TRACE(ruim);
    EXPECT_THROW(ConverterPeso(ruim, 1000), EConvertError);
  }
}

TEST_P(PesoEmCadaSeparador, ConverterDecimalLeSemSeparador) {
  EXPECT_DOUBLE_EQ(ConverterDecimal("1250"), 1250.0);
  EXPECT_DOUBLE_EQ(ConverterDecimal("0.5"), 0.5);
  EXPECT_THROW(ConverterDecimal("x"), EConvertError);
}

INSTANTIATE_TEST_SUITE_P(Separadores, PesoEmCadaSeparador, ::testing::Values(',', '.'));

TEST(PesoDeStatus, LetrasConhecidasEPadrao) {
  // The status letter is found after a leading blank or STX and looked up in the accepted letters.
  // A letter that is not listed, lowercase included, gives the default, which is 0 unless a third
  // argument is passed.
  EXPECT_EQ(PesoDeStatus(" I123", "INS"), kPesoInstavel);
  EXPECT_EQ(PesoDeStatus("\x02N", "INS"), kPesoNegativo);
  EXPECT_EQ(PesoDeStatus("S", "INS"), kPesoSobrecarga);
  EXPECT_EQ(PesoDeStatus("C", "INS"), 0);
  EXPECT_EQ(PesoDeStatus("C", "INSCE"), kPesoStatusC);
  EXPECT_EQ(PesoDeStatus("E", "INSCE"), kPesoStatusE);
  EXPECT_EQ(PesoDeStatus("", "INS", 7), 7);
  EXPECT_EQ(PesoDeStatus("i", "INS"), 0);
}

}  // namespace
}  // namespace balvira
