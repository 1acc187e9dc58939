/*
 * Checks and stores each USB device record's ids, asks the owning list's database for vendor name,
 * model, protocol and kind at most once per pair of ids, and builds display names from those
 * answers. The list owns its records through unique pointers, and each record reaches the database
 * through its owner pointer, so a record without an owner keeps its defaults. Lookup by
 * description masks the serial port named in parentheses, so a description with "(COM7)" compares
 * equal to the same one with "(COM9)".
 */
#include "device/DEDeUSBWinDevice.h"

#include "device/DEDeSerialParams.h"
#include "util/errors.h"
#include "util/text.h"

namespace balvira {
namespace {

// The error text carries the value as given; only the stored copy is lower-cased.
std::string IdConferido(const char* campo, const std::string& valor) {
  if (!SoHexadecimal(valor)) throw EDEDeException(TextoNativo(std::string(campo) + " inválido [" + valor + "]"));
  return Minusculas(valor);
}

void Acrescenta(std::string& nome, const std::string& pedaco) {
  // A piece that is blank once control characters are trimmed adds nothing, not even the
  // separator; otherwise the untrimmed piece is appended.
  if (AparaControles(pedaco).empty()) return;
  if (!nome.empty()) nome += ", ";
  nome += pedaco;
}

}  // namespace

// ---- The record ----------------------------------------------------------------------

void TDEDeUSBWinDevice::CarregaDescricoes() {
  if (FDescriptionsLoaded) return;
  // The flag is set before the query, so a record without an owner also counts as loaded and keeps
  // its default answers until new ids clear the flag.
  FDescriptionsLoaded = true;
  if (FOwner == nullptr) return;
  FOwner->Database().FindDeviceByID(FVendorID, FProductID, FVendorName, FProductModel, FDEDeProtocol,
                                    FDeviceKind);
}

TDEDeUSBHardwareType TDEDeUSBWinDevice::DeviceKind() {
  CarregaDescricoes();
  return FDeviceKind;
}

int32_t TDEDeUSBWinDevice::DEDeProtocol() {
  CarregaDescricoes();
  return FDEDeProtocol;
}

const std::string& TDEDeUSBWinDevice::VendorName() {
  CarregaDescricoes();
  return FVendorName;
}

const std::string& TDEDeUSBWinDevice::ProductModel() {
  CarregaDescricoes();
  return FProductModel;
}

// New ids name another device, so the answers kept for the old ones no longer hold.
void TDEDeUSBWinDevice::SetVendorID(const std::string& value) {
  FVendorID = IdConferido("VendorID", value);
  FDescriptionsLoaded = false;
}

void TDEDeUSBWinDevice::SetProductID(const std::string& value) {
  FProductID = IdConferido("ProductID", value);
  FDescriptionsLoaded = false;
}

void TDEDeUSBWinDevice::SetClassGUID(const std::string& value) { FClassGUID = Minusculas(value); }
void TDEDeUSBWinDevice::SetGUID(const std::string& value) { FGUID = Minusculas(value); }

std::string TDEDeUSBWinDevice::DeviceDEDeName() {
  std::string nome;
  // A model with a comma of its own stands alone, e.g. model "Acme, X1" gives just "Acme, X1".
  if (ProductModel().find(',') == std::string::npos) Acrescenta(nome, VendorName());
  Acrescenta(nome, ProductModel());
  // A device the database does not know, e.g. ids "0fe6" and "811e", gets "0fe6, 811e".
  if (nome.empty()) nome = FVendorID + ", " + FProductID;
  return nome;
}

std::string TDEDeUSBWinDevice::DeviceName() {
  std::string nome = DeviceDEDeName();
  if (FFrendlyName.empty()) return nome;
  const size_t virgula = nome.find(',');
  if (virgula == std::string::npos) return nome;
  const std::string antes = AparaControles(std::string_view(nome).substr(0, virgula));
  const std::string depois = AparaControles(std::string_view(nome).substr(virgula + 1));
  const bool nomePelosIds = virgula == 4 && SoHexadecimal(antes) && SoHexadecimal(depois);
  // Otherwise the friendly name wins only when it starts with the text before the first comma,
  // e.g. "Acme, X1" with friendly name "Acme X1 (/dev/ttyUSB0)".
  if (nomePelosIds || FFrendlyName.starts_with(antes)) return FFrendlyName;
  return nome;
}

// ---- The list ------------------------------------------------------------------------

TDEDeUSBWinDeviceList::TDEDeUSBWinDeviceList(const std::string& ADataBaseFileName)
    : FDataBase(ADataBaseFileName) {}

void TDEDeUSBWinDeviceList::Delete(int32_t i) {
  // An index out of range is ignored without an error.
  if (i < 0 || i >= Count()) return;
  FItens.erase(FItens.begin() + i);
}

TDEDeUSBWinDevice& TDEDeUSBWinDeviceList::New(const std::string& AVendorID, const std::string& AProductID) {
  auto novo = std::make_unique<TDEDeUSBWinDevice>(this);
  // If either setter throws, the unique pointer frees the record before push_back, so the list is
  // unchanged.
  novo->SetVendorID(AVendorID);
  novo->SetProductID(AProductID);
  FItens.push_back(std::move(novo));
  return *FItens.back();
}

int32_t TDEDeUSBWinDeviceList::FindDeviceByGUID(const std::string& AGUID) {
  if (FItens.empty() || AparaControles(AGUID).empty()) return -1;
  const std::string procurado = Minusculas(AGUID);
  for (int32_t i = 0; i < Count(); ++i)
    if (FItens[static_cast<size_t>(i)]->GUID() == procurado) return i;
  return -1;
}

int32_t TDEDeUSBWinDeviceList::FindDeviceByDescription(const std::string& ADeviceName) {
  if (FItens.empty()) return -1;
  // An empty name picks the first record.
  if (ADeviceName.empty()) return 0;
  const std::string procurado = Maiusculas(MascaraPortaNaDescricao(ADeviceName));
  for (int32_t i = 0; i < Count(); ++i) {
    const std::string nome = MascaraPortaNaDescricao(FItens[static_cast<size_t>(i)]->DeviceName());
    // Compares only a prefix, so "EPSON" finds "Epson, TM-T20".
    if (Maiusculas(nome.substr(0, ADeviceName.size())) == procurado) return i;
  }
  return -1;
}

// ---- Port names inside descriptions ------------------------------------------------------

std::string NomePortaNaDescricao(std::string_view descricao) {
  // The COM form is tried first; otherwise the text from the first "(/" up to the next ")" is
  // taken.
  if (std::string com = ExtraiNomeCOM(descricao); !com.empty()) return com;
  const size_t abre = descricao.find("(/");
  if (abre == std::string_view::npos) return {};
  const size_t fecha = descricao.find(')', abre + 1);
  if (fecha == std::string_view::npos) return {};
  // For "Acme X1 (/dev/ttyUSB0)" this gives "/dev/ttyUSB0", starting just after the parenthesis.
  return std::string(descricao.substr(abre + 1, fecha - abre - 1));
}

std::string MascaraPortaNaDescricao(std::string_view descricao) {
  const std::string nome = NomePortaNaDescricao(descricao);
  if (nome.empty()) return std::string(descricao);
  std::string resultado;
  size_t inicio = 0;
  // The search resumes after each replaced name, so every occurrence goes, e.g. "Acme X1
  // (/dev/ttyUSB0)" becomes "Acme X1 (VCOM)".
  for (size_t p = descricao.find(nome); p != std::string_view::npos; p = descricao.find(nome, inicio)) {
    resultado.append(descricao.substr(inicio, p - inicio)).append("VCOM");
    inicio = p + nome.size();
  }
  return resultado.append(descricao.substr(inicio));
}

}  // namespace balvira
