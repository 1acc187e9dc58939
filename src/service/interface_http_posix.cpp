#include "service/interface_http.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "util/errors.h"
#include "util/text.h"

namespace balvira::service {
namespace {

constexpr unsigned kConexoes = 8;
// With at most 8 connections, this caps request memory at about 256 KiB per daemon.
constexpr size_t kMemoriaPorConexao = 32 * 1024;  // bounds the request head
constexpr unsigned kTempoConexaoS = 10;

// The per-request state, kept in the library's request slot between the callbacks of one request.
struct Pedido {
  std::string caminho;
  bool corpo = false;
};

MHD_Result Responde(MHD_Connection* conexao, const RespostaInterface& r) {
  // MUST_COPY makes the library copy the body, so the RespostaInterface can go out of scope when
  // this returns.
  MHD_Response* resposta =
      MHD_create_response_from_buffer(r.Corpo.size(), const_cast<char*>(r.Corpo.data()), MHD_RESPMEM_MUST_COPY);
  if (!resposta) return MHD_NO;
  MHD_add_response_header(resposta, MHD_HTTP_HEADER_CONTENT_TYPE, r.Tipo.c_str());
  // A 405 answer carries Allow: GET, as HTTP requires for that status.
  if (r.Status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(resposta, MHD_HTTP_HEADER_ALLOW, "GET");
  const MHD_Result ok = MHD_queue_response(conexao, static_cast<unsigned>(r.Status), resposta);
  // The response is released right after it is queued; the library holds its own reference until
  // the answer is sent.
  MHD_destroy_response(resposta);
  return ok;
}

MHD_Result AoPedido(void* cls, MHD_Connection* conexao, const char* url, const char* metodo, const char*,
                    const char*, size_t* tamanhoCorpo, void** estado) {
  auto* interface = static_cast<InterfaceHttp*>(cls);
  auto* pedido = static_cast<Pedido*>(*estado);
  // The first callback of a request has a null state. Later callbacks for the same request carry
  // the Pedido stored here.
  if (!pedido) {
    pedido = new Pedido{url ? url : "", false};
    *estado = pedido;
    const char* tamanho = MHD_lookup_connection_value(conexao, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const char* partes = MHD_lookup_connection_value(conexao, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    // Any Content-Length other than exactly "0", or any Transfer-Encoding header, counts as a body
    // and leads to a 413 answer.
    pedido->corpo = (tamanho && std::strcmp(tamanho, "0") != 0) || partes;
    // Answered before any body is read: a body is refused, not waited for.
    const char* host = MHD_lookup_connection_value(conexao, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
    return Responde(conexao, interface->Atende(metodo, pedido->caminho, host ? host : "", pedido->corpo));
  }
  *tamanhoCorpo = 0;  // anything that still arrives is dropped
  return MHD_YES;
}

void AoConcluir(void* cls, MHD_Connection*, void** estado, MHD_RequestTerminationCode codigo) {
  auto* pedido = static_cast<Pedido*>(*estado);
  if (!pedido) return;
  // The completion hook runs only for answers that were sent in full, but the Pedido is freed in
  // every case.
  if (codigo == MHD_REQUEST_TERMINATED_COMPLETED_OK) static_cast<InterfaceHttp*>(cls)->Concluido(pedido->caminho);
  delete pedido;
  *estado = nullptr;
}

MHD_Daemon* Inicia(InterfaceHttp* interface, const sockaddr* endereco, unsigned flags) {
  // Each daemon runs its own polling thread, so the callbacks run on library threads.
  return MHD_start_daemon(flags | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_ERROR_LOG, 0, nullptr, nullptr,
                          &AoPedido, interface, MHD_OPTION_SOCK_ADDR, endereco, MHD_OPTION_CONNECTION_LIMIT,
                          kConexoes, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kMemoriaPorConexao,
                          MHD_OPTION_CONNECTION_TIMEOUT, kTempoConexaoS, MHD_OPTION_NOTIFY_COMPLETED, &AoConcluir,
                          interface, MHD_OPTION_END);
}

}  // namespace

bool HostPermitido(std::string_view host) {
  const std::string h = Minusculas(host);
  for (const std::string_view nome : {"localhost", "127.0.0.1", "[::1]"}) {
    if (h == nome) return true;
    // The host is compared in lower case, so "LOCALHOST" passes. A suffix must be a colon and one
    // to five digits: "localhost:8080" passes, while "localhost:" and "localhost:123456" fail.
    if (h.size() > nome.size() + 1 && h.starts_with(nome) && h[nome.size()] == ':') {
      const std::string_view porta = std::string_view(h).substr(nome.size() + 1);
      if (porta.find_first_not_of("0123456789") == std::string_view::npos && porta.size() <= 5) return true;
    }
  }
  return false;
}

InterfaceHttp::InterfaceHttp(Rota rota, AoConcluir aoConcluir)
    : rota_(std::move(rota)), aoConcluir_(std::move(aoConcluir)) {}

InterfaceHttp::~InterfaceHttp() { Para(); }

RespostaInterface InterfaceHttp::Atende(std::string_view metodo, const std::string& caminho, std::string_view host,
                                        bool temCorpo) const {
  // Checks run in this order: Host, then method, then body. A foreign Host therefore gets 403 even
  // for a POST with a body.
  if (!HostPermitido(host)) return {403, "text/plain; charset=utf-8", "Host não permitido\n"};
  if (metodo != "GET") return {405, "text/plain; charset=utf-8", "Método não permitido\n"};
  if (temCorpo) return {413, "text/plain; charset=utf-8", "Corpo não aceito\n"};
  return rota_(caminho);
}

void InterfaceHttp::Escuta(uint16_t porta) {
  // The new port is taken before the old one is let go: a port that cannot be taken leaves
  // the service listening where it was.
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(porta);
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  MHD_Daemon* novo4 = Inicia(this, reinterpret_cast<const sockaddr*>(&v4), 0);
  if (!novo4)
    throw EDEDeException("Não foi possível escutar em 127.0.0.1:" + std::to_string(porta) + " (porta em uso?)");
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(porta);
  v6.sin6_addr = in6addr_loopback;
  // If the ::1 daemon fails to start, novo6 is null and is stored that way; only the IPv4 listener
  // is required.
  MHD_Daemon* novo6 = Inicia(this, reinterpret_cast<const sockaddr*>(&v6), MHD_USE_IPv6);
  // The old daemons are stopped only after the new IPv4 one is listening.
  Para();
  v4_ = novo4;
  v6_ = novo6;
  porta_ = porta;
}

void InterfaceHttp::Para() {
  // Null daemons are skipped and both pointers are cleared, so Para can run again, as the
  // destructor does after an explicit call.
  if (v6_) MHD_stop_daemon(v6_);
  if (v4_) MHD_stop_daemon(v4_);
  v4_ = v6_ = nullptr;
}

}  // namespace balvira::service
