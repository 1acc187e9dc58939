// The Windows print spooler: EnumPrintersW for the local and connected printers,
// GetDefaultPrinterW, and one job of datatype "RAW" whose bytes reach the printer as sent.
#include "device/print_spooler.h"

#include <windows.h>
#include <winspool.h>

#include <vector>

#include "util/oserror.h"
#include "util/wide_win32.h"

namespace balvira {
namespace {

// Must be called right after the failing API call, before any other call can replace the thread's
// last error.
std::string UltimoErro() { return DescricaoErroSistema(static_cast<int>(::GetLastError())); }

TImpressao Falha(TResultadoImpressao resultado, std::string motivo) { return {resultado, std::move(motivo)}; }

// Owns one printer handle, opened with PRINTER_ACCESS_USE, which is enough to submit jobs. On
// failure h_ stays null and nothing else runs, so GetLastError still holds the reason for the
// caller.
class Impressora {
 public:
  explicit Impressora(const std::wstring& nome) {
    PRINTER_DEFAULTSW padrao{};
    padrao.DesiredAccess = PRINTER_ACCESS_USE;
    if (!::OpenPrinterW(const_cast<wchar_t*>(nome.c_str()), &h_, &padrao)) h_ = nullptr;
  }
  ~Impressora() {
    if (h_ != nullptr) ::ClosePrinter(h_);
  }
  Impressora(const Impressora&) = delete;
  Impressora& operator=(const Impressora&) = delete;
  HANDLE h() const { return h_; }

 private:
  HANDLE h_ = nullptr;
};

// A paused queue takes the job and holds it: refused here, as an error the operator sees.
std::string MotivoDeFilaParada(HANDLE h) {
  DWORD tamanho = 0;
  ::GetPrinterW(h, 6, nullptr, 0, &tamanho);
  // The first call, with no buffer, only learns the size. Zero means the status cannot be read,
  // and that is treated as "not stopped" so the job itself reports any problem.
  if (tamanho == 0) return {};
  std::vector<BYTE> buf(tamanho);
  if (!::GetPrinterW(h, 6, buf.data(), tamanho, &tamanho)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_6*>(buf.data());
  // Only the PAUSED bit refuses the job; other status bits pass.
  return (info->dwStatus & PRINTER_STATUS_PAUSED) ? "fila de impressão parada" : std::string();
}

}  // namespace

TImpressorasInstaladas LeImpressorasInstaladas() {
  TImpressorasInstaladas lista;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  // Two-call pattern: the first EnumPrintersW only fills tamanho. When that is zero, buf stays
  // empty and the loop is skipped, so the result is an empty list with no Motivo.
  DWORD tamanho = 0, quantas = 0;
  ::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &tamanho, &quantas);
  std::vector<BYTE> buf(tamanho);
  if (tamanho > 0 && !::EnumPrintersW(flags, nullptr, 4, buf.data(), tamanho, &tamanho, &quantas)) {
    lista.Motivo = UltimoErro();
    return lista;
  }
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buf.data());
  for (DWORD i = 0; tamanho > 0 && i < quantas; ++i)
    if (info[i].pPrinterName != nullptr) lista.Nomes.push_back(Estreito(info[i].pPrinterName));
  OrdenaImpressoras(lista.Nomes);
  DWORD n = 0;
  ::GetDefaultPrinterW(nullptr, &n);
  // n counts the terminating null. For a default named "HP", n is 3 and the resize keeps 2
  // characters.
  std::wstring padrao(n, L'\0');
  if (n > 0 && ::GetDefaultPrinterW(padrao.data(), &n)) {
    padrao.resize(n > 0 ? n - 1 : 0);
    // Padrao stays -1 when there is no default or the default is missing from the enumerated list.
    lista.Padrao = PosicaoDaImpressora(lista.Nomes, Estreito(padrao));
  }
  return lista;
}

TImpressao ImprimeRAW(const std::string& impressora, const std::string& documento, const ByteString& dados) {
  Impressora p(Largo(impressora));
  if (p.h() == nullptr) {
    // GetLastError is read straight after the failed OpenPrinterW. An invalid name maps to
    // NaoEncontrada; any other failure maps to Falhou.
    const bool naoExiste = ::GetLastError() == ERROR_INVALID_PRINTER_NAME;
    return Falha(naoExiste ? TResultadoImpressao::NaoEncontrada : TResultadoImpressao::Falhou, UltimoErro());
  }
  if (std::string parada = MotivoDeFilaParada(p.h()); !parada.empty())
    return Falha(TResultadoImpressao::Falhou, parada);

  std::wstring nomeDoc = Largo(documento);
  // A writable array, because DOC_INFO_1W holds non-const pointers.
  wchar_t tipo[] = L"RAW";
  DOC_INFO_1W doc{nomeDoc.data(), nullptr, tipo};
  const DWORD job = ::StartDocPrinterW(p.h(), 1, reinterpret_cast<BYTE*>(&doc));
  if (job == 0) return Falha(TResultadoImpressao::Falhou, UltimoErro());
  bool ok = ::StartPagePrinter(p.h()) != 0;
  size_t enviados = 0;
  while (ok && enviados < dados.size()) {
    DWORD n = 0;
    ok = ::WritePrinter(p.h(), const_cast<char*>(dados.data() + enviados),
                        static_cast<DWORD>(std::min<size_t>(dados.size() - enviados, 0x7FFFFFFF)), &n) &&
         n > 0;
    enviados += n;
  }
  // The reason is captured before EndPagePrinter can overwrite the last error.
  std::string motivo = ok ? std::string() : UltimoErro();
  // EndPagePrinter runs even after a failed write, so the page is closed before the job is
  // deleted.
  ok = ::EndPagePrinter(p.h()) && ok;
  if (!ok) {
    if (motivo.empty()) motivo = UltimoErro();
    ::SetJobW(p.h(), job, 0, nullptr, JOB_CONTROL_DELETE);  // never half a job on the printer
    ::EndDocPrinter(p.h());
    return Falha(TResultadoImpressao::Falhou, motivo);
  }
  // A failure at EndDocPrinter, after all the data was sent, is still reported as not printed.
  if (!::EndDocPrinter(p.h())) return Falha(TResultadoImpressao::Falhou, UltimoErro());
  return {TResultadoImpressao::Impresso, {}};
}

}  // namespace balvira
