// Opening, locking and writing log and data files; the local time of a log stamp. A file is
// held without write sharing while it is written, so a second writer is refused.
#include <windows.h>

#include <ctime>
#include <filesystem>
#include <system_error>

#include "util/errors.h"
#include "util/logfile.h"
#include "util/oserror.h"
#include "util/text.h"
#include "util/wide_win32.h"

namespace balvira {
namespace {

class ArquivoAberto {
 public:
  explicit ArquivoAberto(HANDLE h) : h_(h) {}
  ~ArquivoAberto() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  ArquivoAberto(const ArquivoAberto&) = delete;
  ArquivoAberto& operator=(const ArquivoAberto&) = delete;
  HANDLE h() const { return h_; }
  bool Fecha() {
    const bool ok = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

[[noreturn]] void Falha(const std::string& oQue, const std::string& caminho, const std::string& motivo) {
  throw EDEDeException(TextoNativo(oQue + " \"" + caminho + "\": " + motivo));
}

[[noreturn]] void FalhaSistema(const std::string& oQue, const std::string& caminho, DWORD erro) {
  Falha(oQue, caminho, DescricaoErroSistema(static_cast<int>(erro)));
}

void CriaPastas(const std::filesystem::path& pasta) {
  if (pasta.empty()) return;
  std::error_code erro;
  std::filesystem::create_directories(pasta, erro);
  if (erro) Falha("Não foi possível criar a pasta", Estreito(pasta.wstring()), erro.message());
}

}  // namespace

void GravaArquivo(const std::string& arquivo, std::string_view dados, bool anexar,
                  bool quebraLinha, bool criaPasta) {
  if (arquivo.empty()) return;
  ConfereArquivoDeLog(arquivo);
  const std::wstring nome = Largo(arquivo);
  const bool existia = ::GetFileAttributesW(nome.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (existia && dados.empty()) return;
  if (!existia && criaPasta) CriaPastas(std::filesystem::path(nome).parent_path());

  // Readers may look while it is written; another writer may not open it at all.
  ArquivoAberto arq(::CreateFileW(nome.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (arq.h() == INVALID_HANDLE_VALUE) {
    const DWORD erro = ::GetLastError();
    if (erro == ERROR_SHARING_VIOLATION) Falha("Não foi possível abrir o arquivo", arquivo, "em uso por outro gravador");
    FalhaSistema("Não foi possível abrir o arquivo", arquivo, erro);
  }
  // A device name (NUL, COM1, LPT1) opens the device itself: never a log.
  if (::GetFileType(arq.h()) != FILE_TYPE_DISK)
    Falha("Não foi possível abrir o arquivo", arquivo, "não é um arquivo comum");
  const bool trunca = !(anexar && existia);
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(arq.h(), zero, nullptr, trunca ? FILE_BEGIN : FILE_END) ||
      (trunca && !::SetEndOfFile(arq.h())))
    FalhaSistema("Não foi possível abrir o arquivo", arquivo, ::GetLastError());

  // One write for data and line break, so that a line reaches the file whole.
  std::string bloco(dados);
  if (quebraLinha) bloco += "\r\n";
  std::string_view resto = bloco;
  while (!resto.empty()) {
    DWORD escritos = 0;
    if (!::WriteFile(arq.h(), resto.data(), static_cast<DWORD>(resto.size()), &escritos, nullptr))
      FalhaSistema("Erro ao gravar o arquivo", arquivo, ::GetLastError());
    resto.remove_prefix(escritos);
  }
  if (!arq.Fecha()) FalhaSistema("Erro ao gravar o arquivo", arquivo, ::GetLastError());
}

DataHora DataHoraLocal(std::chrono::system_clock::time_point instante) {
  const auto segundos = std::chrono::floor<std::chrono::seconds>(instante);
  const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(instante - segundos);
  const std::time_t t = std::chrono::system_clock::to_time_t(segundos);
  std::tm tm{};
  ::localtime_s(&tm, &t);
  DataHora d;
  d.ano = tm.tm_year + 1900;
  d.mes = tm.tm_mon + 1;
  d.dia = tm.tm_mday;
  d.hora = tm.tm_hour;
  d.minuto = tm.tm_min;
  d.segundo = tm.tm_sec;
  d.milissegundo = static_cast<int>(resto.count());
  return d;
}

}  // namespace balvira
