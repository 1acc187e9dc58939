#pragma once
// One post to the web API over libcurl, and what its answer means for the outbox.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace balvira::service {

// `base` and `endpoint` joined by exactly one "/"; an empty endpoint gives the empty text (no
// destination).
std::string JuntaUrl(std::string_view base, std::string_view endpoint);

enum class Desfecho {
  Entregue,   // 2xx
  Repetir,    // network errors, 401, 403, 408, 425, 429, 5xx: tried again later
  Rejeitado,  // any other status: kept as rejected, the queue goes on
};

struct RespostaPost {
  long Status = 0;                        // 0 when no answer arrived
  std::string Erro;                       // the client's error text when none did
  std::string InicioCorpo;                // the first 200 bytes of the answer's body
  std::optional<int64_t> RetryAfterMs;    // the answer's Retry-After, in milliseconds
};

Desfecho DesfechoDe(const RespostaPost& resposta);

struct PedidoPost {
  std::string Url;
  std::string Token;  // "Authorization: Bearer" when not empty
  std::string IdempotencyKey;
  std::string Corpo;
  long ConexaoMs = 5000;
  long TotalMs = 15000;
};

// "Balvira/<version>".
std::string AgenteDoServico();

// A PEM file of trusted certificate authorities, and the variable that named it.
struct CertificadosConfiaveis {
  std::string Variavel;
  std::string Arquivo;
};
// A private authority named in the environment the way curl's own tool reads it:
// CURL_CA_BUNDLE, else SSL_CERT_FILE. Its file then replaces the system's store for https
// posts; nothing when neither is set (or both are empty).
std::optional<CertificadosConfiaveis> CertificadosDoAmbiente();

// Posts once. `abandona` set while the post runs cuts it short (a network error).
RespostaPost Posta(const PedidoPost& pedido, const std::atomic<bool>* abandona = nullptr);

// The wait before the next attempt: 1 s doubling to 5 min with +-20 % jitter; a Retry-After
// from the API wins (up to one hour).
class Recuo {
 public:
  int64_t ProximaEsperaMs(std::optional<int64_t> retryAfterMs);
  void Zera() { tentativas_ = 0; }

 private:
  int tentativas_ = 0;
};

}  // namespace balvira::service
