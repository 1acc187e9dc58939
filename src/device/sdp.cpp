/*
 * Builds the SDP ServiceSearchAttributeRequest, checks each answer and then searches the joined
 * attribute lists for an RFCOMM channel. Leitor splits a byte range into data elements. It takes
 * the type from the header's top five bits and the size from its low three. The finders nest
 * Leitors: CanalRfcomm opens the outer sequence of records, CanalDoRegistro walks each record's
 * id/value pairs to the protocol descriptor list, and CanalDaListaDeProtocolos looks there for the
 * RFCOMM descriptor and its channel byte. The answer reader checks the transaction id and every
 * declared length before it slices out the attribute bytes and the continuation state.
 */
#include "device/sdp.h"

#include <vector>

namespace balvira::sdp {
namespace {

constexpr uint8_t kPduErro = 0x01;
constexpr uint8_t kPduBuscaAtributos = 0x06;
constexpr uint8_t kPduRespostaBuscaAtributos = 0x07;
constexpr uint16_t kAtributoProtocolos = 0x0004;
constexpr uint32_t kUuidRfcomm = 0x0003;
// SDP allows continuation states of at most 16 bytes, so a longer state is cut in a request and
// refused in an answer.
constexpr size_t kMaiorContinuacao = 16;

// 0000xxxx-0000-1000-8000-00805F9B34FB: the bytes after the first four.
constexpr std::array<uint8_t, 12> kBaseBluetooth = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                    0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

// These are only the types the search inspects. Any other type is still stepped over by Leitor and
// ignored by the finders.
enum Tipo : uint8_t { tNulo = 0, tInteiro = 1, tUuid = 3, tSequencia = 6, tAlternativa = 7 };

// dados views the buffer given to Leitor, so that buffer must outlive every Elemento taken from
// it.
struct Elemento {
  uint8_t tipo = 0;
  std::string_view dados;
};

// This is the big-endian value of up to four bytes: the bytes 01 02 give 0x0102.
uint32_t Grande(std::string_view b) {
  uint32_t v = 0;
  for (char c : b) v = (v << 8) | static_cast<uint8_t>(c);
  return v;
}

// It returns -1 for a non-hex character, so callers reject bad input with one sign test.
int ValorHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends the low `bytes` bytes of valor, most significant first: (0x0004, 2) appends 00 04.
void AnexaGrande(ByteString& destino, uint32_t valor, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) destino += static_cast<char>((valor >> (8 * i)) & 0xFF);
}

// Reads data elements one after another from a byte range, refusing any that overruns it.
class Leitor {
 public:
  explicit Leitor(std::string_view bytes) : resto_(bytes) {}
  bool Fim() const { return resto_.empty(); }

  // Returns nothing at the end, or when the length field or the data would pass the remaining
  // bytes. resto_ is then left untouched, which stops the loops over Proximo.
  std::optional<Elemento> Proximo() {
    if (resto_.empty()) return std::nullopt;
    const auto cabeca = static_cast<uint8_t>(resto_[0]);
    Elemento e;
    e.tipo = static_cast<uint8_t>(cabeca >> 3);
    const uint8_t indice = cabeca & 0x07;
    size_t pular = 1;
    size_t tamanho = 0;
    // Size indices 0 to 4 mean 1, 2, 4, 8 or 16 data bytes: header 0x09 is an integer (type 1) of
    // 2 bytes. A nil element carries none whatever its index.
    if (indice <= 4) {
      tamanho = e.tipo == tNulo ? 0 : (size_t{1} << indice);
    } else {
      // Indices 5 to 7 put a 1-, 2- or 4-byte big-endian length after the header: 0x35 is a
      // sequence (type 6) whose length is the next byte.
      const size_t bytesTamanho = size_t{1} << (indice - 5);  // 1, 2 or 4
      if (resto_.size() < 1 + bytesTamanho) return std::nullopt;
      tamanho = Grande(resto_.substr(1, bytesTamanho));
      pular += bytesTamanho;
    }
    // pular was checked against resto_, or is 1 with resto_ non-empty, so this subtraction cannot
    // wrap.
    if (resto_.size() - pular < tamanho) return std::nullopt;
    e.dados = resto_.substr(pular, tamanho);
    resto_.remove_prefix(pular + tamanho);
    return e;
  }

 private:
  // These are the bytes not yet read; the view only shrinks from the front.
  std::string_view resto_;
};

// The 32-bit value of a UUID of the Bluetooth base form, in any of its three sizes.
std::optional<uint32_t> UuidCurto(const Elemento& e) {
  if (e.tipo != tUuid) return std::nullopt;
  // 2- and 4-byte UUIDs are short values already. A 16-byte one counts only if its last twelve
  // bytes match the base, and then its first four bytes are the value.
  if (e.dados.size() == 2 || e.dados.size() == 4) return Grande(e.dados);
  if (e.dados.size() != 16) return std::nullopt;
  for (size_t i = 0; i < kBaseBluetooth.size(); ++i)
    if (static_cast<uint8_t>(e.dados[4 + i]) != kBaseBluetooth[i]) return std::nullopt;
  return Grande(e.dados.substr(0, 4));
}

// The channel of one protocol descriptor list: a sequence of descriptors, each a sequence
// of the protocol's UUID and its parameters.
std::optional<uint8_t> CanalDaListaDeProtocolos(const Elemento& lista) {
  // An alternative holds several lists, and the first that yields a channel wins.
  if (lista.tipo == tAlternativa) {
    Leitor alternativas(lista.dados);
    while (auto alternativa = alternativas.Proximo())
      if (auto canal = CanalDaListaDeProtocolos(*alternativa)) return canal;
    return std::nullopt;
  }
  if (lista.tipo != tSequencia) return std::nullopt;
  Leitor descritores(lista.dados);
  while (auto descritor = descritores.Proximo()) {
    // Skips descriptors that are not sequences, and those whose first element is not the RFCOMM
    // UUID.
    if (descritor->tipo != tSequencia) continue;
    Leitor partes(descritor->dados);
    const auto protocolo = partes.Proximo();
    if (!protocolo || UuidCurto(*protocolo) != kUuidRfcomm) continue;
    const auto canal = partes.Proximo();
    // Once RFCOMM is found, its next element must be a one-byte integer in 1..30. Anything else
    // ends this list with nothing instead of trying later descriptors.
    if (!canal || canal->tipo != tInteiro || canal->dados.size() != 1) return std::nullopt;
    const auto numero = static_cast<uint8_t>(canal->dados[0]);
    if (numero < 1 || numero > 30) return std::nullopt;
    return numero;
  }
  return std::nullopt;
}

std::optional<uint8_t> CanalDoRegistro(const Elemento& registro) {
  if (registro.tipo != tSequencia) return std::nullopt;
  Leitor pares(registro.dados);
  // Attributes come as id/value pairs, and an id without a value makes the record give nothing.
  // Only a 2-byte integer id equal to 0x0004 is looked into, and the first one decides the record.
  while (auto id = pares.Proximo()) {
    const auto valor = pares.Proximo();
    if (!valor) return std::nullopt;
    if (id->tipo == tInteiro && id->dados.size() == 2 && Grande(id->dados) == kAtributoProtocolos)
      return CanalDaListaDeProtocolos(*valor);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Uuid> UuidDoTexto(std::string_view texto) {
  // The braced form is 38 characters, which becomes 36 once the braces are dropped.
  if (texto.size() == 38 && texto.front() == '{' && texto.back() == '}') texto = texto.substr(1, 36);
  if (texto.size() != 36) return std::nullopt;
  Uuid uuid{};
  size_t n = 0;
  for (size_t i = 0; i < texto.size();) {
    // Dashes sit at 8, 13, 18 and 23, and every other position starts a hex pair. So 32 pairs fill
    // the 16 bytes in written order: "00001101" gives 00 00 11 01.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (texto[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int alto = ValorHexa(texto[i]);
    const int baixo = ValorHexa(texto[i + 1]);
    if (alto < 0 || baixo < 0) return std::nullopt;
    uuid[n++] = static_cast<uint8_t>(alto * 16 + baixo);
    i += 2;
  }
  return uuid;
}

std::optional<std::array<uint8_t, 6>> EnderecoDoTexto(std::string_view texto) {
  if (texto.size() != 17) return std::nullopt;
  std::array<uint8_t, 6> endereco{};
  for (size_t b = 0; b < 6; ++b) {
    const size_t i = b * 3;
    // Byte b starts at 3*b with its colon at 3*b-1. It is stored at 5-b, so the first written pair
    // ends up last.
    if (b > 0 && texto[i - 1] != ':') return std::nullopt;
    const int alto = ValorHexa(texto[i]);
    const int baixo = ValorHexa(texto[i + 1]);
    if (alto < 0 || baixo < 0) return std::nullopt;
    endereco[5 - b] = static_cast<uint8_t>(alto * 16 + baixo);
  }
  return endereco;
}

ByteString PedidoBuscaAtributos(uint16_t transacao, const Uuid& uuid, std::string_view continuacao) {
  // The short form applies when the first two bytes are zero and the last twelve match the base.
  // Bytes 2 and 3 are then the 16-bit UUID.
  bool curto = uuid[0] == 0 && uuid[1] == 0;
  for (size_t i = 0; curto && i < kBaseBluetooth.size(); ++i) curto = uuid[4 + i] == kBaseBluetooth[i];

  ByteString padrao;
  if (curto) {
    padrao += static_cast<char>(0x19);  // UUID, 2 bytes
    padrao += static_cast<char>(uuid[2]);
    padrao += static_cast<char>(uuid[3]);
  } else {
    padrao += static_cast<char>(0x1C);  // UUID, 16 bytes
    for (uint8_t b : uuid) padrao += static_cast<char>(b);
  }

  ByteString parametros;
  // padrao is at most 17 bytes, so one length byte holds it.
  parametros += static_cast<char>(0x35);  // sequence, 1-byte length
  parametros += static_cast<char>(padrao.size());
  parametros += padrao;
  AnexaGrande(parametros, 0xFFFF, 2);  // largest attribute byte count per answer
  parametros += ByteString{0x35, 0x03, 0x09};  // a sequence of one 16-bit attribute id
  AnexaGrande(parametros, kAtributoProtocolos, 2);
  // An empty state sends a zero length byte, as the first request of a search does.
  const std::string_view estado = continuacao.substr(0, kMaiorContinuacao);
  parametros += static_cast<char>(estado.size());
  parametros += estado;

  ByteString pdu;
  // The PDU header is the id, then the transaction id and the parameter length, each 2 bytes
  // big-endian.
  pdu += static_cast<char>(kPduBuscaAtributos);
  AnexaGrande(pdu, transacao, 2);
  AnexaGrande(pdu, static_cast<uint32_t>(parametros.size()), 2);
  return pdu + parametros;
}

TRespostaSdp LeRespostaBuscaAtributos(std::string_view pdu, uint16_t transacao) {
  TRespostaSdp r;
  // Five bytes are needed for the header alone.
  if (pdu.size() < 5) {
    r.Erro = "resposta SDP curta demais";
    return r;
  }
  const auto id = static_cast<uint8_t>(pdu[0]);
  const uint32_t tamanhoParametros = Grande(pdu.substr(3, 2));
  const std::string_view parametros = pdu.substr(5);
  if (Grande(pdu.substr(1, 2)) != transacao) {
    r.Erro = "resposta SDP de outra transação";
    return r;
  }
  // Fewer bytes than declared means a truncated answer; bytes beyond the declared length are not
  // read.
  if (parametros.size() < tamanhoParametros) {
    r.Erro = "resposta SDP truncada";
    return r;
  }
  if (id == kPduErro) {
    // An error PDU starts with a 2-byte code, and 0 is shown when the code is missing.
    r.Erro = "o dispositivo recusou a consulta SDP (código " +
             std::to_string(parametros.size() >= 2 ? Grande(parametros.substr(0, 2)) : 0) + ")";
    return r;
  }
  if (id != kPduRespostaBuscaAtributos || tamanhoParametros < 3) {
    r.Erro = "resposta SDP inesperada";
    return r;
  }
  // Parameters hold a 2-byte count, that many attribute bytes, one state length byte, then the
  // state. With count 10 the state length is at 12, the state starts at 13, and the declared
  // length must reach 13 plus the state length.
  const uint32_t contagem = Grande(parametros.substr(0, 2));
  if (tamanhoParametros < 2 + contagem + 1) {
    r.Erro = "resposta SDP truncada";
    return r;
  }
  const auto tamanhoEstado = static_cast<uint8_t>(parametros[2 + contagem]);
  if (tamanhoEstado > kMaiorContinuacao || tamanhoParametros < 2 + contagem + 1 + tamanhoEstado) {
    r.Erro = "resposta SDP truncada";
    return r;
  }
  r.Valida = true;
  r.Atributos = ByteString(parametros.substr(2, contagem));
  r.Continuacao = ByteString(parametros.substr(3 + contagem, tamanhoEstado));
  return r;
}

// listas must begin with one sequence holding every record; bytes after that first element are not
// read.
std::optional<uint8_t> CanalRfcomm(std::string_view listas) {
  Leitor externo(listas);
  const auto registros = externo.Proximo();
  if (!registros || registros->tipo != tSequencia) return std::nullopt;
  Leitor leitor(registros->dados);
  while (auto registro = leitor.Proximo())
    if (auto canal = CanalDoRegistro(*registro)) return canal;
  return std::nullopt;
}

}  // namespace balvira::sdp
