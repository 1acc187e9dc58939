/*
 * Checks that a bare library name, found by the system loader's own search, gives a callable
 * function and can be unloaded.
 */
#include <gtest/gtest.h>

#include "util/library.h"

namespace balvira {
namespace {

TEST(LocalizaFuncaoBiblioteca, PeloNomeQueOCarregadorDoSistemaProcura) {
  void* entrada = nullptr;
  ASSERT_TRUE(LocalizaFuncaoBiblioteca("libm.so.6", "cos", entrada));
  // cos(0.0) is exactly 1.0, so an exact comparison holds.
  EXPECT_EQ(reinterpret_cast<double (*)(double)>(entrada)(0.0), 1.0);
  EXPECT_TRUE(DescarregaBiblioteca("libm.so.6"));
}

}  // namespace
}  // namespace balvira
