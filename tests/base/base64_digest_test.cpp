/*
 * Checks Base64 and the MD5 and SHA-1 digests against fixed vectors, then checks round trips,
 * malformed text and a digest built in pieces.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "base/crypto/base64.h"
#include "base/crypto/digest.h"
#include "base/numbers/string_convert.h"

namespace base {
namespace {

TEST(Base64, KnownVectorsBothWays) {
  using namespace std::string_view_literals;
  // The views carry their length, so the zero byte in the last case is encoded too and not taken
  // as the end of the text.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {""sv, ""sv},
      {"f"sv, "Zg=="sv},
      {"fo"sv, "Zm8="sv},
      {"foo"sv, "Zm9v"sv},
      {"foob"sv, "Zm9vYg=="sv},
      {"fooba"sv, "Zm9vYmE="sv},
      {"foobar"sv, "Zm9vYmFy"sv},
      {"\xFF\xFE\x00"sv, "//4A"sv},
  };
  for (const auto& [bytes, encoded] : cases) {
    EXPECT_EQ(Base64Encode(bytes), encoded);
    EXPECT_EQ(Base64Decode(encoded), bytes);
  }
  // Covers each byte value once. As 256 is 85 * 3 + 1, the last group holds a single byte and the
  // padding is tested as well.
  std::string all;
  for (int i = 0; i < 256; ++i) {
    all += static_cast<char>(i);
  }
  EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
  EXPECT_EQ(Base64Decode("Zm9v\r\nYmFy"), "foobar");
}

TEST(Base64, MalformedTextIsAnError) {
  // Covers wrong lengths, missing, surplus or misplaced padding, a foreign character and data
  // after the padding.
  for (const char* bad : {"Zm9", "Zm9v=", "Z===", "Zm!v", "Zg==Zg==", "=Zg=", "Zg="}) {
    EXPECT_THROW(Base64Decode(bad), ConvertError) << bad;
  }
}

TEST(Digest, KnownVectors) {
  const char* fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Hex(fox), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1Hex(fox), "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
}

// Reading the digest on the way does not disturb the rest.
TEST(Digest, AccumulatorAgreesWithTheWholeText) {
  // Hex is read before, between and after the additions, so it must not finish off the running
  // state.
  Sha1Accumulator digest;
  EXPECT_EQ(digest.Hex(), Sha1Hex(""));
  digest.Add("The quick brown ");
  EXPECT_EQ(digest.Hex(), Sha1Hex("The quick brown "));
  digest.Add("fox jumps over the lazy dog");
  EXPECT_EQ(digest.Hex(), "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
}

}  // namespace
}  // namespace base
