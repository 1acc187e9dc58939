#pragma once
// Socket addresses as the socket classes hold them, and the text forms of IP addresses. No
// operating system here: the resolver lives behind io/socket_os.h.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace balvira {

enum class TSocketFamily { SF_Any, SF_IP4, SF_IP6 };

// An IPv4 or IPv6 socket address. Family SF_Any means "no address".
struct TVarSin {
  TSocketFamily Family = TSocketFamily::SF_Any;
  uint16_t Port = 0;                  // host byte order
  std::array<uint8_t, 16> Addr{};     // IPv4: the first 4 bytes
  uint32_t FlowInfo = 0;              // IPv6 only
  uint32_t ScopeId = 0;               // IPv6 only

  bool IsIPv6() const { return Family == TSocketFamily::SF_IP6; }
};

// Four dot-separated decimal numbers from 0 to 255, each part trimmed of blanks (leading
// zeros accepted); "1.2.3.4.5" is not one.
bool IsIPv4Text(std::string_view s);

// "::", or colon-separated groups examined from the first: one empty group besides a leading
// one (the "::"), non-empty groups hexadecimal from 0 to FFFF and none in position 9 or later
// (empty ones counted), the last one non-empty and allowed a "%<hex>" zone. A single group or
// a text ending in "::" is not one. Looser than a full address: IPv6Bytes is the strict form.
bool IsIPv6Text(std::string_view s);

// The 4 bytes of an IPv4 text; the 16 bytes of a complete IPv6 address (its zone dropped).
std::optional<std::array<uint8_t, 4>> IPv4Bytes(std::string_view s);
std::optional<std::array<uint8_t, 16>> IPv6Bytes(std::string_view s);

// "a.b.c.d"; lower-case hexadecimal groups with the longest run of two or more zero groups
// shortened to "::".
std::string IPv4Text(const uint8_t* bytes);
std::string IPv6Text(const uint8_t* bytes);

// The numeric address of a socket address; empty for "no address".
std::string SinAddressText(const TVarSin& sin);

}  // namespace balvira
