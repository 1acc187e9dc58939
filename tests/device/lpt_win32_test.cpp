// The parallel port back end on Windows through the facade: ports are opened by their
// \\.\LPTn names, and a name that is no port never becomes a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "device/DEDeDevice.h"
#include "util/errors.h"
#include "util/text.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;

// The prefix the tests run in maps no parallel port: opening one fails, naming what it opened.
TEST(PortaParalelaWin32, AbrePeloNomeDeDispositivoSemCriarArquivo) {
  const struct {
    const char* porta;
    const char* prefixo;
  } casos[] = {
      {"LPT1", "EInOutError: Erro de E/S ao abrir LPT1 (\\\\.\\LPT1): "},
      {"lpt2:", "EInOutError: Erro de E/S ao abrir LPT2: (\\\\.\\LPT2): "},
      {"LPTX", "EInOutError: Erro de E/S ao abrir LPTX: "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porta);
    TDEDeDevice dev;
    dev.SetPorta(c.porta);
    try {
      dev.Ativar();
      ADD_FAILURE() << "ativou";
    } catch (const EDEDeException& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.prefixo).size()), c.prefixo) << e.what();
    }
    EXPECT_FALSE(dev.Ativo());
  }
  // Listed, not looked up by name: Windows answers for a port name in any folder.
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    EXPECT_NE(Maiusculas(e.path().filename().string()).substr(0, 3), "LPT") << e.path();
}

}  // namespace
}  // namespace balvira
