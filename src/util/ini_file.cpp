/*
 * Keeps an INI file as raw lines, each with its original bytes, line end and decoded text, so a
 * write rewrites only the key's line and other lines keep their bytes. DeBytes reads two-byte
 * units after a UTF-16LE mark and otherwise decodes through Cp1252ParaTexto. It splits lines with
 * Divide and types each one with Analisa. Le and Grava find sections and keys by name, ignoring
 * ASCII case; Salva hands the serialised bytes to GravaArquivoAtomico.
 */
#include "util/ini_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "util/atomic_file.h"
#include "util/codepage.h"
#include "util/errors.h"

namespace balvira {
namespace {

constexpr std::string_view kBomUtf16Le = "\xFF\xFE";

bool Branco(char c) { return c == ' ' || c == '\t'; }

std::string_view Apara(std::string_view t) {
  while (!t.empty() && Branco(t.front())) t.remove_prefix(1);
  while (!t.empty() && Branco(t.back())) t.remove_suffix(1);
  return t;
}

char MinusculaAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool MesmoNome(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (MinusculaAscii(a[i]) != MinusculaAscii(b[i])) return false;
  return true;
}

bool TemQuebraOuNul(std::string_view t) {
  // The explicit length 3 puts the NUL in the set; the plain literal would end before it.
  return t.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A line of the file in its raw form: content and line end as they were.
struct Pedaco {
  ByteString conteudo;
  ByteString fim;
};

// Splits on CR LF, LF or CR. `largura` is the code unit size (1 or 2, little endian), so a
// UTF-16LE file splits only on whole units.
std::vector<Pedaco> Divide(std::string_view bytes, size_t largura) {
  // Units are little endian, so the single character 0x0D0A, stored as bytes 0A 0D, is never taken
  // for a line break.
  auto unidade = [&](size_t i) -> unsigned {
    unsigned u = static_cast<unsigned char>(bytes[i]);
    if (largura == 2) u |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    return u;
  };
  std::vector<Pedaco> pedacos;
  size_t inicio = 0;
  size_t i = 0;
  while (i + largura <= bytes.size()) {
    const unsigned u = unidade(i);
    if (u != '\r' && u != '\n') {
      i += largura;
      continue;
    }
    size_t fimDaQuebra = i + largura;
    // CR LF is one break; a lone CR or LF is its own break, so "a\r\rb" gives three lines.
    if (u == '\r' && fimDaQuebra + largura <= bytes.size() && unidade(fimDaQuebra) == '\n')
      fimDaQuebra += largura;
    pedacos.push_back(
        {ByteString(bytes.substr(inicio, i - inicio)), ByteString(bytes.substr(i, fimDaQuebra - i))});
    inicio = i = fimDaQuebra;
  }
  // Text after the last break becomes a line with an empty end; a final break adds no empty line.
  if (inicio < bytes.size()) pedacos.push_back({ByteString(bytes.substr(inicio)), {}});
  return pedacos;
}

// A section name may not hold ']', which would end its header early; a key name may not hold '='
// or start with '[' or ';', since it would read back as another line type.
bool NomeGravavel(std::string_view nome, bool deSecao) {
  const std::string_view aparado = Apara(nome);
  if (aparado.empty() || TemQuebraOuNul(nome)) return false;
  if (deSecao) return nome.find(']') == std::string_view::npos;
  return nome.find('=') == std::string_view::npos && aparado.front() != '[' && aparado.front() != ';';
}

// Only a regular file is read: a directory cannot be, and a FIFO would block the reader.
std::optional<ByteString> LeBytes(const std::string& caminho) {
  std::error_code erro;
  if (!std::filesystem::is_regular_file(caminho, erro)) return std::nullopt;
  try {
    std::ifstream arquivo(caminho, std::ios::binary);
    if (!arquivo) return std::nullopt;
    ByteString bytes((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    if (arquivo.bad()) return std::nullopt;
    return bytes;
  } catch (const std::exception&) {  // the stream buffer reports read errors by throwing
    return std::nullopt;
  }
}

}  // namespace

// A header needs ']' after '['; "[abc=1" has none and becomes key "[abc". Text after ']' is
// ignored, so "[Balanca] ; x" is section Balanca.
IniFile::Linha IniFile::Analisa(ByteString conteudo, ByteString fim, std::string texto) {
  Linha linha{std::move(conteudo), std::move(fim), std::move(texto), Tipo::Outra, {}};
  const std::string_view aparado = Apara(linha.texto);
  if (aparado.empty() || aparado.front() == ';') return linha;
  if (aparado.front() == '[') {
    const size_t fecha = aparado.find(']');
    if (fecha != std::string_view::npos) {
      linha.tipo = Tipo::Secao;
      linha.nome = Apara(aparado.substr(1, fecha - 1));
      return linha;
    }
  }
  // The name ends at the first '=', so "a=b=c" is key "a" with value "b=c".
  const size_t igual = aparado.find('=');
  if (igual != std::string_view::npos) {
    linha.tipo = Tipo::Chave;
    linha.nome = Apara(aparado.substr(0, igual));
  }
  return linha;
}

IniFile IniFile::DeBytes(std::string_view bytes) {
  IniFile ini;
  size_t largura = 1;
  // Only a UTF-16LE mark switches to two-byte units; every other file is split as single bytes.
  if (bytes.starts_with(kBomUtf16Le)) {
    ini.codificacao_ = Codificacao::Utf16Le;
    ini.bom_ = kBomUtf16Le;
    bytes.remove_prefix(kBomUtf16Le.size());
    if (bytes.size() % 2 != 0) {
      // An odd last byte is set aside in sobra_ and written back last by Serializa, so saving
      // keeps it.
      ini.sobra_ = bytes.back();
      bytes.remove_suffix(1);
    }
    largura = 2;
  }
  for (auto& p : Divide(bytes, largura)) {
    std::string texto = largura == 2 ? Utf16LeParaTexto(p.conteudo) : Cp1252ParaTexto(p.conteudo);
    ini.linhas_.push_back(Analisa(std::move(p.conteudo), std::move(p.fim), std::move(texto)));
  }
  return ini;
}

IniFile IniFile::Carrega(const std::string& caminho) {
  auto bytes = LeBytes(caminho);
  return bytes ? DeBytes(*bytes) : IniFile();
}

IniFile IniFile::CarregaParaGravar(const std::string& caminho) {
  std::error_code erro;
  // Only a missing file starts empty; a file that exists but cannot be read throws, rather than
  // yielding empty lines that a save would write over it.
  if (std::filesystem::status(caminho, erro).type() == std::filesystem::file_type::not_found)
    return IniFile();
  auto bytes = LeBytes(caminho);
  if (!bytes) throw EDEDeException("Unable to write to " + caminho);
  return DeBytes(*bytes);
}

// The first header with the name wins; keys under a repeated header later on are neither read nor
// written.
std::optional<size_t> IniFile::Secao(std::string_view secao) const {
  for (size_t i = 0; i < linhas_.size(); ++i)
    if (linhas_[i].tipo == Tipo::Secao && MesmoNome(linhas_[i].nome, secao)) return i;
  return std::nullopt;
}

std::optional<std::string> IniFile::Le(std::string_view secao, std::string_view chave) const {
  const auto cabecalho = Secao(secao);
  if (!cabecalho) return std::nullopt;
  // The search stops at the next header, so a key counts only in its own block.
  for (size_t i = *cabecalho + 1; i < linhas_.size() && linhas_[i].tipo != Tipo::Secao; ++i) {
    const Linha& linha = linhas_[i];
    if (linha.tipo != Tipo::Chave || !MesmoNome(linha.nome, chave)) continue;
    // The value follows the first '=' with blanks trimmed; one pair of matching quotes is removed,
    // so 'x' reads as x while 'x stays as written.
    std::string_view valor = Apara(std::string_view(linha.texto).substr(linha.texto.find('=') + 1));
    if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') && valor.back() == valor.front())
      valor = valor.substr(1, valor.size() - 2);
    return std::string(valor);
  }
  return std::nullopt;
}

bool IniFile::PodeCodificar(std::string_view texto) const {
  return codificacao_ == Codificacao::Utf16Le ? TextoParaUtf16Le(texto).has_value()
                                              : TextoParaCp1252(texto).has_value();
}

bool IniFile::PodeGravar(std::string_view valor) const {
  return !TemQuebraOuNul(valor) && PodeCodificar(valor);
}

ByteString IniFile::Codifica(std::string_view texto) const {
  auto bytes = codificacao_ == Codificacao::Utf16Le ? TextoParaUtf16Le(texto) : TextoParaCp1252(texto);
  if (!bytes) throw std::invalid_argument("IniFile: text the file's encoding cannot hold");
  return *bytes;
}

IniFile::Linha IniFile::LinhaNova(std::string texto) const {
  ByteString conteudo = Codifica(texto);
  // New lines always end in CR LF, in the file's own encoding, whatever ends the other lines.
  return Analisa(std::move(conteudo), Codifica("\r\n"), std::move(texto));
}

void IniFile::GaranteFimDaUltimaLinha() {
  // Without this, text appended after a last line that has no line end would join that line.
  if (!linhas_.empty() && linhas_.back().fim.empty()) linhas_.back().fim = Codifica("\r\n");
}

void IniFile::Grava(std::string_view secao, std::string_view chave, std::string_view valor) {
  // Every check runs before any change, so a refused call leaves the lines untouched.
  if (!NomeGravavel(secao, true) || !NomeGravavel(chave, false) || !PodeCodificar(secao) ||
      !PodeCodificar(chave) || !PodeGravar(valor))
    throw std::invalid_argument("IniFile: section, key or value cannot be written");
  std::string texto;
  texto.append(chave).append("=").append(valor);

  const auto cabecalho = Secao(secao);
  if (!cabecalho) {
    GaranteFimDaUltimaLinha();
    linhas_.push_back(LinhaNova("[" + std::string(secao) + "]"));
    linhas_.push_back(LinhaNova(std::move(texto)));
    return;
  }
  // A new key goes after the section's last key line, ahead of trailing blank or comment lines;
  // with no keys, it goes right after the header.
  size_t ultimaChave = *cabecalho;
  for (size_t i = *cabecalho + 1; i < linhas_.size() && linhas_[i].tipo != Tipo::Secao; ++i) {
    if (linhas_[i].tipo != Tipo::Chave) continue;
    if (MesmoNome(linhas_[i].nome, chave)) {
      // The whole line is rewritten as "chave=valor", dropping its old spacing; later duplicates
      // of the key stay untouched.
      linhas_[i] = LinhaNova(std::move(texto));
      return;
    }
    ultimaChave = i;
  }
  if (ultimaChave + 1 == linhas_.size()) GaranteFimDaUltimaLinha();
  linhas_.insert(linhas_.begin() + static_cast<std::ptrdiff_t>(ultimaChave + 1), LinhaNova(std::move(texto)));
}

ByteString IniFile::Serializa() const {
  size_t tamanho = bom_.size() + sobra_.size();
  for (const auto& l : linhas_) tamanho += l.conteudo.size() + l.fim.size();
  ByteString bytes;
  bytes.reserve(tamanho);
  bytes += bom_;
  for (const auto& l : linhas_) bytes.append(l.conteudo).append(l.fim);
  bytes += sobra_;
  return bytes;
}

void IniFile::Salva(const std::string& caminho) const { GravaArquivoAtomico(caminho, Serializa()); }

}  // namespace balvira
