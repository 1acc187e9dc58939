#pragma once
// The frames of a SOCKS negotiation (version 5 with the user/password method, version 4 with
// the 4a form for host names), built and read without a socket. A value that would not fit
// its field is refused here, before anything is sent: a length byte cannot hold more than
// 255, and a SOCKS 4 field ends at its first NUL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/bytes.h"

namespace balvira {

inline constexpr uint8_t kSocksConnect = 1;
inline constexpr uint8_t kSocksBind = 2;

// Version 5 greeting: "no authentication" alone, or user/password first and then none.
ByteString Socks5Greeting(bool withCredentials);

// Version 5 user/password sub-negotiation; nothing when a value is longer than 255 bytes.
std::optional<ByteString> Socks5Credentials(std::string_view user, std::string_view password);

// The address part of a request for `host` and `port`. Version 4: port, then the 4 bytes of
// an IPv4 text, the user and NUL; any other host goes as 0.0.0.1, user, NUL, host, NUL.
// Version 5: 01 and 4 bytes, 04 and 16 bytes, or 03, a length byte and the name; then the
// port. Nothing when a field cannot be framed.
std::optional<ByteString> Socks4AddressPart(std::string_view host, uint16_t port, std::string_view user);
std::optional<ByteString> Socks5AddressPart(std::string_view host, uint16_t port);

// The request: version 4 "04 cmd address", version 5 "05 cmd 00 address".
ByteString Socks4Request(uint8_t cmd, const ByteString& addressPart);
ByteString Socks5Request(uint8_t cmd, const ByteString& addressPart);

// How many address bytes follow a version 5 reply head for its address type (the 4th byte);
// for a name (03) the count does not include the length byte. Nothing for an unknown type.
std::optional<size_t> Socks5AddressLength(uint8_t addressType, uint8_t nameLength);

// The address of a reply as text: "%d.%d.%d.%d", a name as received, an IPv6 address in its
// short form.
std::string SocksReplyAddress(uint8_t addressType, std::string_view bytes);

// The reply codes that mean success: 0 (version 5) and 90 (version 4).
inline bool SocksGranted(int code) { return code == 0 || code == 90; }

}  // namespace balvira
