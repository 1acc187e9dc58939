#pragma once
// The back end for printer queues ("RAW:" + printer name, "*" for the default printer, or
// a port name that is an installed printer's name): each send is one print job whose bytes
// reach the printer unchanged. Nothing stays open between sends, and there is nothing to
// read. It also lists the installed printers for the port search and the type deduction.

#include <cstdint>
#include <string>
#include <vector>

#include "device/DEDeDeviceClass.h"
#include "device/DEDeDevicePapeis.h"
#include "device/printer_list.h"

namespace balvira {

class TDEDeDeviceRaw final : public TDEDeDeviceClass, public IDEDeImpressoras {
 public:
  explicit TDEDeDeviceRaw(TDEDeDevice* AOwner);

  const char* ClassName() const override { return "TDEDeDeviceRaw"; }

  // Checks that the port designates a printer; opens nothing.
  void Conectar(const std::string& APorta, int32_t ATimeOutMilissegundos) override;
  // One RAW job named after the facade's NomeDocumento (none for an empty string). Raises "Impressora não encontrada
  // [<name>]" when the queue cannot be reached, and "Erro ao enviar dados para a impressora
  // [<name>]: <reason>" when the spooler refuses the job or the queue is stopped.
  void EnviaString(const ByteString& AString) override;

  std::vector<std::string> ImpressorasInstaladas() override;
  void AcharPortasRAW(std::vector<std::string>& AStringList) override;
  // Position of the installed printer of that name, letter case ignored; -1 when none.
  int32_t GetLabelPrinterIndex(const std::string& APrinterName);
  // Position of the printer the port designates: by name, then by a network printer's
  // share name; "*" the default printer, or the first when none is set. Raises "Impressora
  // não encontrada [<name>]" or "Erro Nenhuma impressora Padrão foi detectada".
  int32_t GetPrinterIndex();

 private:
  // The printer list and the position in it of the printer the port designates.
  struct Selecao {
    TImpressorasInstaladas Lista;
    int32_t Indice = -1;
  };
  Selecao SelecionaImpressora();
  // Writes why the printer list is empty, when it could not be read.
  void GravaMotivo(const TImpressorasInstaladas& lista);
};

}  // namespace balvira
