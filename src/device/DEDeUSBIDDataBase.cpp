/*
 * Loads a USB id table, from a file when one can be read and otherwise from the built-in copy, and
 * answers lookups by vendor and product id. Load converts the bytes into a form the INI reader
 * takes. FindDeviceByID loads the table on first use. FLoaded records whether a table is present;
 * Clear resets it, and SetFileName loads again.
 */
#include "device/DEDeUSBIDDataBase.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "device/DEDeUSBIDPadrao.h"
#include "util/codepage.h"
#include "util/decimal.h"
#include "util/errors.h"
#include "util/paths.h"
#include "util/text.h"

namespace balvira {
namespace {

constexpr std::string_view kArquivo = "DEDeUSBID.ini";
constexpr std::string_view kRecurso = "DEDeUSBID";
constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomUtf16Le = "\xFF\xFE";

bool ArquivoComum(const std::string& nome) {
  std::error_code erro;
  return !nome.empty() && std::filesystem::is_regular_file(nome, erro);
}

std::optional<ByteString> LeArquivo(const std::string& nome) {
  std::ifstream in(nome, std::ios::binary);
  if (!in) return std::nullopt;
  try {
    ByteString bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error part-way through gives nothing rather than a partial table.
    if (in.bad()) return std::nullopt;
    return bytes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Valid UTF-8 with at least one character beyond ASCII: an editor on Linux wrote it.
bool Utf8ComAcentos(std::string_view bytes) {
  bool acento = false;
  for (size_t p = 0; p < bytes.size();) {
    // Any byte at or above 0x80 marks a non-ASCII character, but one invalid sequence anywhere
    // makes the whole text count as not UTF-8.
    if (static_cast<unsigned char>(bytes[p]) >= 0x80) acento = true;
    if (!ProximoCodigoUtf8(bytes, p)) return false;
  }
  return acento;
}

// The table in the form the INI reader takes (Windows-1252, or UTF-16LE with its BOM).
IniFile Analisa(std::string_view bytes) {
  // UTF-16LE is passed on with its BOM. A UTF-8 BOM is removed, and UTF-8 holding non-ASCII
  // characters is converted approximately to Windows-1252. ASCII text and anything that is not
  // valid UTF-8 is passed on unchanged.
  if (bytes.starts_with(kBomUtf16Le)) return IniFile::DeBytes(bytes);
  if (bytes.starts_with(kBomUtf8)) bytes.remove_prefix(kBomUtf8.size());
  if (Utf8ComAcentos(bytes)) return IniFile::DeBytes(TextoParaCp1252Aproximado(bytes));
  return IniFile::DeBytes(bytes);
}

std::string AparaBrancos(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return std::string(t);
}

int32_t InteiroOuZero(const std::vector<std::string>& campos, size_t i) {
  if (i >= campos.size()) return 0;
  return LeInteiro(AparaBrancos(campos[i])).value_or(0);
}

void ConfereId(const char* campo, const std::string& id) {
  if (!SoHexadecimal(id)) throw EDEDeException(TextoNativo(std::string(campo) + " inválido [" + id + "]"));
}

}  // namespace

TDEDeUSBIDDataBase::TDEDeUSBIDDataBase(const std::string& ADataBaseFileName, const std::string& AResourceName)
    : FFileName(ADataBaseFileName.empty() ? NomeArquivoPadrao() : ADataBaseFileName),
      FResourceName(AResourceName.empty() ? std::string(kRecurso) : AResourceName) {}

std::string TDEDeUSBIDDataBase::NomeArquivoPadrao() {
  const std::string pasta = PastaConfiguracao();
  // Without a configuration folder the name is empty, so Load goes straight to the built-in table.
  return pasta.empty() ? std::string() : pasta + std::string(kArquivo);
}

void TDEDeUSBIDDataBase::Clear() {
  FIni.reset();
  FLoaded = false;
}

bool TDEDeUSBIDDataBase::Load() {
  Clear();
  // A file that exists but cannot be read leaves the built-in table in force rather than
  // no table at all.
  std::optional<ByteString> bytes;
  if (ArquivoComum(FFileName)) bytes = LeArquivo(FFileName);
  if (!bytes) {
    if (auto embutida = TabelaUSBIDEmbutida(FResourceName)) bytes = ByteString(*embutida);
  }
  // With neither a file nor a built-in table, FIni stays empty and Load returns false.
  if (bytes) FIni = Analisa(*bytes);
  FLoaded = FIni.has_value();
  return FLoaded;
}

void TDEDeUSBIDDataBase::SetFileName(const std::string& value) {
  // Setting the current name again neither checks nor loads. An empty name is accepted and makes
  // Load use the built-in table.
  if (value == FFileName) return;
  if (!value.empty() && !ArquivoComum(value))
    throw EDEDeException(TextoNativo("Arquivo: " + value + " não encontrado"));
  FFileName = value;
  Load();
}

bool TDEDeUSBIDDataBase::FindDeviceByID(const std::string& AVendorID, const std::string& AProductID,
                                        std::string& AVendorName, std::string& AProductModel,
                                        int32_t& ADEDeProtocol, TDEDeUSBHardwareType& ADeviceKind) {
  AVendorName.clear();
  AProductModel.clear();
  ADEDeProtocol = 0;
  ADeviceKind = TDEDeUSBHardwareType::htUnknown;
  // The ids are checked before any load, so an invalid id raises even when no table exists.
  ConfereId("VendorID", AVendorID);
  ConfereId("ProductID", AProductID);
  if (!FLoaded) Load();
  // An empty vendor id finds nothing, even with a table loaded.
  if (!FIni || AVendorID.empty()) return false;

  AVendorName = FIni->Le("Vendors", AVendorID).value_or("");
  const std::string produto = AProductID.empty() ? std::string() : FIni->Le(AVendorID, AProductID).value_or("");
  std::vector<std::string> campos;
  // For example, "Model X;1;5" gives the model "Model X", kind 1 (htPOSPrinter) and protocol 5.
  AdicionaCamposDelimitados(produto, ';', campos, '\0');
  if (!campos.empty()) AProductModel = campos[0];
  // A kind of 9 is not a member, so it leaves htUnknown.
  const auto tipo = static_cast<TDEDeUSBHardwareType>(InteiroOuZero(campos, 1));
  if (MembroValido(tipo)) ADeviceKind = tipo;
  ADEDeProtocol = InteiroOuZero(campos, 2);
  // A known vendor with an unknown product still returns true, with an empty model.
  return !AVendorName.empty() || !AProductModel.empty();
}

}  // namespace balvira
