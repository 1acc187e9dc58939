/*
 * Table test for FindLineEnd, covering where the first CR or LF lies and which one- or two-byte
 * terminator it begins.
 */
#include "util/lines.h"

#include <gtest/gtest.h>

namespace balvira {
namespace {

TEST(FindLineEnd, PrimeiroCrOuLfEOParQueOCompleta) {
  struct Caso {
    std::string dados;
    std::ptrdiff_t posicao;
    std::string terminador;
  };
  // Positions are one-based: in "AB\r" the CR at index 2 gives 3, and -1 means no end. A pair
  // needs two different bytes, so "\n\n" ends after a single LF.
  const Caso casos[] = {
      {"AB\r", 3, "\r"},
      {"A\n\rB", 2, "\n\r"},
      {"A\r\nB", 2, "\r\n"},
      {"AB", -1, ""},
      {"", -1, ""},
      {"\r\n", 1, "\r\n"},
      {"x\r\r\n", 2, "\r"},
      {"\n\n", 1, "\n"},
      {"A\rB\n", 2, "\r"},
      {"AB\n", 3, "\n"},
      {std::string("\0\n", 2), 2, "\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::PrintToString(c.dados));
    // Seeded with junk so each case proves the terminator is overwritten, even to empty.
    ByteString terminador = "lixo";
    EXPECT_EQ(FindLineEnd(c.dados, terminador), c.posicao);
    EXPECT_EQ(terminador, c.terminador);
  }
}

}  // namespace
}  // namespace balvira
