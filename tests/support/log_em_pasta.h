#pragma once
// Log files in a directory of a test's own: the directory, a file read back whole, and a log's
// lines with their time stamps checked for their shape and cut off.

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process_posix.h"

namespace balvira::test {

// A fresh directory under /tmp, removed with everything in it.
class PastaTemporaria : public ScratchDir {
 public:
  PastaTemporaria() : ScratchDir("balvira-test-"), caminho_(Path()) {}
  const std::filesystem::path& Caminho() const { return caminho_; }
  std::string Arquivo(const std::string& nome) const { return (caminho_ / nome).string(); }

 private:
  std::filesystem::path caminho_;
};

// The file's bytes; empty when it cannot be read.
std::string LeArquivo(const std::string& arquivo);

// The lines of a log whose every line begins "-- dd/mm hh:nn:ss:zzz " and ends with CR LF,
// without that stamp and the line end; a line of another shape, or a last line without its
// CR LF, fails the test.
std::vector<std::string> LinhasSemCarimbo(const std::string& arquivo);

}  // namespace balvira::test
