#pragma once
// A Windows-style profile (INI) file, read and edited the way the weighing service's own
// profile reader sees it. Lines the program does not write are kept byte for byte, with
// their own line ends, so a save never disturbs what other tools put in the file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/bytes.h"

namespace balvira {

class IniFile {
 public:
  enum class Codificacao { Cp1252, Utf16Le };

  // An empty document: a file that does not exist yet, written as Windows-1252 without BOM.
  IniFile() = default;

  // Windows-1252 bytes, or UTF-16LE when they start with FF FE. Never fails: any bytes
  // give a document that serialises back to the same bytes.
  static IniFile DeBytes(std::string_view bytes);

  // A missing or unreadable file (a directory, no permission) gives an empty document.
  static IniFile Carrega(const std::string& caminho);

  // Same, but only a missing file gives an empty document; a file that exists and cannot
  // be read raises EDEDeException("Unable to write to <caminho>"), so that a save never
  // replaces content it could not see.
  static IniFile CarregaParaGravar(const std::string& caminho);

  // The value of the first matching key of the first matching section (names without
  // regard to ASCII letter case): the text after the first "=", blanks and tabs trimmed,
  // one pair of enclosing identical quotes (" or ') removed. Nothing when absent.
  std::optional<std::string> Le(std::string_view secao, std::string_view chave) const;

  // Replaces the first matching key line with "Chave=valor", or inserts it after the last
  // key line of the section, or appends the section and the key at the end of the file.
  // Raises std::invalid_argument when PodeGravar(valor) is false or a name could not be
  // read back as written (empty, line breaks, "=" in a key, "]" in a section).
  void Grava(std::string_view secao, std::string_view chave, std::string_view valor);

  // Whether the file's encoding can hold the UTF-8 text (false for invalid UTF-8).
  bool PodeCodificar(std::string_view texto) const;
  // Whether Grava accepts the value: no CR, LF or NUL and PodeCodificar.
  bool PodeGravar(std::string_view valor) const;

  Codificacao CodificacaoDoArquivo() const { return codificacao_; }

  ByteString Serializa() const;

  // Replaces the file atomically with Serializa() (see util/atomic_file.h).
  void Salva(const std::string& caminho) const;

 private:
  enum class Tipo { Outra, Secao, Chave };
  struct Linha {
    ByteString conteudo;  // as in the file, without the line end
    ByteString fim;       // CR LF, LF, CR, or empty on a last line without one
    std::string texto;    // conteudo decoded to UTF-8
    Tipo tipo = Tipo::Outra;
    std::string nome;  // section or key name, trimmed
  };

  static Linha Analisa(ByteString conteudo, ByteString fim, std::string texto);
  ByteString Codifica(std::string_view texto) const;
  Linha LinhaNova(std::string texto) const;
  // Index of the header of the first matching section.
  std::optional<size_t> Secao(std::string_view secao) const;
  void GaranteFimDaUltimaLinha();

  Codificacao codificacao_ = Codificacao::Cp1252;
  ByteString bom_;  // FF FE of a UTF-16LE file
  std::vector<Linha> linhas_;
  ByteString sobra_;  // odd last byte of a UTF-16LE file, kept at the very end
};

}  // namespace balvira
