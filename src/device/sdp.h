#pragma once
// The few pieces of the Bluetooth service discovery protocol needed to find the RFCOMM
// channel of a device's serial-port service: the request PDU, the reading of the answer
// (which the device may split with continuation states) and the search of the returned
// attribute lists. Everything here works on bytes; the L2CAP socket is elsewhere. The
// answers come from a remote device, so every length is checked before it is used.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/bytes.h"

namespace balvira::sdp {

using Uuid = std::array<uint8_t, 16>;

// The 16 bytes of a UUID written as "00001101-0000-1000-8000-00805F9B34FB", braces allowed
// around it, letter case ignored; nothing when it is not one.
std::optional<Uuid> UuidDoTexto(std::string_view texto);

// The six bytes of an address written "AA:BB:CC:DD:EE:FF", in the order the kernel's
// socket addresses hold them (the last written byte first); nothing when malformed.
std::optional<std::array<uint8_t, 6>> EnderecoDoTexto(std::string_view texto);

// A ServiceSearchAttributeRequest for the service records of `uuid`, asking for their
// protocol descriptor lists; `continuacao` is the state of the previous answer (empty at
// first). A UUID of the Bluetooth base form goes out in its 16-bit short form.
ByteString PedidoBuscaAtributos(uint16_t transacao, const Uuid& uuid, std::string_view continuacao);

// One ServiceSearchAttributeResponse read.
struct TRespostaSdp {
  bool Valida = false;
  std::string Erro;        // why it is not valid
  ByteString Atributos;    // this piece of the attribute lists
  ByteString Continuacao;  // empty when this was the last piece
};
TRespostaSdp LeRespostaBuscaAtributos(std::string_view pdu, uint16_t transacao);

// The RFCOMM channel (1..30) in the protocol descriptor list of the first record of the
// attribute lists (all pieces joined) that has one; nothing when none has one or the lists
// are malformed.
std::optional<uint8_t> CanalRfcomm(std::string_view listas);

}  // namespace balvira::sdp
