/*
 * Implements the printer-queue back end. Each lookup rereads the installed printer list and
 * resolves the port to one position in it through SelecionaImpressora, which matches by name, then
 * by a network printer's share name, and for "*" falls back to the default or first printer.
 * Conectar only runs that resolution, so a bad name fails at activation, and EnviaString resolves
 * again before each job.
 */
#include "device/DEDeDeviceRaw.h"

#include "device/DEDeDevice.h"
#include "device/DEDeSerialParams.h"
#include "device/print_spooler.h"
#include "util/text.h"

namespace balvira {

TDEDeDeviceRaw::TDEDeDeviceRaw(TDEDeDevice* AOwner) : TDEDeDeviceClass(AOwner) {}

void TDEDeDeviceRaw::GravaMotivo(const TImpressorasInstaladas& lista) {
  if (!lista.Motivo.empty()) fpOwner.GravaLogTexto("  Impressoras: " + lista.Motivo);
}

std::vector<std::string> TDEDeDeviceRaw::ImpressorasInstaladas() { return LeImpressorasInstaladas().Nomes; }

void TDEDeDeviceRaw::AcharPortasRAW(std::vector<std::string>& AStringList) {
  const TImpressorasInstaladas lista = LeImpressorasInstaladas();
  GravaMotivo(lista);
  for (const auto& nome : lista.Nomes) AStringList.push_back("RAW:" + nome);
}

int32_t TDEDeDeviceRaw::GetLabelPrinterIndex(const std::string& APrinterName) {
  return PosicaoDaImpressora(LeImpressorasInstaladas().Nomes, APrinterName);
}

TDEDeDeviceRaw::Selecao TDEDeDeviceRaw::SelecionaImpressora() {
  GravaLog("GetPrinterIndex");
  std::string nome = fpPorta;
  // Only the first four characters are upper-cased, so the prefix test ignores letter case:
  // "raw:Zebra" becomes "Zebra", and a name shorter than four characters is compared as it is.
  if (Maiusculas(nome.substr(0, 4)) == "RAW:") nome.erase(0, 4);
  Selecao s{LeImpressorasInstaladas()};
  GravaMotivo(s.Lista);
  if (nome != "*") {
    s.Indice = PosicaoDaImpressora(s.Lista.Nomes, nome);
    if (s.Indice < 0) s.Indice = PosicaoDaImpressoraDeRede(s.Lista.Nomes, nome);
    if (s.Indice < 0) DoException(EDEDeException(TextoNativo("Impressora não encontrada [" + nome + "]")));
  } else if (s.Lista.Padrao >= 0 && s.Lista.Padrao < static_cast<int32_t>(s.Lista.Nomes.size())) {
    s.Indice = s.Lista.Padrao;
  } else if (s.Lista.Nomes.empty()) {
    DoException(EDEDeException(TextoNativo("Erro Nenhuma impressora Padrão foi detectada")));
  } else {
    s.Indice = 0;
  }
  GravaLog("  " + std::to_string(s.Indice));
  return s;
}

int32_t TDEDeDeviceRaw::GetPrinterIndex() { return SelecionaImpressora().Indice; }

void TDEDeDeviceRaw::Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) {
  TDEDeDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  SelecionaImpressora();
}

void TDEDeDeviceRaw::EnviaString(const ByteString& AString) {
  GravaLog("  TDEDeDeviceRaw.EnviaStringWindows");
  const Selecao s = SelecionaImpressora();
  const std::string& impressora = s.Lista.Nomes[static_cast<size_t>(s.Indice)];
  // The spooler refuses a job without data; with nothing to print there is nothing to ask.
  if (AString.empty()) return;
  const TImpressao r = ImprimeRAW(impressora, fpOwner.NomeDocumento(), AString);
  // NaoEncontrada writes the spooler's reason to the log before raising; Falhou puts the reason in
  // the message itself.
  switch (r.Resultado) {
    case TResultadoImpressao::Impresso:
      return;
    case TResultadoImpressao::NaoEncontrada:
      fpOwner.GravaLogTexto("  " + r.Motivo);
      DoException(EDEDeException(TextoNativo("Impressora não encontrada [" + impressora + "]")));
    case TResultadoImpressao::Falhou:
      DoException(EDEDeException(
          TextoNativo("Erro ao enviar dados para a impressora [" + impressora + "]: " + r.Motivo)));
  }
}

}  // namespace balvira
