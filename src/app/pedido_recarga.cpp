#include "app/pedido_recarga.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace balvira {
namespace {

constexpr const char* kAccept =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

void IniciaCurlUmaVez() {
  static std::once_flag iniciado;
  std::call_once(iniciado, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct LiberaEasy {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Easy = std::unique_ptr<CURL, LiberaEasy>;
using Lista = std::unique_ptr<curl_slist, LiberaLista>;

// The body is read to the end of the answer and dropped.
size_t DescartaCorpo(char*, size_t tamanho, size_t quantidade, void*) {
  return tamanho * quantidade;
}

// curl_slist_append returns null on failure and leaves the list as it was.
bool Anexa(Lista& lista, const std::string& linha) {
  curl_slist* nova = curl_slist_append(lista.get(), linha.c_str());
  if (nova == nullptr) return false;
  // The old head is now inside the new list: hand it over without freeing it.
  static_cast<void>(lista.release());
  lista.reset(nova);
  return true;
}

// Host comes first from the client; the other two follow in this order. Naming Accept
// replaces the client's own, and no CURLOPT_USERAGENT keeps a second User-Agent out.
Lista Cabecalhos() {
  Lista lista;
  if (!Anexa(lista, kAccept) || !Anexa(lista, "User-Agent: " + IdentificacaoCliente()))
    return nullptr;
  return lista;
}

bool Configura(CURL* c, const std::string& url, curl_slist* cabecalhos,
               const LimitesRecarga& limites, char* erro) {
  return curl_easy_setopt(c, CURLOPT_URL, url.c_str()) == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos) == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_NOPROXY, "*") == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limites.ConexaoMs) == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, limites.TotalMs) == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, DescartaCorpo) == CURLE_OK &&
         curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro) == CURLE_OK;
}

ResultadoRecarga Falha(std::string detalhe) {
  ResultadoRecarga r;
  r.Desfecho = DesfechoRecarga::FalhaComunicacao;
  r.Detalhe = std::move(detalhe);
  return r;
}

}  // namespace

std::string IdentificacaoCliente() { return std::string("Balvira/") + BALVIRA_VERSAO; }

ResultadoRecarga PedeRecargaParametros(int32_t porta, const LimitesRecarga& limites) {
  if (porta < 1 || porta > 65535) {
    ResultadoRecarga r;
    r.Desfecho = DesfechoRecarga::PortaInvalida;
    return r;
  }
  IniciaCurlUmaVez();
  Easy c(curl_easy_init());
  Lista cabecalhos = Cabecalhos();
  if (!c || !cabecalhos) return Falha("curl: sem memória");

  const std::string url = "http://localhost:" + std::to_string(porta) + "/paramupdate";
  char erro[CURL_ERROR_SIZE] = {};
  if (!Configura(c.get(), url, cabecalhos.get(), limites, erro))
    return Falha("curl: opção recusada");

  const CURLcode codigo = curl_easy_perform(c.get());
  if (codigo != CURLE_OK)
    return Falha(erro[0] != '\0' ? erro : curl_easy_strerror(codigo));

  ResultadoRecarga r;
  curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &r.Status);
  r.Desfecho = (r.Status >= 200 && r.Status <= 299) ? DesfechoRecarga::Confirmada
                                                    : DesfechoRecarga::Recusada;
  return r;
}

}  // namespace balvira
