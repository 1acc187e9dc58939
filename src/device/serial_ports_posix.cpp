// The serial port search on Linux: sysfs tells which ports exist and what is behind them,
// /proc/locks which ones another program holds. Nothing is opened.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "device/serial_ports.h"
#include "util/decimal.h"

namespace balvira {
namespace {

namespace fs = std::filesystem;

struct Trava {
  unsigned major = 0;
  unsigned minor = 0;
  uint64_t inode = 0;
  bool operator==(const Trava&) const = default;
};

std::string LeArquivo(const fs::path& caminho) {
  std::ifstream in(caminho, std::ios::binary);
  std::ostringstream conteudo;
  conteudo << in.rdbuf();
  return conteudo.str();
}

std::vector<std::string> Palavras(const std::string& texto) {
  std::istringstream in(texto);
  std::vector<std::string> palavras;
  for (std::string p; in >> p;) palavras.push_back(p);
  return palavras;
}

// "00:1a:12345": the device (hexadecimal major and minor) and the inode of a locked file.
std::optional<Trava> TravaDoCampo(const std::string& campo) {
  unsigned major = 0, minor = 0;
  unsigned long long inode = 0;
  char resto = 0;
  if (std::sscanf(campo.c_str(), "%x:%x:%llu%c", &major, &minor, &inode, &resto) != 3) return std::nullopt;
  return Trava{major, minor, inode};
}

// The locks of /proc/locks; a line with "->" is a process waiting for a lock, not holding one.
std::vector<Trava> LeTravas(const std::string& arquivo) {
  std::vector<Trava> travas;
  std::istringstream linhas(LeArquivo(arquivo));
  for (std::string linha; std::getline(linhas, linha);) {
    const auto campos = Palavras(linha);
    if (std::find(campos.begin(), campos.end(), "->") != campos.end()) continue;
    for (const auto& campo : campos)
      if (auto t = TravaDoCampo(campo)) travas.push_back(*t);
  }
  return travas;
}

bool Travado(const fs::path& no, const std::vector<Trava>& travas) {
  struct stat st{};
  if (::stat(no.c_str(), &st) != 0) return false;
  const Trava deste{::major(st.st_dev), ::minor(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return std::find(travas.begin(), travas.end(), deste) != travas.end();
}

// The number after `prefixo` when the rest of the name is all digits.
std::optional<int32_t> NumeroApos(std::string_view nome, std::string_view prefixo) {
  if (nome.substr(0, prefixo.size()) != prefixo || nome.size() == prefixo.size()) return std::nullopt;
  const std::string_view resto = nome.substr(prefixo.size());
  if (!std::all_of(resto.begin(), resto.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return LeInteiro(resto);
}

constexpr std::string_view kOutrasSeriais[] = {"ttyACM", "ttyAMA", "ttyUSB", "rfcomm"};

bool OutraSerial(std::string_view nome) {
  return std::any_of(std::begin(kOutrasSeriais), std::end(kOutrasSeriais),
                     [&](std::string_view p) { return NumeroApos(nome, p).has_value(); });
}

// ttyUSB2 before ttyUSB10.
bool AntesNatural(const std::string& a, const std::string& b) {
  const auto corte = [](const std::string& s) { return s.find_first_of("0123456789"); };
  const std::string pa = a.substr(0, corte(a)), pb = b.substr(0, corte(b));
  if (pa != pb) return pa < pb;
  const auto na = NumeroApos(a, pa), nb = NumeroApos(b, pb);
  if (na && nb && *na != *nb) return *na < *nb;
  return a < b;
}

// A serial_core port whose type is 0 has no UART behind it; a driver that does not say is
// taken at its word that the node is a port.
bool TemUart(const fs::path& classe) {
  std::error_code ec;
  if (!fs::exists(classe / "type", ec)) return true;
  const auto palavras = Palavras(LeArquivo(classe / "type"));
  const auto tipo = palavras.empty() ? std::nullopt : LeInteiro(palavras.front());
  return tipo.has_value() && *tipo != 0;
}

std::vector<std::string> NomesDaClasse(const fs::path& classe) {
  std::vector<std::string> nomes;
  std::error_code ec;
  for (fs::directory_iterator it(classe, ec), fim; !ec && it != fim; it.increment(ec))
    nomes.push_back(it->path().filename().string());
  return nomes;
}

// The one link of Dev/serial/by-id that leads to `no`; none when there are none or several.
std::optional<std::string> LinkPorId(const fs::path& dev, const fs::path& no) {
  std::error_code ec;
  const fs::path alvo = fs::canonical(no, ec);
  if (ec) return std::nullopt;
  std::optional<std::string> achado;
  int quantos = 0;
  const fs::path pasta = dev / "serial" / "by-id";
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_symlink(ec2) || fs::canonical(it->path(), ec2) != alvo || ec2) continue;
    ++quantos;
    achado = it->path().string();
  }
  return quantos == 1 ? achado : std::nullopt;
}

class BuscaSeriais {
 public:
  explicit BuscaSeriais(const TRaizesPortasSeriais& r)
      : classe_(fs::path(r.Sys) / "class" / "tty"),
        dev_(r.Dev),
        console_(Palavras(LeArquivo(classe_ / "console" / "active"))),
        travas_(LeTravas(r.Travas)) {}

  std::vector<std::string> Executa(int32_t UltimaPorta) {
    std::vector<int32_t> uarts;
    std::vector<std::string> outras;
    for (const auto& nome : NomesDaClasse(classe_)) {
      if (auto n = NumeroApos(nome, "ttyS"); n && static_cast<int64_t>(*n) + 1 <= UltimaPorta)
        uarts.push_back(*n);
      else if (OutraSerial(nome))
        outras.push_back(nome);
    }
    std::sort(uarts.begin(), uarts.end());
    std::sort(outras.begin(), outras.end(), AntesNatural);

    std::vector<std::string> portas;
    for (int32_t n : uarts) {
      const std::string nome = "ttyS" + std::to_string(n);
      if (Livre(nome) && TemUart(classe_ / nome)) portas.push_back("COM" + std::to_string(n + 1));
    }
    for (const auto& nome : outras)
      if (Livre(nome)) portas.push_back(LinkPorId(dev_, dev_ / nome).value_or((dev_ / nome).string()));
    return portas;
  }

 private:
  // The node exists, is not the console and no one holds it.
  bool Livre(const std::string& nome) const {
    std::error_code ec;
    if (std::find(console_.begin(), console_.end(), nome) != console_.end()) return false;
    if (!fs::exists(dev_ / nome, ec)) return false;
    return !Travado(dev_ / nome, travas_);
  }

  fs::path classe_;
  fs::path dev_;
  std::vector<std::string> console_;
  std::vector<Trava> travas_;
};

}  // namespace

std::vector<std::string> PortasSeriaisPresentes(int32_t UltimaPorta, const TRaizesPortasSeriais& raizes) {
  return BuscaSeriais(raizes).Executa(UltimaPorta);
}

}  // namespace balvira
