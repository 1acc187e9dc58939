/*
 * Sends one JSON POST through libcurl and turns its answer into a Desfecho and a wait before
 * retrying. Posta fills a RespostaPost, DesfechoDe classifies it, and Recuo spaces the attempts,
 * preferring the answer's Retry-After. Recuo's attempt count grows with each wait it is asked for
 * and returns to zero only through Zera.
 */
#include "service/webhook.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>

namespace balvira::service {
namespace {

constexpr size_t kInicioCorpo = 200;
constexpr int64_t kPrimeiraEsperaMs = 1000;
constexpr int64_t kMaiorEsperaMs = 5 * 60 * 1000;
constexpr int64_t kMaiorRetryAfterMs = 60 * 60 * 1000;

// curl_global_init is not thread-safe, so call_once runs it exactly once, before the first handle
// is created.
void IniciaCurl() {
  static std::once_flag uma;
  std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t GuardaInicio(char* dados, size_t tamanho, size_t n, void* destino) {
  auto& texto = *static_cast<std::string*>(destino);
  const size_t total = tamanho * n;
  // Keeps only the first 200 bytes of the body. Returning the full size still matters, because any
  // other count makes libcurl abort the transfer.
  if (texto.size() < kInicioCorpo) texto.append(dados, std::min(total, kInicioCorpo - texto.size()));
  return total;
}

int Progresso(void* abandona, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* flag = static_cast<const std::atomic<bool>*>(abandona);
  // A non-zero return aborts the transfer, which Posta then reports as an error with Status 0. A
  // null flag never aborts.
  return flag && flag->load() ? 1 : 0;
}

// Frees the header list when Posta returns, after curl_easy_perform is done with it.
struct Cabecalhos {
  curl_slist* lista = nullptr;
  ~Cabecalhos() { curl_slist_free_all(lista); }
  void Junta(const std::string& linha) { lista = curl_slist_append(lista, linha.c_str()); }
};

}  // namespace

std::string JuntaUrl(std::string_view base, std::string_view endpoint) {
  if (endpoint.empty() || base.empty()) return {};
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  while (!endpoint.empty() && endpoint.front() == '/') endpoint.remove_prefix(1);
  return std::string(base) + "/" + std::string(endpoint);
}

Desfecho DesfechoDe(const RespostaPost& r) {
  const long s = r.Status;
  if (s >= 200 && s < 300) return Desfecho::Entregue;
  // Status 0 means no answer arrived (Posta failed before reading one), so it is retried like a
  // 5xx.
  if (s == 0 || s == 401 || s == 403 || s == 408 || s == 425 || s == 429 || s >= 500)
    return Desfecho::Repetir;
  return Desfecho::Rejeitado;
}

std::string AgenteDoServico() { return std::string("Balvira/") + BALVIRA_VERSAO; }

std::optional<CertificadosConfiaveis> CertificadosDoAmbiente() {
  for (const char* variavel : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
    const char* arquivo = std::getenv(variavel);
    if (arquivo && *arquivo) return CertificadosConfiaveis{variavel, arquivo};
  }
  return std::nullopt;
}

RespostaPost Posta(const PedidoPost& p, const std::atomic<bool>* abandona) {
  IniciaCurl();
  RespostaPost r;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    r.Erro = "curl_easy_init failed";
    return r;
  }
  Cabecalhos h;
  h.Junta("Content-Type: application/json");
  if (!p.Token.empty()) h.Junta("Authorization: Bearer " + p.Token);
  h.Junta("Idempotency-Key: " + p.IdempotencyKey);
  h.Junta("Expect:");  // no 100-continue round trip for small bodies
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, p.Url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, h.lista);
  curl_easy_setopt(c, CURLOPT_USERAGENT, AgenteDoServico().c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // The body is sent from p.Corpo in place, with its size given explicitly.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, p.Corpo.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.Corpo.size()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, p.ConexaoMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, p.TotalMs);
  // Keeps libcurl from using signals for its timeouts when posting from a worker thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  const auto autoridade = CertificadosDoAmbiente();
  if (autoridade) curl_easy_setopt(c, CURLOPT_CAINFO, autoridade->Arquivo.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, GuardaInicio);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.InicioCorpo);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progresso);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abandona));
  char erro[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    // Uses the error buffer's detailed message when libcurl filled it, and otherwise the generic
    // text for the code.
    r.Erro = erro[0] ? erro : curl_easy_strerror(rc);
    return r;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.Status);
  curl_off_t retry = 0;
  if (curl_easy_getinfo(c, CURLINFO_RETRY_AFTER, &retry) == CURLE_OK && retry > 0)
    r.RetryAfterMs = std::min<int64_t>(static_cast<int64_t>(retry) * 1000, kMaiorRetryAfterMs);
  return r;
}

int64_t Recuo::ProximaEsperaMs(std::optional<int64_t> retryAfterMs) {
  // The count grows even when Retry-After decides the wait, so the backoff keeps climbing beneath
  // it. The cap at 20 keeps the shift in range.
  const int passos = std::min(tentativas_++, 20);
  if (retryAfterMs) return *retryAfterMs;
  // The wait is 1000 << n, capped: attempt 0 gives 1 s, attempt 3 gives 8 s, and attempt 9 and
  // later give 300 s.
  const int64_t base = std::min(kPrimeiraEsperaMs << passos, kMaiorEsperaMs);
  thread_local std::mt19937_64 gerador{std::random_device{}()};
  std::uniform_real_distribution<double> variacao(0.8, 1.2);
  // The jitter of 0.8 to 1.2 is capped again, so at the cap the wait lies between 240 and 300 s.
  return std::min(static_cast<int64_t>(static_cast<double>(base) * variacao(gerador)), kMaiorEsperaMs);
}

}  // namespace balvira::service
