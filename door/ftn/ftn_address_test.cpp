/*
 * Runs tables of address texts through ParseFtnAddress. Accepted texts are checked for their
 * numbers, their domain and the form FtnAddressText prints back; refused ones for the exact reason
 * and for leaving the caller's address as it was. As == on addresses skips the domain, the tests
 * compare that field on its own.
 */
#include "door/ftn/ftn_address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace door::ftn {
namespace {

// The printed form differs from the text where printing drops something: leading zeros, a point of
// 0 or the domain.
struct GoodAddress {
  std::string text;
  FtnAddress address;
  std::string printed;
};

FtnAddress Address(uint16_t zone, uint16_t net, uint16_t node, uint16_t point,
                   const std::string& domain) {
  FtnAddress address;
  address.zone = zone;
  address.net = net;
  address.node = node;
  address.point = point;
  address.domain = domain;
  return address;
}

TEST(ParseFtnAddress, ReadsEveryForm) {
  const GoodAddress cases[] = {
      {"21:1/100", Address(21, 1, 100, 0, ""), "21:1/100"},
      {"21:1/100.5", Address(21, 1, 100, 5, ""), "21:1/100.5"},
      {"21:1/101.0", Address(21, 1, 101, 0, ""), "21:1/101"},  // as crashwrite writes MSGID
      {"21:1/100@fsxnet", Address(21, 1, 100, 0, "fsxnet"), "21:1/100"},
      {"2:280/464.1@fido-net_2", Address(2, 280, 464, 1, "fido-net_2"), "2:280/464.1"},
      {"0:0/0", Address(0, 0, 0, 0, ""), "0:0/0"},
      {"65535:65535/65535.65535", Address(65535, 65535, 65535, 65535, ""),
       "65535:65535/65535.65535"},
      {"00021:001/0100", Address(21, 1, 100, 0, ""), "21:1/100"},
  };
  for (const GoodAddress& c : cases) {
    FtnAddress address;
    EXPECT_EQ(ParseFtnAddress(c.text, address), "") << c.text;
    EXPECT_EQ(address, c.address) << c.text;
    EXPECT_EQ(address.domain, c.address.domain) << c.text;
    EXPECT_EQ(FtnAddressText(address), c.printed) << c.text;
  }
}

TEST(ParseFtnAddress, RefusesBadTextWithTheReason) {
  // 1/100 is read as zone 1 with no colon after it; as the text has a slash, the reason is "no
  // zone", while 21 has no slash and gives "no net/node". In the row of 33 d's the quote holds 40
  // bytes: the 9 up to the @ and 31 d's.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\": empty"},
      {"21:1", "\"21:1\": no net/node"},
      {"21", "\"21\": no net/node"},
      {"21:", "\"21:\": no net/node"},
      {"21:1/", "\"21:1/\": no node"},
      {"1/100", "\"1/100\": no zone"},
      {":1/100", "\":1/100\": no zone"},
      {"21:/100", "\"21:/100\": no net"},
      {"21:1/100.", "\"21:1/100.\": no point"},
      {"65536:1/100", "\"65536:1/100\": zone out of range 0-65535"},
      {"21:99999999999999999999/1", "\"21:99999999999999999999/1\": net out of range 0-65535"},
      {"21:1/65536", "\"21:1/65536\": node out of range 0-65535"},
      {"21:1/100.70000", "\"21:1/100.70000\": point out of range 0-65535"},
      {"21:1/100 ", "\"21:1/100 \": trailing junk"},
      {"21:1/100x", "\"21:1/100x\": trailing junk"},
      {" 21:1/100", "\" 21:1/100\": no zone"},
      {"-21:1/100", "\"-21:1/100\": no zone"},
      {"21:1/100.5.6", "\"21:1/100.5.6\": trailing junk"},
      {"21:1/100@", "\"21:1/100@\": empty domain"},
      {"21:1/100@fsx net", "\"21:1/100@fsx net\": junk in the domain"},
      {"21:1/100@" + std::string(33, 'd'),
       "\"21:1/100@ddddddddddddddddddddddddddddddd...\": domain longer than 32 bytes"},
      {"21:1/1\x1b[2J", "\"21:1/1?[2J\": trailing junk"},
  };
  for (const auto& [text, reason] : cases) {
    // Filled with values that no row holds, so a partial write would show: 21:1/100.5.6 fails
    // after all four numbers were read.
    FtnAddress address{9, 9, 9, 9, "kept"};
    EXPECT_EQ(ParseFtnAddress(text, address), reason) << text;
    EXPECT_EQ(address, (FtnAddress{9, 9, 9, 9, "kept"})) << "changed by " << text;
    EXPECT_EQ(address.domain, "kept");
  }
}

TEST(ParseFtnAddress, QuotesAtMostFortyBytesOfAHugeText) {
  FtnAddress address;
  // The quote keeps 40 bytes of this: the 6 of 21:1/1 and 34 x's, then the dots.
  const std::string junk = "21:1/1" + std::string(1 << 20, 'x');
  EXPECT_EQ(ParseFtnAddress(junk, address),
            "\"21:1/1" + std::string(34, 'x') + "...\": trailing junk");
}

TEST(FtnAddress, EqualityIgnoresTheDomain) {
  EXPECT_EQ((FtnAddress{21, 1, 100, 0, "fsxnet"}), (FtnAddress{21, 1, 100, 0, ""}));
  EXPECT_FALSE((FtnAddress{21, 1, 100, 1, ""}) == (FtnAddress{21, 1, 100, 0, ""}));
}

}  // namespace
}  // namespace door::ftn
