#pragma once
// A device log in a fresh temporary directory, read back line by line for the tests of the
// device layer: each line's time stamp is checked for its shape and cut off, and the rest is
// turned from the system code page into text.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/pasta_temporaria.h"
#include "util/codepage.h"

namespace balvira::test {

class PastaTemporaria {
 public:
  PastaTemporaria() {
    caminho_ = test::CriaPastaTemporaria("balvira-device-");
  }
  ~PastaTemporaria() {
    std::error_code ec;
    std::filesystem::remove_all(caminho_, ec);
  }
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;

  const std::filesystem::path& Caminho() const { return caminho_; }

 private:
  std::filesystem::path caminho_;
};

class LogTemporario {
 public:
  std::string Arquivo() const { return (pasta_.Caminho() / "device.log").string(); }

  std::string Bytes() const {
    std::ifstream in(Arquivo(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The lines without "-- dd/mm hh:nn:ss:zzz "; a line of another shape fails the test.
  std::vector<std::string> Linhas() const {
    static const std::regex carimbo(R"(^-- \d\d/\d\d \d\d:\d\d:\d\d:\d\d\d )");
    std::vector<std::string> linhas;
    const std::string tudo = Bytes();
    size_t inicio = 0;
    for (size_t fim; (fim = tudo.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2) {
      const std::string linha = tudo.substr(inicio, fim - inicio);
      std::smatch m;
      if (!std::regex_search(linha, m, carimbo)) {
        ADD_FAILURE() << "linha sem carimbo de tempo: " << linha;
        continue;
      }
      linhas.push_back(Cp1252ParaTexto(linha.substr(static_cast<size_t>(m.length(0)))));
    }
    EXPECT_EQ(inicio, tudo.size()) << "última linha sem CR LF";
    return linhas;
  }

  void Esvazia() const { std::ofstream(Arquivo(), std::ios::trunc); }

 private:
  PastaTemporaria pasta_;
};

}  // namespace balvira::test
