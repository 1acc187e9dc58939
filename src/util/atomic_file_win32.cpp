// Atomic replace on Windows: a temporary file beside the target, flushed to the disk, then
// ReplaceFileW over an existing target (which keeps its attributes and security) or
// MoveFileExW for a new one, both writing through.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "util/atomic_file.h"
#include "util/errors.h"
#include "util/wide_win32.h"

namespace balvira {
namespace {

constexpr int kMaxTentativasNome = 100;

std::wstring NomeTemporario(const std::wstring& alvo, int tentativa) {
  static std::atomic<unsigned> contador{0};
  wchar_t sufixo[48];
  std::swprintf(sufixo, 48, L".tmp%lx%x%x", ::GetCurrentProcessId(), contador.fetch_add(1),
                static_cast<unsigned>(tentativa));
  return alvo + sufixo;
}

HANDLE CriaTemporario(const std::wstring& alvo, std::wstring& nome) {
  for (int i = 0; i < kMaxTentativasNome; ++i) {
    nome = NomeTemporario(alvo, i);
    HANDLE h = ::CreateFileW(nome.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

bool EscreveTudo(HANDLE h, std::string_view conteudo) {
  while (!conteudo.empty()) {
    DWORD n = 0;
    if (!::WriteFile(h, conteudo.data(), static_cast<DWORD>(conteudo.size()), &n, nullptr) || n == 0) return false;
    conteudo.remove_prefix(n);
  }
  return true;
}

bool Substitui(const std::wstring& alvo, std::string_view conteudo) {
  const DWORD atributos = ::GetFileAttributesW(alvo.c_str());
  const bool existe = atributos != INVALID_FILE_ATTRIBUTES;
  if (!existe && ::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  // A read-only file is a refusal to be written; a folder is not a file to replace.
  if (existe && (atributos & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) return false;

  std::wstring temporario;
  HANDLE h = CriaTemporario(alvo, temporario);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = EscreveTudo(h, conteudo) && ::FlushFileBuffers(h);
  ok = ::CloseHandle(h) && ok;
  if (ok) {
    ok = existe ? ::ReplaceFileW(alvo.c_str(), temporario.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                 nullptr, nullptr) != 0
                : ::MoveFileExW(temporario.c_str(), alvo.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!ok) ::DeleteFileW(temporario.c_str());
  return ok;
}

}  // namespace

void GravaArquivoAtomico(const std::string& caminho, std::string_view conteudo) {
  if (!Substitui(Largo(caminho), conteudo)) throw EDEDeException("Unable to write to " + caminho);
}

}  // namespace balvira
