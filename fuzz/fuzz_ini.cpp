// Any bytes are a profile file: reading never fails, untouched bytes come back unchanged, and
// a written key reads back without disturbing the others.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "util/codepage.h"
#include "util/ini_file.h"

namespace {

struct Nome {
  std::string_view secao;
  std::string_view chave;
};

constexpr Nome kNomes[] = {
    {"Service", "Porta"}, {"Balanca", "Porta"}, {"balanca", "IDBALANCA"},
    {"Webhook", "Token"}, {"Nova", "Chave"},
};

void Confere(bool condicao) {
  if (!condicao) std::abort();
}

// A value that reads back as written: no line breaks or NUL, and a letter at each end so that
// neither trimming nor quote removal applies.
std::string ValorDe(std::string_view bytes) {
  std::string cru(bytes.substr(bytes.size() > 16 ? bytes.size() - 16 : 0));
  for (char& c : cru)
    if (c == '\r' || c == '\n' || c == '\0') c = '_';
  return "v" + balvira::Cp1252ParaTexto(cru) + "v";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  using balvira::IniFile;
  const std::string_view bytes(reinterpret_cast<const char*>(dados), tamanho);

  const IniFile original = IniFile::DeBytes(bytes);
  Confere(original.Serializa() == bytes);
  std::optional<std::string> antes[std::size(kNomes)];
  for (size_t i = 0; i < std::size(kNomes); ++i) antes[i] = original.Le(kNomes[i].secao, kNomes[i].chave);

  const size_t escolhido = tamanho == 0 ? 0 : dados[0] % std::size(kNomes);
  const Nome& nome = kNomes[escolhido];
  const std::string valor = ValorDe(bytes);
  Confere(original.PodeGravar(valor));

  IniFile editado = original;
  editado.Grava(nome.secao, nome.chave, valor);
  const std::string gravado = editado.Serializa();
  const IniFile relido = IniFile::DeBytes(gravado);
  Confere(relido.Serializa() == gravado);
  Confere(relido.CodificacaoDoArquivo() == original.CodificacaoDoArquivo());
  Confere(relido.Le(nome.secao, nome.chave) == valor);
  for (size_t i = 0; i < std::size(kNomes); ++i)
    if (i != escolhido) Confere(relido.Le(kNomes[i].secao, kNomes[i].chave) == antes[i]);

  // Saving the same value again gives the same bytes.
  IniFile deNovo = relido;
  deNovo.Grava(nome.secao, nome.chave, valor);
  Confere(deNovo.Serializa() == gravado);
  return 0;
}
