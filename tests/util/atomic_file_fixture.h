#pragma once
// The atomic save suites' fixture: a directory of its own, what it holds, and a save that
// must fail with the save's one message.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "support/pasta_temporaria.h"
#include "util/atomic_file.h"
#include "util/errors.h"

namespace balvira::test {

class GravacaoAtomica : public ::testing::Test {
 protected:
  std::set<std::string> NaPasta() const {
    std::set<std::string> nomes;
    for (const auto& e : std::filesystem::directory_iterator(pasta.Caminho()))
      nomes.insert(e.path().filename().string());
    return nomes;
  }

  void EsperaFalha(const std::string& caminho, std::string_view conteudo = "novo") {
    try {
      GravaArquivoAtomico(caminho, conteudo);
      ADD_FAILURE() << "no error for " << caminho;
    } catch (const EDEDeException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + caminho);
    }
  }

  PastaTemporaria pasta{"balvira-atomico-"};
};

}  // namespace balvira::test
