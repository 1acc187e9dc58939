// Opening, locking and writing log and data files; the local time of a log stamp. A file is
// held without write sharing while it is written, so a second writer is refused.
#include <windows.h>

#include <ctime>
#include <filesystem>
#include <system_error>

#include "util/logfile.h"
#include "util/logfile_os.h"
#include "util/oserror.h"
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

[[noreturn]] void FalhaSistema(const std::string& oQue, const std::string& caminho, DWORD erro) {
  FalhaDeArquivo(oQue, caminho, DescricaoErroSistema(static_cast<int>(erro)));
}

void CriaPastas(const std::filesystem::path& pasta) {
  if (pasta.empty()) return;
  std::error_code erro;
  std::filesystem::create_directories(pasta, erro);
  if (erro) FalhaDeArquivo("Não foi possível criar a pasta", Estreito(pasta.wstring()), erro.message());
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
    if (erro == ERROR_SHARING_VIOLATION) FalhaDeArquivo("Não foi possível abrir o arquivo", arquivo, "em uso por outro gravador");
    FalhaSistema("Não foi possível abrir o arquivo", arquivo, erro);
  }
  // A device name (NUL, COM1, LPT1) opens the device itself: never a log.
  if (::GetFileType(arq.h()) != FILE_TYPE_DISK)
    FalhaDeArquivo("Não foi possível abrir o arquivo", arquivo, "não é um arquivo comum");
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

std::tm TempoLocal(std::time_t instante) {
  std::tm tm{};
  ::localtime_s(&tm, &instante);
  return tm;
}

}  // namespace balvira
