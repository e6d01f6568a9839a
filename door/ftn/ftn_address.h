// FTN node addresses (zone:net/node.point, an optional @domain): parsing
// the text a message or a setting carries, and printing the form that
// MSGID and origin lines take. Pure: no files, no network.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace door::ftn {

struct FtnAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  // The network's name after '@' ("fsxnet"), kept as given; empty when the
  // text had none. Printing leaves it out: the lines a message carries use
  // the 4D form, and two addresses equal when their numbers do.
  std::string domain;

  bool operator==(const FtnAddress& other) const {
    return zone == other.zone && net == other.net && node == other.node && point == other.point;
  }
};

// Reads `text`, all of it, as ZONE:NET/NODE[.POINT][@DOMAIN]. Each number
// is decimal, 0-65535; a domain is 1-32 letters, digits, '-' or '_'. On
// success fills `address` and returns ""; otherwise leaves it alone and
// returns why, quoting the text (cut to 40 bytes), e.g.
// "\"21:1\": no net/node".
std::string ParseFtnAddress(std::string_view text, FtnAddress& address);

// "21:1/100", or "21:1/100.5" for a point: the form lines in a message take.
std::string FtnAddressText(const FtnAddress& address);

}  // namespace door::ftn
