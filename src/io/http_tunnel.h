#pragma once
// The request and the answer of an HTTP CONNECT tunnel, without a socket.

#include <optional>
#include <string>
#include <string_view>

#include "util/bytes.h"

namespace balvira {

// RFC 4648 Base64 with "=" filling the last group.
std::string Base64Encode(std::string_view data);

// The host as the CONNECT line writes it: an IPv6 address in brackets.
std::string HttpTunnelHost(const std::string& host);

// "CONNECT host:port HTTP/1.0", with a Basic Proxy-Authorization when `user` is not empty,
// and the empty line. Nothing when the host holds a blank or a control byte, which would let
// it write lines of its own into the request.
std::optional<ByteString> HttpConnectRequest(const std::string& host, uint16_t port, const std::string& user,
                                             const std::string& password);

// For a line of the proxy's answer (read up to LF, so it may end in CR): whether it is a
// status line ("HTTP/" and longer than 11 characters) and then whether its status is 2xx.
std::optional<bool> HttpTunnelStatus(std::string_view line);

// The empty line (or a CR alone) that ends the proxy's answer.
bool HttpHeadersEnd(std::string_view line);

}  // namespace balvira
