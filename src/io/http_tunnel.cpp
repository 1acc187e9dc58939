/*
 * Builds an HTTP proxy's CONNECT request and reads its answer, line by line, with no socket:
 * HttpConnectRequest frames the host and any Basic credentials, HttpTunnelStatus checks the status
 * line, and HttpHeadersEnd finds the blank line that ends the answer.
 */
#include "io/http_tunnel.h"

#include <algorithm>
#include <cstdint>

#include "io/socket_address.h"

namespace balvira {

std::string Base64Encode(std::string_view data) {
  static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  // Each 3-byte group becomes 4 characters. With n bytes present, the first n+1 are real and the
  // rest are "=", so "ab" (n=2) gives "YWI=".
  for (size_t i = 0; i < data.size(); i += 3) {
    const size_t n = std::min<size_t>(3, data.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < n ? static_cast<uint8_t>(data[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k)
      out.push_back(k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
  }
  return out;
}

std::string HttpTunnelHost(const std::string& host) { return IsIPv6Text(host) ? "[" + host + "]" : host; }

std::optional<ByteString> HttpConnectRequest(const std::string& host, uint16_t port, const std::string& user,
                                             const std::string& password) {
  for (const char c : host)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return std::nullopt;
  ByteString request = "CONNECT " + HttpTunnelHost(host) + ":" + std::to_string(port) + " HTTP/1.0\r\n";
  if (!user.empty()) request += "Proxy-Authorization: Basic " + Base64Encode(user + ":" + password) + "\r\n";
  request += "\r\n";
  return request;
}

std::optional<bool> HttpTunnelStatus(std::string_view line) {
  if (line.substr(0, 5) != "HTTP/" || line.size() <= 11) return std::nullopt;
  // In "HTTP/1.x NNN", index 9 is the status code's first digit, and the length check guarantees
  // that index exists.
  return line[9] == '2';
}

bool HttpHeadersEnd(std::string_view line) { return line.empty() || line == "\r"; }

}  // namespace balvira
