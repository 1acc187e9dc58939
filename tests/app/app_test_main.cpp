// One QApplication for the whole test program. The offscreen platform is the default so that
// listing the tests at build time needs no display either.
#include <gtest/gtest.h>

#include <QApplication>

#include "util/decimal.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The texts under test are those of a Brazilian Portuguese system.
  balvira::DefineSeparadores(',');
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
