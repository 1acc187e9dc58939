// The service discovery pieces that find a device's serial-port channel: the request sent,
// the answers read (split by continuation states, or malformed, since they come from the
// remote device) and the channel found in them.
#include "device/sdp.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace balvira::sdp {
namespace {

// Builds bytes from int values, each cut to a char, so the tests can write raw bytes such as 0x00
// that a string literal would end at.
ByteString B(std::initializer_list<int> bytes) {
  ByteString s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Contents under 256 bytes get a one-byte length after 0x35; longer ones get 0x36 and a big-endian
// two-byte length, so 300 bytes give 0x36, 0x01, 0x2C.
ByteString Seq(const ByteString& conteudo) {
  if (conteudo.size() < 256) return B({0x35, static_cast<int>(conteudo.size())}) + conteudo;
  return B({0x36, static_cast<int>(conteudo.size() >> 8), static_cast<int>(conteudo.size() & 0xFF)}) + conteudo;
}
// Has only the one-byte length form, so its contents must stay under 256 bytes.
ByteString Alt(const ByteString& conteudo) { return B({0x3D, static_cast<int>(conteudo.size())}) + conteudo; }
ByteString U8(int v) { return B({0x08, v}); }
ByteString U16(int v) { return B({0x09, v >> 8, v & 0xFF}); }
ByteString Uuid16(int v) { return B({0x19, v >> 8, v & 0xFF}); }
// Puts `v` big-endian into the fourth and fifth bytes of a fixed 16-byte pattern after 0x1C, so
// the parser can be checked on the long form of the same value that Uuid16 writes short.
ByteString Uuid128DaBase(int v) {
  return B({0x1C, 0, 0, v >> 8, v & 0xFF, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB});
}

// A record with its handle and a protocol descriptor list of L2CAP and, when `canal` is
// not negative, RFCOMM on that channel.
ByteString Registro(int canal, const ByteString& uuidRfcomm = Uuid16(0x0003)) {
  // A negative `canal` leaves only the L2CAP entry, which gives records with no channel to skip
  // over.
  ByteString protocolos = Seq(Uuid16(0x0100));
  if (canal >= 0) protocolos += Seq(uuidRfcomm + U8(canal));
  return Seq(U16(0x0000) + B({0x0A, 0, 1, 0, 5}) + U16(0x0004) + Seq(protocolos));
}

// Lays out a reply PDU: 0x07, the big-endian transaction, the parameter length, the two-byte list
// length, the lists, then the continuation length byte and its bytes. With 10 list bytes and no
// continuation the parameters take 2 + 10 + 1 = 13 bytes.
ByteString Resposta(int transacao, const ByteString& listas, const ByteString& continuacao) {
  const ByteString parametros = B({static_cast<int>(listas.size() >> 8), static_cast<int>(listas.size() & 0xFF)}) +
                                listas + B({static_cast<int>(continuacao.size())}) + continuacao;
  return B({0x07, transacao >> 8, transacao & 0xFF, static_cast<int>(parametros.size() >> 8),
            static_cast<int>(parametros.size() & 0xFF)}) +
         parametros;
}

// The parameter length is 5 for the pattern sequence, 2 fixed bytes, 5 for the attribute list and
// 1 continuation length byte, so 13 (0x0D); a two-byte continuation makes it 15 (0x0F). The UUID
// in the long text form comes out as the short form 0x19 0x11 0x01.
TEST(Sdp, PedidoDoPerfilSerialNaFormaCurta) {
  const auto spp = UuidDoTexto("{00001101-0000-1000-8000-00805f9b34fb}");
  ASSERT_TRUE(spp);
  EXPECT_EQ(PedidoBuscaAtributos(1, *spp, ""),
            B({0x06, 0x00, 0x01, 0x00, 0x0D, 0x35, 0x03, 0x19, 0x11, 0x01, 0xFF, 0xFF, 0x35, 0x03, 0x09, 0x00,
               0x04, 0x00}));
  EXPECT_EQ(PedidoBuscaAtributos(0x0102, *spp, B({0xAA, 0xBB})),
            B({0x06, 0x01, 0x02, 0x00, 0x0F, 0x35, 0x03, 0x19, 0x11, 0x01, 0xFF, 0xFF, 0x35, 0x03, 0x09, 0x00,
               0x04, 0x02, 0xAA, 0xBB}));
  // An arbitrary UUID has no short form: its sequence holds 17 bytes (0x1C and the 16 bytes in
  // text order), and they begin right after the five-byte header.
  const auto propria = UuidDoTexto("12345678-9ABC-DEF0-1234-56789ABCDEF0");
  ASSERT_TRUE(propria);
  const ByteString pedido = PedidoBuscaAtributos(7, *propria, "");
  EXPECT_EQ(pedido.substr(5, 3), B({0x35, 0x11, 0x1C}));
  EXPECT_EQ(pedido.substr(8, 16), B({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78, 0x9A,
                                     0xBC, 0xDE, 0xF0}));
}

TEST(Sdp, TextosDeUuidEEndereco) {
  // One hex digit short, a wrong separator and a non-hex digit are each refused.
  EXPECT_FALSE(UuidDoTexto("00001101-0000-1000-8000-00805F9B34F"));
  EXPECT_FALSE(UuidDoTexto("00001101+0000-1000-8000-00805F9B34FB"));
  EXPECT_FALSE(UuidDoTexto("0000110G-0000-1000-8000-00805F9B34FB"));
  // The address is stored with the last pair first, and hex digits are read in either case.
  EXPECT_EQ(EnderecoDoTexto("00:11:22:aa:BB:Cc"), (std::array<uint8_t, 6>{0xCC, 0xBB, 0xAA, 0x22, 0x11, 0x00}));
  for (const char* ruim : {"", "00:11:22:33:44", "00:11:22:33:44:5", "00-11-22-33-44-55", "00:11:22:33:44:5G"}) {
    SCOPED_TRACE(ruim);
    EXPECT_FALSE(EnderecoDoTexto(ruim));
  }
}

TEST(Sdp, CanalDoPrimeiroRegistroQueTemRfcomm) {
  struct Caso {
    const char* nome;
    ByteString listas;
    std::optional<uint8_t> canal;
  };
  // Channels 0 and 31 give nothing while 3 to 12 are found; an alternative list is searched past
  // its first choice, which has no RFCOMM.
  const Caso casos[] = {
      {"um registro", Seq(Registro(5)), 5},
      {"o primeiro só tem L2CAP", Seq(Registro(-1) + Registro(3) + Registro(9)), 3},
      {"RFCOMM em UUID de 128 bits", Seq(Registro(12, Uuid128DaBase(0x0003))), 12},
      {"listas alternativas", Seq(Seq(U16(0x0004) + Alt(Seq(Seq(Uuid16(0x0100))) + Seq(Seq(Uuid16(0x0003) + U8(7)))))),
       7},
      {"nenhum registro", Seq(""), std::nullopt},
      {"sem RFCOMM", Seq(Registro(-1)), std::nullopt},
      {"canal 0", Seq(Registro(0)), std::nullopt},
      {"canal 31", Seq(Registro(31)), std::nullopt},
      {"canal sem valor", Seq(Seq(U16(0x0004) + Seq(Seq(Uuid16(0x0003))))), std::nullopt},
      {"vazio", "", std::nullopt},
      {"não é sequência", U16(4), std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(CanalRfcomm(c.listas), c.canal);
  }
}

TEST(Sdp, ListasTruncadasOuComTamanhosFalsosNaoDaoCanal) {
  const ByteString boa = Seq(Registro(5));
  ASSERT_EQ(CanalRfcomm(boa), 5);
  // Every cut of a good answer, and lengths that promise more than there is.
  for (size_t n = 0; n < boa.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(CanalRfcomm(boa.substr(0, n)), std::nullopt);
  }
  // Length fields that claim far more bytes than follow, in the four-byte and the two-byte form,
  // must end with no channel and without reading past the buffer.
  EXPECT_EQ(CanalRfcomm(B({0x37, 0xFF, 0xFF, 0xFF, 0xFF, 0x35})), std::nullopt);
  EXPECT_EQ(CanalRfcomm(B({0x36, 0xFF})), std::nullopt);
}

// Neither half parses on its own; the attribute bytes of both answers are joined before the
// search, and the continuation bytes returned by the first are what the caller sends back with the
// next request.
TEST(Sdp, RespostaEmPedacosComContinuacao) {
  const ByteString listas = Seq(Registro(-1) + Registro(4));
  const size_t meio = listas.size() / 2;
  const TRespostaSdp primeira = LeRespostaBuscaAtributos(Resposta(1, listas.substr(0, meio), B({0x01, 0x7F})), 1);
  ASSERT_TRUE(primeira.Valida) << primeira.Erro;
  EXPECT_EQ(primeira.Continuacao, B({0x01, 0x7F}));
  const TRespostaSdp segunda = LeRespostaBuscaAtributos(Resposta(2, listas.substr(meio), ""), 2);
  ASSERT_TRUE(segunda.Valida) << segunda.Erro;
  EXPECT_TRUE(segunda.Continuacao.empty());
  EXPECT_EQ(CanalRfcomm(primeira.Atributos + segunda.Atributos), 4);
}

TEST(Sdp, RespostasRecusadas) {
  // Accepted by the last check, so each case below is refused only for the one fault it adds.
  const ByteString boa = Resposta(3, Seq(Registro(5)), "");
  struct Caso {
    const char* nome;
    ByteString pdu;
    uint16_t transacao;
  };
  const Caso casos[] = {
      {"curta", B({0x07, 0x00}), 3},
      {"outra transação", boa, 4},
      {"truncada", boa.substr(0, boa.size() - 1), 3},
      {"erro do dispositivo", B({0x01, 0x00, 0x03, 0x00, 0x02, 0x00, 0x03}), 3},
      {"outro PDU", B({0x05, 0x00, 0x03, 0x00, 0x00}), 3},
      {"contagem maior que os parâmetros", B({0x07, 0x00, 0x03, 0x00, 0x03, 0x00, 0x09, 0x00}), 3},
      {"continuação longa demais", Resposta(3, "", ByteString(17, 'c')), 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const TRespostaSdp r = LeRespostaBuscaAtributos(c.pdu, c.transacao);
    EXPECT_FALSE(r.Valida);
    EXPECT_FALSE(r.Erro.empty());
  }
  // The device's error answer carries the code 3 in its parameters, and the message must name it.
  EXPECT_NE(LeRespostaBuscaAtributos(casos[3].pdu, 3).Erro.find("código 3"), std::string::npos);
  EXPECT_TRUE(LeRespostaBuscaAtributos(boa, 3).Valida);
}

}  // namespace
}  // namespace balvira::sdp
