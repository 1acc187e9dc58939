// The print spooler is CUPS. Its own destination enumeration waits for a server that
// accepts the connection but never answers, so the printer list is asked for on a
// connection of ours with a connect limit and a read time-out.
#include "device/print_spooler.h"

#include <cups/cups.h>

namespace balvira {
namespace {

constexpr int kConexaoMs = 2000;
constexpr double kRespostaListaS = 2.0;
constexpr double kRespostaImpressaoS = 10.0;

// A connection to the spooler that gives up when an answer takes longer than its limit.
class Conexao {
 public:
  explicit Conexao(double esperaS) {
    // The server may have been chosen by the environment since the last call (CUPS_SERVER).
    cupsSetServer(nullptr);
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConexaoMs, nullptr);
    if (http_ != nullptr) httpSetTimeout(http_, esperaS, [](http_t*, void*) { return 0; }, nullptr);
  }
  ~Conexao() {
    if (http_ != nullptr) httpClose(http_);
  }
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;

  http_t* Http() const { return http_; }

 private:
  http_t* http_ = nullptr;
};

std::string UltimoErro() {
  const char* texto = cupsLastErrorString();
  return texto != nullptr ? texto : "erro desconhecido";
}

std::string MotivoSemServidor() {
  return "servidor de impressão indisponível (" + std::string(cupsServer()) + "): " + UltimoErro();
}

std::string UriDaImpressora(const std::string& impressora) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   impressora.c_str());
  return uri;
}

// "fila de impressão parada" when the queue is stopped (jobs would wait in it unprinted);
// empty when it is not, or when its state cannot be read (the job itself will tell).
std::string MotivoDeFilaParada(http_t* http, const std::string& impressora) {
  ipp_t* pedido = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, UriDaImpressora(impressora).c_str());
  static const char* const kAtributos[] = {"printer-state", "printer-state-message"};
  ippAddStrings(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kAtributos);
  ipp_t* resposta = cupsDoRequest(http, pedido, "/");
  std::string motivo;
  if (resposta != nullptr) {
    ipp_attribute_t* estado = ippFindAttribute(resposta, "printer-state", IPP_TAG_ENUM);
    if (estado != nullptr && ippGetInteger(estado, 0) == IPP_PSTATE_STOPPED) {
      motivo = "fila de impressão parada";
      ipp_attribute_t* mensagem = ippFindAttribute(resposta, "printer-state-message", IPP_TAG_TEXT);
      const char* texto = mensagem != nullptr ? ippGetString(mensagem, 0, nullptr) : nullptr;
      if (texto != nullptr && *texto != '\0') motivo += std::string(" (") + texto + ")";
    }
    ippDelete(resposta);
  }
  return motivo;
}

TImpressao Falha(TResultadoImpressao resultado, std::string motivo) { return {resultado, std::move(motivo)}; }

}  // namespace

TImpressorasInstaladas LeImpressorasInstaladas() {
  TImpressorasInstaladas lista;
  Conexao conexao(kRespostaListaS);
  if (conexao.Http() == nullptr) {
    lista.Motivo = MotivoSemServidor();
    return lista;
  }
  ipp_t* pedido = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(pedido, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  ipp_t* resposta = cupsDoRequest(conexao.Http(), pedido, "/");
  if (resposta == nullptr) {
    lista.Motivo = UltimoErro();
    return lista;
  }
  for (ipp_attribute_t* a = ippFindAttribute(resposta, "printer-name", IPP_TAG_NAME); a != nullptr;
       a = ippFindNextAttribute(resposta, "printer-name", IPP_TAG_NAME))
    if (const char* nome = ippGetString(a, 0, nullptr); nome != nullptr) lista.Nomes.emplace_back(nome);
  ippDelete(resposta);
  OrdenaImpressoras(lista.Nomes);
  // The user's default: LPDEST, PRINTER, lpoptions, then the server's.
  if (cups_dest_t* padrao = cupsGetNamedDest(conexao.Http(), nullptr, nullptr); padrao != nullptr) {
    lista.Padrao = PosicaoDaImpressora(lista.Nomes, padrao->name);
    cupsFreeDests(1, padrao);
  }
  return lista;
}

TImpressao ImprimeRAW(const std::string& impressora, const std::string& documento, const ByteString& dados) {
  Conexao conexao(kRespostaImpressaoS);
  http_t* http = conexao.Http();
  if (http == nullptr) return Falha(TResultadoImpressao::NaoEncontrada, MotivoSemServidor());
  if (std::string parada = MotivoDeFilaParada(http, impressora); !parada.empty())
    return Falha(TResultadoImpressao::Falhou, parada);

  const int job = cupsCreateJob(http, impressora.c_str(), documento.c_str(), 0, nullptr);
  if (job == 0) {
    const bool naoExiste = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
    return Falha(naoExiste ? TResultadoImpressao::NaoEncontrada : TResultadoImpressao::Falhou, UltimoErro());
  }
  bool ok = cupsStartDocument(http, impressora.c_str(), job, documento.c_str(), CUPS_FORMAT_RAW, 1) ==
            HTTP_STATUS_CONTINUE;
  if (ok) ok = cupsWriteRequestData(http, dados.data(), dados.size()) == HTTP_STATUS_CONTINUE;
  if (ok) ok = cupsFinishDocument(http, impressora.c_str()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  if (ok) return {TResultadoImpressao::Impresso, {}};
  const std::string motivo = UltimoErro();
  // The failed request may have left this connection in the middle of a message.
  Conexao outra(kRespostaImpressaoS);
  if (outra.Http() != nullptr) cupsCancelJob2(outra.Http(), impressora.c_str(), job, 0);
  return Falha(TResultadoImpressao::Falhou, motivo);
}

}  // namespace balvira
