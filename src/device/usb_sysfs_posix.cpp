// The USB search on Linux: plain reads of sysfs. Nothing is opened but attribute files, so
// the search disturbs no device and needs no privileges.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "device/usb_sysfs.h"
#include "util/text.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;

// Reads the whole attribute file in one pass; a missing or unreadable file gives "", which is how
// absent attributes reach TUSBEncontrado. The text goes through AparaControles before it is
// returned.
std::string LeAtributo(const fs::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) return {};
  std::ostringstream conteudo;
  conteudo << in.rdbuf();
  return AparaControles(conteudo.str());
}

bool Existe(const fs::path& caminho) {
  std::error_code erro;
  // The error_code overload makes an unreadable path count as absent instead of throwing.
  return fs::exists(caminho, erro);
}

std::optional<fs::path> Resolve(const fs::path& caminho) {
  std::error_code erro;
  // fs::canonical needs the path to exist, so a broken link or missing entry gives nothing rather
  // than a path.
  fs::path real = fs::canonical(caminho, erro);
  if (erro) return std::nullopt;
  return real;
}

bool EhDispositivoUSB(const fs::path& pasta) {
  // A directory counts as a USB device only when both id files exist; one alone is not enough.
  return Existe(pasta / "idVendor") && Existe(pasta / "idProduct");
}

// Compares names piece by piece, runs of digits by their value: lp2 before lp10.
bool OrdemNatural(const std::string& a, const std::string& b) {
  // Example: lp2 against lp10. The letters match, then the digit runs 2 and 10 are compared by
  // length after leading zeros are dropped, 1 < 2, so lp2 comes first. lp02 and lp2 compare equal
  // both ways.
  size_t i = 0, j = 0;
  const auto digito = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digito(a[i]) && digito(b[j])) {
      size_t fi = i, fj = j;
      while (fi < a.size() && digito(a[fi])) ++fi;
      while (fj < b.size() && digito(b[fj])) ++fj;
      std::string_view na = std::string_view(a).substr(i, fi - i), nb = std::string_view(b).substr(j, fj - j);
      while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = fi;
      j = fj;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // Every piece matched: the name with less left over comes first, so lp sorts before lp0.
  return a.size() - i < b.size() - j;
}

std::vector<std::string> Entradas(const fs::path& pasta, bool (*aceita)(const std::string&)) {
  std::vector<std::string> nomes;
  std::error_code erro;
  // A failure to open or advance stops the listing quietly; what was gathered is still sorted and
  // returned, so a missing folder gives an empty list.
  for (fs::directory_iterator it(pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
    std::string nome = it->path().filename().string();
    if (aceita(nome)) nomes.push_back(std::move(nome));
  }
  std::sort(nomes.begin(), nomes.end(), OrdemNatural);
  return nomes;
}

// The USB device above a class device and the interface between them, walking up from the
// class device's "device" link; nothing when no USB device is found before the sysfs root.
struct Ascendencia {
  fs::path Dispositivo;
  fs::path Interface;
};

std::optional<Ascendencia> AscendenciaUSB(const fs::path& entradaDeClasse, const fs::path& raizSys) {
  auto inicio = Resolve(entradaDeClasse / "device");
  if (!inicio) return std::nullopt;
  // The root is compared in resolved form, as the walked paths are; if it cannot be resolved, the
  // given text is used.
  const fs::path raiz = Resolve(raizSys).value_or(raizSys);
  fs::path abaixo;
  // Example: a device link resolving to .../1-1.2/1-1.2:1.0/ttyUSB0. ttyUSB0 has no ids, nor has
  // 1-1.2:1.0, which abaixo keeps; 1-1.2 has both, giving Dispositivo 1-1.2 and Interface
  // 1-1.2:1.0. When the first directory is already the device, Interface is the device itself.
  for (fs::path p = *inicio; !p.empty() && p != raiz && p != p.root_path(); p = p.parent_path()) {
    if (EhDispositivoUSB(p)) return Ascendencia{p, abaixo.empty() ? p : abaixo};
    abaixo = p;
  }
  return std::nullopt;
}

std::string DriverDe(const fs::path& interface) {
  // The driver link ends in the driver's directory, whose last name is the driver's; no link gives
  // "".
  auto driver = Resolve(interface / "driver");
  return driver ? driver->filename().string() : std::string();
}

TUSBEncontrado DoDispositivo(const std::string& nome, const fs::path& dispositivo, const fs::path& interface) {
  // Ids and names come from the device directory, modalias and driver from the interface; No and
  // NoSerial are left for the caller.
  TUSBEncontrado u;
  u.Nome = nome;
  u.VendorID = LeAtributo(dispositivo / "idVendor");
  u.ProductID = LeAtributo(dispositivo / "idProduct");
  u.Fabricante = LeAtributo(dispositivo / "manufacturer");
  u.Produto = LeAtributo(dispositivo / "product");
  u.Modalias = LeAtributo(interface / "modalias");
  u.Driver = DriverDe(interface);
  u.Porta = dispositivo.filename().string();
  u.CaminhoSysfs = dispositivo.string();
  return u;
}

// "lp" alone is refused; a character must follow.
bool NomeLp(const std::string& nome) { return nome.starts_with("lp") && nome.size() > 2; }
// Every tty is listed; Portas keeps only those with a USB device above them.
bool NomeTty(const std::string&) { return true; }
// Names holding ':' are interface entries, not devices.
bool NomeDispositivo(const std::string& nome) { return nome.find(':') == std::string::npos; }

std::vector<TUSBEncontrado> Impressoras(const TRaizesUSB& raizes) {
  std::vector<TUSBEncontrado> achados;
  const fs::path classe = fs::path(raizes.Sys) / "class" / "usbmisc";
  for (const auto& nome : Entradas(classe, NomeLp)) {
    auto asc = AscendenciaUSB(classe / nome, raizes.Sys);
    if (!asc) continue;
    TUSBEncontrado u = DoDispositivo(nome, asc->Dispositivo, asc->Interface);
    // The node path is built from the name and not checked for existence.
    u.No = (fs::path(raizes.Dev) / "usb" / nome).string();
    achados.push_back(std::move(u));
  }
  return achados;
}

std::vector<TUSBEncontrado> Portas(const TRaizesUSB& raizes) {
  std::vector<TUSBEncontrado> achados;
  const fs::path classe = fs::path(raizes.Sys) / "class" / "tty";
  for (const auto& nome : Entradas(classe, NomeTty)) {
    auto asc = AscendenciaUSB(classe / nome, raizes.Sys);
    if (!asc) continue;
    TUSBEncontrado u = DoDispositivo(nome, asc->Dispositivo, asc->Interface);
    u.No = (fs::path(raizes.Dev) / nome).string();
    u.NoSerial = true;
    achados.push_back(std::move(u));
  }
  return achados;
}

// The node of an interface: its usblp node, else its tty (cdc_acm puts it under tty/,
// the USB serial drivers in a port directory of the tty's name).
std::optional<std::pair<std::string, bool>> NoDaInterface(const fs::path& interface, const TRaizesUSB& raizes) {
  // Each loop returns on its first entry, so the first node in natural order wins and a usblp node
  // is preferred over a tty.
  for (const auto& lp : Entradas(interface / "usbmisc", NomeLp))
    return std::pair{(fs::path(raizes.Dev) / "usb" / lp).string(), false};
  for (const auto& tty : Entradas(interface / "tty", NomeTty))
    return std::pair{(fs::path(raizes.Dev) / tty).string(), true};
  for (const auto& tty : Entradas(interface, [](const std::string& n) { return n.starts_with("tty"); }))
    return std::pair{(fs::path(raizes.Dev) / tty).string(), true};
  return std::nullopt;
}

std::vector<TUSBEncontrado> Dispositivos(const TRaizesUSB& raizes) {
  std::vector<TUSBEncontrado> achados;
  const fs::path barramento = fs::path(raizes.Sys) / "bus" / "usb" / "devices";
  for (const auto& nome : Entradas(barramento, NomeDispositivo)) {
    // Entries are links; the resolved directory is used for every later read.
    auto dispositivo = Resolve(barramento / nome);
    if (!dispositivo || !EhDispositivoUSB(*dispositivo)) continue;
    std::vector<std::string> interfaces;
    // Only this device's own interfaces are kept: for nome 1-1 that means names starting with 1-1:
    // such as 1-1:1.0.
    for (auto& i : Entradas(*dispositivo, [](const std::string& n) { return n.find(':') != std::string::npos; }))
      if (i.starts_with(nome + ":")) interfaces.push_back(std::move(i));
    // Modalias and driver come from the first interface in natural order, or from the device
    // itself when it has none.
    const fs::path primeira = interfaces.empty() ? *dispositivo : *dispositivo / interfaces.front();
    TUSBEncontrado u = DoDispositivo(nome, *dispositivo, primeira);
    // The node comes from the first interface in order that has one; otherwise No stays empty.
    for (const auto& i : interfaces) {
      if (auto no = NoDaInterface(*dispositivo / i, raizes)) {
        u.No = no->first;
        u.NoSerial = no->second;
        break;
      }
    }
    achados.push_back(std::move(u));
  }
  return achados;
}

}  // namespace

std::vector<TUSBEncontrado> ProcuraUSB(TClasseUSB classe, const TRaizesUSB& raizes) {
  // Any std::exception during the walk discards what was found so far, giving an empty list.
  try {
    switch (classe) {
      case TClasseUSB::Impressoras: return Impressoras(raizes);
      case TClasseUSB::Portas: return Portas(raizes);
      case TClasseUSB::Dispositivos: return Dispositivos(raizes);
    }
  } catch (const std::exception&) {
    // A tree that changes while it is read (a device unplugged) is read again next time.
  }
  return {};
}

}  // namespace balvira
