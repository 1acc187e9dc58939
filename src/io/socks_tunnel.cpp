/*
 * Builds the bytes a SOCKS4 or SOCKS5 client sends to a proxy and decodes the address parts of its
 * replies; it does no I/O itself. A request is made by first building an address part with
 * Socks4AddressPart or Socks5AddressPart, then wrapping it with Socks4Request or Socks5Request.
 * Input that cannot be encoded answers std::nullopt instead of a truncated message.
 */
#include "io/socks_tunnel.h"

#include "io/socket_address.h"

namespace balvira {
namespace {

// Writes the port in network byte order, high byte first: port 443 gives the bytes 0x01 0xBB.
ByteString PortBytes(uint16_t port) {
  return ByteString{static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)};
}

std::optional<ByteString> LengthPrefixed(std::string_view value) {
  // The length travels in a single byte, so text longer than 255 bytes cannot be encoded.
  if (value.size() > 255) return std::nullopt;
  return ByteString(1, static_cast<char>(value.size())) + ByteString(value);
}

bool HasNul(std::string_view value) { return value.find('\0') != std::string_view::npos; }

}  // namespace

ByteString Socks5Greeting(bool withCredentials) {
  return withCredentials ? ByteString("\x05\x02\x02\x00", 4) : ByteString("\x05\x01\x00", 3);
}

std::optional<ByteString> Socks5Credentials(std::string_view user, std::string_view password) {
  const auto u = LengthPrefixed(user);
  const auto p = LengthPrefixed(password);
  if (!u || !p) return std::nullopt;
  return ByteString(1, '\x01') + *u + *p;
}

std::optional<ByteString> Socks4AddressPart(std::string_view host, uint16_t port, std::string_view user) {
  // User and host are sent NUL-terminated, so an embedded NUL would cut them short; such input is
  // rejected.
  if (HasNul(user) || HasNul(host)) return std::nullopt;
  ByteString part = PortBytes(port);
  if (const auto ip = IPv4Bytes(host)) {
    part.append(reinterpret_cast<const char*>(ip->data()), 4);
    part.append(user);
    part.push_back('\0');
    return part;
  }
  part.append("\x00\x00\x00\x01", 4);
  part.append(user);
  part.push_back('\0');
  part.append(host);
  part.push_back('\0');
  return part;
}

std::optional<ByteString> Socks5AddressPart(std::string_view host, uint16_t port) {
  ByteString part;
  if (const auto ip4 = IPv4Bytes(host)) {
    part.push_back('\x01');
    part.append(reinterpret_cast<const char*>(ip4->data()), 4);
  } else if (IsIPv6Text(host)) {
    const auto ip6 = IPv6Bytes(host);
    if (!ip6) return std::nullopt;
    part.push_back('\x04');
    part.append(reinterpret_cast<const char*>(ip6->data()), 16);
  } else {
    const auto name = LengthPrefixed(host);
    if (!name) return std::nullopt;
    part.push_back('\x03');
    part.append(*name);
  }
  return part + PortBytes(port);
}

ByteString Socks4Request(uint8_t cmd, const ByteString& addressPart) {
  return ByteString{'\x04', static_cast<char>(cmd)} + addressPart;
}

ByteString Socks5Request(uint8_t cmd, const ByteString& addressPart) {
  return ByteString{'\x05', static_cast<char>(cmd), '\x00'} + addressPart;
}

std::optional<size_t> Socks5AddressLength(uint8_t addressType, uint8_t nameLength) {
  switch (addressType) {
    case 1: return 4;
    // For a name, the caller has already read the length byte and passes it in.
    case 3: return nameLength;
    case 4: return 16;
    default: return std::nullopt;
  }
}

std::string SocksReplyAddress(uint8_t addressType, std::string_view bytes) {
  const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
  if (addressType == 1 && bytes.size() == 4) return IPv4Text(raw);
  if (addressType == 4 && bytes.size() == 16) return IPv6Text(raw);
  // Any other type, or a size that does not match the type, comes back as the raw bytes; for type
  // 3 those bytes are the host name.
  return std::string(bytes);
}

}  // namespace balvira
