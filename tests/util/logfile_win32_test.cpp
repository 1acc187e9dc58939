#include <gtest/gtest.h>

#include <string>

#include "support/pasta_temporaria.h"
#include "util/errors.h"
#include "util/logfile.h"

namespace balvira {
namespace {

// A device name or a folder as the log: refused by name, nothing written into it.
TEST(GravaArquivoWin32, SoArquivoComum) {
  test::PastaTemporaria pasta("balvira_log_");
  for (const std::string& caminho : {std::string("NUL"), pasta.Caminho().string()}) {
    SCOPED_TRACE(caminho);
    try {
      GravaArquivo(caminho, "linha", true, true, false);
      ADD_FAILURE() << "written";
    } catch (const EDEDeException& e) {
      EXPECT_NE(std::string(e.what()).find("não é um arquivo comum"), std::string::npos) << e.what();
    }
    EXPECT_NO_THROW(AnexaLinhaLog(caminho, "linha", false));
  }
}

}  // namespace
}  // namespace balvira
