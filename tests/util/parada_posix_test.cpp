#include <signal.h>

#include <gtest/gtest.h>

#include "util/parada.h"

namespace balvira {
namespace {

// Each signal, delivered to this process, only sets the request.
TEST(ParadaPorSinal, SigintESigtermSoPedemAParada) {
  InstalaParadaPorSinal();
  EXPECT_FALSE(ParadaPedida());
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_TRUE(ParadaPedida());
  ASSERT_EQ(::raise(SIGINT), 0);  // still alive to see it
  EXPECT_TRUE(ParadaPedida());
}

}  // namespace
}  // namespace balvira
