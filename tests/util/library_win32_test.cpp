/*
 * Checks that a bare DLL name, found by the system loader's own search, gives a callable function
 * and can be unloaded afterwards.
 */
#include <gtest/gtest.h>

#include "util/library.h"

namespace balvira {
namespace {

TEST(LocalizaFuncaoBiblioteca, PeloNomeQueOCarregadorDoSistemaProcura) {
  void* entrada = nullptr;
  ASSERT_TRUE(LocalizaFuncaoBiblioteca("kernel32.dll", "GetCurrentProcessId", entrada));
  EXPECT_NE(reinterpret_cast<unsigned long (*)()>(entrada)(), 0u);
  EXPECT_TRUE(DescarregaBiblioteca("kernel32.dll"));
}

}  // namespace
}  // namespace balvira
