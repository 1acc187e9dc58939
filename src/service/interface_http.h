#pragma once
// The loopback HTTP interface on libmicrohttpd: 127.0.0.1 and ::1 only, the Host header
// checked (a web page on this machine must not drive the service), GET only, no request
// bodies, a few connections, bounded headers. The routes themselves belong to the caller.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

struct MHD_Daemon;

namespace balvira::service {

struct RespostaInterface {
  int Status = 200;
  std::string Tipo = "text/plain; charset=utf-8";
  std::string Corpo;
};

// True for "localhost", "127.0.0.1" and "[::1]", with or without a port.
bool HostPermitido(std::string_view host);

class InterfaceHttp {
 public:
  // `rota` answers a GET of a path; `aoConcluir` runs after each answer was sent.
  using Rota = std::function<RespostaInterface(const std::string& caminho)>;
  using AoConcluir = std::function<void(const std::string& caminho)>;

  InterfaceHttp(Rota rota, AoConcluir aoConcluir);
  ~InterfaceHttp();
  InterfaceHttp(const InterfaceHttp&) = delete;
  InterfaceHttp& operator=(const InterfaceHttp&) = delete;

  // Listens on `porta`, then closes a previous listener. Raises EDEDeException when
  // 127.0.0.1:`porta` cannot be taken (the previous listener stays); ::1 is optional (a host
  // without IPv6).
  void Escuta(uint16_t porta);
  void Para();
  uint16_t Porta() const { return porta_; }

  // For the library's callbacks.
  RespostaInterface Atende(std::string_view metodo, const std::string& caminho, std::string_view host,
                           bool temCorpo) const;
  void Concluido(const std::string& caminho) const { aoConcluir_(caminho); }

 private:
  Rota rota_;
  AoConcluir aoConcluir_;
  MHD_Daemon* v4_ = nullptr;
  MHD_Daemon* v6_ = nullptr;
  uint16_t porta_ = 0;
};

}  // namespace balvira::service
