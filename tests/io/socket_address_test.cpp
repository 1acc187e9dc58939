// The text forms of IP addresses the sockets recognise and write.
#include "io/socket_address.h"

#include <gtest/gtest.h>

namespace balvira {
namespace {

TEST(IsIPv4Text, FourDottedNumbersUpTo255) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},   {"0.0.0.0", true},        {"255.255.255.255", true},
      {"010.001.0.9", true},  // leading zeros are accepted
      {" 1. 2 .3 . 4", true},  // each part trimmed of blanks
      {"256.0.0.1", false},  {"1.2.3", false},         {"1.2.3.4.5", false},
      {"1.2.3.", false},     {"a.b.c.d", false},       {"1..3.4", false},
      {"localhost", false},  {"", false},              {"-1.2.3.4", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(IsIPv4Text(text), expected) << text;
}

TEST(IsIPv6Text, GroupsWithOneGapAndAnOptionalZone) {
  const std::pair<const char*, bool> cases[] = {
      {"::", true},          {"::1", true},           {"fe80::1", true},
      {"2001:db8:0:0:0:0:0:1", true}, {"FE80::1%2", true},  {"1:2", true},
      {"abcd", false},       // a single group
      {"1::", false},        // ending in "::"
      {"1::2::3", false},    // two gaps
      {"1:2:3:4:5:6:7:8:9", false},  // a ninth group
      {"12345::1", false},   {"g::1", false},         {"fe80::1%eth0", false},
      {"127.0.0.1", false},  {"", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(IsIPv6Text(text), expected) << text;
}

TEST(IPv6Bytes, CompleteAddressesOnly) {
  const auto loopback = IPv6Bytes("::1");
  ASSERT_TRUE(loopback);
  EXPECT_EQ((*loopback)[15], 1);
  EXPECT_EQ(IPv6Text(loopback->data()), "::1");
  const auto full = IPv6Bytes("2001:DB8:0:0:1:0:0:FF%3");
  ASSERT_TRUE(full);
  EXPECT_EQ(IPv6Text(full->data()), "2001:db8::1:0:0:ff");
  const auto trailing = IPv6Bytes("1::");
  ASSERT_TRUE(trailing);
  EXPECT_EQ(IPv6Text(trailing->data()), "1::");
  EXPECT_FALSE(IPv6Bytes("1:2"));  // an IPv6 text by the loose rule, but no address
  EXPECT_FALSE(IPv6Bytes("1:2:3:4:5:6:7:8:9"));
}

TEST(IPv6Text, LongestZeroRunShortenedLowerCase) {
  const std::pair<std::array<uint16_t, 8>, const char*> cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, "::"},
      {{0xFE80, 0, 0, 0, 0, 0, 0, 1}, "fe80::1"},
      {{1, 0, 0, 2, 0, 0, 0, 3}, "1:0:0:2::3"},   // the longer run wins
      {{1, 0, 0, 2, 0, 0, 3, 4}, "1::2:0:0:3:4"},  // the first of equal runs
      {{1, 0, 2, 3, 4, 5, 6, 7}, "1:0:2:3:4:5:6:7"},  // a single zero stays
      {{0xABCD, 0x12, 0, 0, 0, 0, 0, 0}, "abcd:12::"},
  };
  for (const auto& [groups, expected] : cases) {
    uint8_t bytes[16];
    for (int i = 0; i < 8; ++i) {
      bytes[2 * i] = static_cast<uint8_t>(groups[i] >> 8);
      bytes[2 * i + 1] = static_cast<uint8_t>(groups[i] & 0xFF);
    }
    EXPECT_EQ(IPv6Text(bytes), expected);
  }
}

}  // namespace
}  // namespace balvira
