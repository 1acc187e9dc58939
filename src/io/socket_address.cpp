/*
 * Parses and prints the text forms of IP addresses without calling the system. Parsing splits text
 * at separators into string views and checks each piece with a small digit loop (Octet, HexGroup),
 * so the public checks and the byte conversions share one rule per piece. ParseIPv6 expands "::"
 * into eight groups, which IPv6Bytes packs high byte first. Printing goes the other way: IPv6Text
 * rebuilds the groups from the bytes and picks which run of zeros to shorten. No function keeps
 * state.
 */
#include "io/socket_address.h"

#include <vector>

namespace balvira {
namespace {

// Only spaces are removed, so a tab around an IPv4 part makes Octet reject it.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A decimal number from 0 to 255 made of digits only.
std::optional<uint8_t> Octet(std::string_view s) {
  // The bound is checked after each digit, so a long run of digits is refused before value can
  // overflow; leading zeros pass, "007" giving 7.
  if (s.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return std::nullopt;
  }
  return static_cast<uint8_t>(value);
}

// A hexadecimal number from 0 to FFFF.
std::optional<uint16_t> HexGroup(std::string_view s) {
  // As with Octet, leading zeros may make a group longer than four digits: "00ffff" gives 0xFFFF,
  // while "10000" is refused.
  if (s.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : s) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
    value = value * 16 + digit;
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

// Every separator yields a part, empty ones included: "1::2" gives "1", "", "2", a trailing
// separator gives a final empty part, and "" gives one empty part.
std::vector<std::string_view> SplitAt(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// The last group may carry "%<zone>"; the zone must be a group of its own.
std::optional<uint16_t> LastHexGroup(std::string_view s) {
  // Both sides of the '%' must be groups: "fe80%1" gives 0xFE80, while "1%" and "1%z" are refused.
  const size_t percent = s.find('%');
  if (percent == std::string_view::npos) return HexGroup(s);
  if (!HexGroup(s.substr(percent + 1))) return std::nullopt;
  return HexGroup(s.substr(0, percent));
}

// Colon-separated groups, all of them numbers.
std::optional<std::vector<uint16_t>> HexGroups(std::string_view s, bool zoneAllowed) {
  std::vector<uint16_t> out;
  // An empty side of "::" means zero groups, not an empty group; splitting "" would give one empty
  // part, which HexGroup refuses.
  if (s.empty()) return out;
  const std::vector<std::string_view> groups = SplitAt(s, ':');
  for (size_t i = 0; i < groups.size(); ++i) {
    const bool last = i + 1 == groups.size();
    const auto value = last && zoneAllowed ? LastHexGroup(groups[i]) : HexGroup(groups[i]);
    if (!value) return std::nullopt;
    out.push_back(*value);
  }
  return out;
}

// The eight groups of a complete address, "::" standing for the missing zero groups.
std::optional<std::array<uint16_t, 8>> ParseIPv6(std::string_view s) {
  // Only the tail may carry the zone, since the head is followed by the gap. The groups around
  // "::" total at most seven, so the gap stands for at least one zero group. Example: "1::2" gives
  // head {1} and tail {2}, placed at positions 0 and 7 with zeros between; "::" gives eight zeros.
  const size_t gap = s.find("::");
  std::optional<std::vector<uint16_t>> head, tail;
  if (gap == std::string_view::npos) {
    head = HexGroups(s, true);
    tail = std::vector<uint16_t>{};
    if (!head || head->size() != 8) return std::nullopt;
  } else {
    const std::string_view after = s.substr(gap + 2);
    // A second "::" would make the gap's size ambiguous. A ":::" passes this test but fails later,
    // because its tail starts with an empty group.
    if (after.find("::") != std::string_view::npos) return std::nullopt;
    head = HexGroups(s.substr(0, gap), false);
    tail = HexGroups(after, true);
    if (!head || !tail || head->size() + tail->size() > 7) return std::nullopt;
  }
  std::array<uint16_t, 8> groups{};
  for (size_t i = 0; i < head->size(); ++i) groups[i] = (*head)[i];
  for (size_t i = 0; i < tail->size(); ++i) groups[8 - tail->size() + i] = (*tail)[i];
  return groups;
}

}  // namespace

bool IsIPv4Text(std::string_view s) { return IPv4Bytes(s).has_value(); }

std::optional<std::array<uint8_t, 4>> IPv4Bytes(std::string_view s) {
  std::array<uint8_t, 4> bytes{};
  for (int i = 0; i < 4; ++i) {
    // The fourth part is the rest of the text, so a fifth dot lands inside it and Octet refuses
    // it.
    const size_t dot = i < 3 ? s.find('.') : std::string_view::npos;
    if (i < 3 && dot == std::string_view::npos) return std::nullopt;
    const auto octet = Octet(TrimBlanks(s.substr(0, dot)));
    if (!octet) return std::nullopt;
    bytes[static_cast<size_t>(i)] = *octet;
    if (i < 3) s.remove_prefix(dot + 1);
  }
  return bytes;
}

bool IsIPv6Text(std::string_view s) {
  // Splitting "::" would give three empty groups and be refused as two gaps, so it is accepted
  // here.
  if (s == "::") return true;
  const std::vector<std::string_view> groups = SplitAt(s, ':');
  int emptySeen = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::string_view g = groups[i];
    if (g.empty()) {
      // A leading empty group (i == 0) is the first half of a leading "::" and is not counted;
      // "::1" splits into "", "", "1" and counts one.
      if (i > 0 && ++emptySeen > 1) return false;
      continue;
    }
    if (i >= 8) return false;
    const bool last = i + 1 == groups.size();
    if (!(last ? LastHexGroup(g) : HexGroup(g))) return false;
  }
  return groups.size() > 1 && !groups.back().empty();
}

std::optional<std::array<uint8_t, 16>> IPv6Bytes(std::string_view s) {
  const auto groups = ParseIPv6(s);
  if (!groups) return std::nullopt;
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < 8; ++i) {
    // High byte first: group 0x20a1 gives bytes 0x20 and 0xa1.
    bytes[2 * i] = static_cast<uint8_t>((*groups)[i] >> 8);
    bytes[2 * i + 1] = static_cast<uint8_t>((*groups)[i] & 0xFF);
  }
  return bytes;
}

std::string IPv4Text(const uint8_t* bytes) {
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]);
}

std::string IPv6Text(const uint8_t* bytes) {
  uint16_t groups[8];
  for (int i = 0; i < 8; ++i) groups[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  // The longest run of zero groups (the first of equal ones), when it has two or more.
  int bestStart = -1, bestLength = 0;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    // The strict comparison keeps the first of equal runs.
    if (j - i > bestLength) {
      bestStart = i;
      bestLength = j - i;
    }
    i = j;
  }
  if (bestLength < 2) bestStart = -1;
  static const char* const kHex = "0123456789abcdef";
  std::string text;
  // Example: groups 1,0,0,2,0,0,0,3 choose the run at 4 of length 3 and print "1:0:0:2::3"; no
  // colon is added after "::" because the text already ends in ':'.
  for (int i = 0; i < 8; ++i) {
    if (i == bestStart) {
      text += "::";
      i += bestLength - 1;
      continue;
    }
    if (!text.empty() && text.back() != ':') text += ':';
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (groups[i] >> shift) & 0xF;
      // Leading zero digits are skipped, but the last digit is always written, so a zero group
      // prints "0".
      if (digit != 0 || started || shift == 0) {
        text += kHex[digit];
        started = true;
      }
    }
  }
  return text;
}

std::string SinAddressText(const TVarSin& sin) {
  switch (sin.Family) {
    case TSocketFamily::SF_IP4: return IPv4Text(sin.Addr.data());
    case TSocketFamily::SF_IP6: return IPv6Text(sin.Addr.data());
    // SF_Any, the "no address" family, gives empty text.
    default: return {};
  }
}

}  // namespace balvira
