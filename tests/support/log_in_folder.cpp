/*
 * Reads a log file whole, splits it at CR LF and checks each line for a leading time stamp with a
 * regular expression; a mismatch or a missing final CR LF is reported through gtest and the test
 * goes on.
 */
#include "support/log_in_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace balvira::test {

std::string LeArquivo(const std::string& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> LinhasSemCarimbo(const std::string& arquivo) {
  static const std::regex carimbo(R"(^-- \d\d/\d\d \d\d:\d\d:\d\d:\d\d\d )");
  std::vector<std::string> linhas;
  const std::string tudo = LeArquivo(arquivo);
  size_t inicio = 0;
  // Each pass takes the text up to the next CR LF. Afterwards `inicio` equals the size only when
  // the file ends with CR LF; an empty file gives 0 == 0.
  for (size_t fim; (fim = tudo.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2) {
    const std::string linha = tudo.substr(inicio, fim - inicio);
    std::smatch m;
    if (!std::regex_search(linha, m, carimbo)) {
      ADD_FAILURE() << "linha sem carimbo de tempo: " << linha;
      continue;
    }
    // The match is the 22-character stamp, its trailing space included; only what follows it is
    // kept.
    linhas.push_back(linha.substr(static_cast<size_t>(m.length(0))));
  }
  EXPECT_EQ(inicio, tudo.size()) << "última linha sem CR LF";
  return linhas;
}

}  // namespace balvira::test
