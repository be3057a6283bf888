// The digest: what the build writes is read back, and nothing else is trusted.
#include "codec/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::optional<yp::Digest> Parse(const std::string& text) {
  return yp::ParseDigest({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

const std::string kAbcHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(Digest, ReadsWhatTheBuildWrites) {
  const yp::Digest abc{3, yp::Sha256Of({reinterpret_cast<const std::uint8_t*>("abc"), 3})};
  EXPECT_EQ(yp::FormatDigest(abc), "3 " + kAbcHex);
  EXPECT_EQ(Parse("3 " + kAbcHex), abc);
  EXPECT_EQ(Parse("0 " + kAbcHex)->size, 0u);
  EXPECT_EQ(Parse("16777215 " + kAbcHex)->size, 16777215u);
}

TEST(Digest, RefusesAnythingElse) {
  const std::string cases[] = {
      "",
      "3",
      "3 ",
      " 3 " + kAbcHex,
      "3  " + kAbcHex,
      "03 " + kAbcHex,
      "16777216 " + kAbcHex,      // more than a payload can hold
      "123456789 " + kAbcHex,     // too many digits
      "3 " + kAbcHex.substr(1),   // a digit short
      "3 " + kAbcHex + "0",       // a digit over
      "3 " + kAbcHex + "\n",      // the build writes no line end
      "3 B" + kAbcHex.substr(1),  // upper case
      "3 g" + kAbcHex.substr(1),
      "3\t" + kAbcHex,
      "-3 " + kAbcHex,
  };
  for (const std::string& text : cases) EXPECT_EQ(Parse(text), std::nullopt) << text;
}

}  // namespace
