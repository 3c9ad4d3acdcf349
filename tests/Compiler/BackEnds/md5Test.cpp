// MD5 against the test suite of RFC 1321, whole and fed in pieces.
#include "Compiler/BackEnds/md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Puts the high half of each byte before the low half, so 0xd4 reads "d4" as in the published
// digests; d must point at 16 readable bytes.
std::string Hex(uint8_t const* d) {
  static char const kDigits[] = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    s += kDigits[d[i] >> 4];
    s += kDigits[d[i] & 15];
  }
  return s;
}

// Hashes text in steps of piece bytes and shortens the last one: 26 bytes with piece 7 go in as 7,
// 7, 7 and 5. A piece of 0 would never advance the loop.
std::string Digest(std::string const& text, size_t piece) {
  MD5_CTX c;
  MD5Init(&c);
  for (size_t at = 0; at < text.size(); at += piece)
    MD5Update(&c, (uint8_t const*)text.data() + at, std::min(piece, text.size() - at));
  // Empty text skips the loop, so this covers an update of zero bytes from a null pointer.
  if (text.empty()) MD5Update(&c, nullptr, 0);
  uint8_t d[16];
  MD5Final(d, &c);
  return Hex(d);
}

TEST(MD5, Rfc1321TestSuite) {
  struct Case {
    char const* text;
    char const* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      // eight times "1234567890"
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // Pieces of 1 and 7 leave a 64-byte block partly filled between updates; 1000 exceeds every text
  // and gives it whole.
  for (Case const& c : cases)
    for (size_t piece : {(size_t)1000, (size_t)1, (size_t)7, (size_t)64})
      EXPECT_EQ(c.digest, Digest(c.text, piece)) << '"' << c.text << "\" in pieces of " << piece;
}

// Padding adds at least one byte and an 8-byte length: 55 + 1 + 8 just fills 64, while 56 needs
// another block.
TEST(MD5, PaddingBoundaries) {
  // 55, 56 and 64 bytes take one, two and two final blocks.
  EXPECT_EQ("ef1772b6dff9a122358552954ad0df65", Digest(std::string(55, 'a'), 1000));
  EXPECT_EQ("3b0c8ac703f828b04c6c197006d17218", Digest(std::string(56, 'a'), 1000));
  EXPECT_EQ("014842d480b571495a4a0363793f7367", Digest(std::string(64, 'a'), 1000));
}

}  // namespace
