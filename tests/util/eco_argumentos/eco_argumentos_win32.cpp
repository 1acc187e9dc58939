// The wide entry point: the C runtime splits the command line, and no argument goes through
// the ANSI code page on its way here.
#include "eco_argumentos.h"
#include "util/wide_win32.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> argumentos;
  for (int i = 1; i < argc; ++i) argumentos.push_back(balvira::Estreito(argv[i]));
  return balvira::test::EscreveArgumentos(argumentos);
}
