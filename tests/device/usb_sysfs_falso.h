#pragma once
// A sysfs tree and a /dev directory in a temporary folder, shaped like the kernel's: USB
// device directories under devices/, their interfaces with a bound driver, usblp and tty
// class devices reached through relative links from class/ and bus/usb/devices/, and nodes
// under the fake /dev that point wherever the test wants (a pseudo-terminal, a file).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "device/usb_sysfs.h"
#include "log_temporario.h"

namespace balvira::test {

class SysfsUSBFalso {
 public:
  SysfsUSBFalso() {
    raizes.Sys = (pasta_.Caminho() / "sys").string();
    raizes.Dev = (pasta_.Caminho() / "dev").string();
    for (const char* p : {"devices/pci0000:00/usb1", "class/usbmisc", "class/tty", "bus/usb/devices",
                          "bus/usb/drivers"})
      std::filesystem::create_directories(Sys() / p);
    std::filesystem::create_directories(Dev() / "usb");
  }

  std::filesystem::path Sys() const { return raizes.Sys; }
  std::filesystem::path Dev() const { return raizes.Dev; }
  const std::filesystem::path& Pasta() const { return pasta_.Caminho(); }

  // A USB device directory with its ids and strings (an empty string leaves the file out).
  std::filesystem::path Dispositivo(const std::string& nome, const std::string& vid, const std::string& pid,
                                    const std::string& fabricante, const std::string& produto) {
    const auto d = Sys() / "devices/pci0000:00/usb1" / nome;
    std::filesystem::create_directories(d);
    Escreve(d / "idVendor", vid + "\n");
    Escreve(d / "idProduct", pid + "\n");
    if (!fabricante.empty()) Escreve(d / "manufacturer", fabricante + "\n");
    if (!produto.empty()) Escreve(d / "product", produto + "\n");
    Liga(d, Sys() / "bus/usb/devices" / nome);
    return d;
  }

  // Interface <device>:1.<n>, served by `driver`.
  std::filesystem::path Interface(const std::filesystem::path& dispositivo, int n, const std::string& driver) {
    const std::string nome = dispositivo.filename().string() + ":1." + std::to_string(n);
    const auto i = dispositivo / nome;
    std::filesystem::create_directories(i);
    Escreve(i / "modalias", "usb:v" + nome + "\n");
    const auto d = Sys() / "bus/usb/drivers" / driver;
    std::filesystem::create_directories(d);
    Liga(d, i / "driver");
    Liga(i, Sys() / "bus/usb/devices" / nome);
    return i;
  }

  // A usblp class device lpN of the interface; its node Dev/usb/lpN points at `alvo` (none
  // when empty).
  void Impressora(const std::filesystem::path& interface, const std::string& lp, const std::string& alvo) {
    const auto c = interface / "usbmisc" / lp;
    std::filesystem::create_directories(c);
    Liga(interface, c / "device");
    Liga(c, Sys() / "class/usbmisc" / lp);
    if (!alvo.empty()) std::filesystem::create_symlink(alvo, Dev() / "usb" / lp);
  }

  // A tty of a USB serial driver: ttyACM under <interface>/tty, ttyUSB under a port
  // directory of its own. Its node Dev/<tty> is an empty file.
  void Tty(const std::filesystem::path& interface, const std::string& tty) {
    const bool acm = tty.rfind("ttyACM", 0) == 0;
    const auto pai = acm ? interface : interface / tty;
    const auto c = pai / "tty" / tty;
    std::filesystem::create_directories(c);
    Liga(pai, c / "device");
    Liga(c, Sys() / "class/tty" / tty);
    Escreve(Dev() / tty, "");
  }

  // A tty that is not on USB (an on-board UART) and one with no device at all.
  void TtysQueNaoSaoUSB() {
    const auto uart = Sys() / "devices/platform/serial8250";
    std::filesystem::create_directories(uart / "tty/ttyS0");
    Liga(uart, uart / "tty/ttyS0/device");
    Liga(uart / "tty/ttyS0", Sys() / "class/tty/ttyS0");
    std::filesystem::create_directories(Sys() / "devices/virtual/tty/console");
    Liga(Sys() / "devices/virtual/tty/console", Sys() / "class/tty/console");
  }

  static void Escreve(const std::filesystem::path& arquivo, const std::string& conteudo) {
    std::filesystem::create_directories(arquivo.parent_path());
    std::ofstream(arquivo, std::ios::binary) << conteudo;
  }

  TRaizesUSB raizes;

 private:
  // A relative link, as sysfs has them.
  static void Liga(const std::filesystem::path& alvo, const std::filesystem::path& link) {
    std::filesystem::create_directory_symlink(std::filesystem::relative(alvo, link.parent_path()), link);
  }

  PastaTemporaria pasta_;
};

}  // namespace balvira::test
