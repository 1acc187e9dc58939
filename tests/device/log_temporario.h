#pragma once
// A device log in a fresh temporary directory, read back line by line for the tests of the
// device layer: each line's time stamp is checked for its shape and cut off, and the rest is
// turned from the system code page into text.

#include <fstream>
#include <string>
#include <vector>

#include "support/log_in_folder.h"
#include "util/codepage.h"

namespace balvira::test {

class LogTemporario {
 public:
  std::string Arquivo() const { return pasta_.Arquivo("device.log"); }

  std::string Bytes() const { return LeArquivo(Arquivo()); }

  // The lines without "-- dd/mm hh:nn:ss:zzz "; a line of another shape fails the test.
  std::vector<std::string> Linhas() const {
    std::vector<std::string> linhas = LinhasSemCarimbo(Arquivo());
    for (auto& linha : linhas) linha = Cp1252ParaTexto(linha);
    return linhas;
  }

  void Esvazia() const { std::ofstream(Arquivo(), std::ios::trunc); }

 private:
  PastaTemporaria pasta_;
};

}  // namespace balvira::test
