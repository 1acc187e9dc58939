#pragma once
// The reload request: one HTTP/1.1 GET of /paramupdate to the weighing service on the
// loopback host, after every save. A final 2xx answer means the service took the new
// parameters; everything else, redirections included, means it did not. No toolkit here.

#include <cstdint>
#include <string>

namespace balvira {

// The request runs on the window's thread, so it must end even when the service accepts the
// connection and never answers.
struct LimitesRecarga {
  long ConexaoMs = 5000;  // the connection attempt
  long TotalMs = 15000;   // the whole exchange
};

enum class DesfechoRecarga {
  Confirmada,        // final status 2xx
  Recusada,          // any other final status
  FalhaComunicacao,  // no connection, time limit, broken answer
  PortaInvalida,     // outside 1..65535: nothing was sent
};

struct ResultadoRecarga {
  DesfechoRecarga Desfecho = DesfechoRecarga::FalhaComunicacao;
  long Status = 0;      // the final HTTP status, 0 when none arrived
  std::string Detalhe;  // the client's error text, for diagnosis only
  bool Confirmada() const { return Desfecho == DesfechoRecarga::Confirmada; }
};

// "Balvira/<version>", the User-Agent the request sends.
std::string IdentificacaoCliente();

ResultadoRecarga PedeRecargaParametros(int32_t porta, const LimitesRecarga& limites = {});

}  // namespace balvira
