// yppack's check that a payload it has just packed gives back the file: the last guard before
// a wrong payload would be written, so it must refuse every way of differing.
#include "tools/yppack/payload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/packer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Repeats a 62-byte sentence up to exactly length bytes: 5000 is 80 full sentences and the first
// 40 bytes of another. The repetition gives the packer earlier text to refer back to.
Bytes Text(std::size_t length) {
  const std::string line = "The quick brown fox jumps over the lazy dog, again and again. ";
  Bytes out;
  while (out.size() < length)
    out.push_back(static_cast<std::uint8_t>(line[out.size() % line.size()]));
  return out;
}

TEST(DecodesTo, AcceptsOnlyTheWholeFile) {
  const Bytes file = Text(5000);
  const Bytes payload = yp::Pack(file, {}, 1);
  ASSERT_TRUE(yppack::DecodesTo(payload, file));

  Bytes longer = file;
  // Lengths that are off by one in both directions catch a comparison that stops at the end of the
  // shorter side.
  longer.push_back('!');
  Bytes shorter(file.begin(), file.end() - 1);
  Bytes changed = file;
  // Flipping one bit keeps the length at 5000, so only comparing the content can refuse this case.
  changed[2500] ^= 1;
  Bytes changed_last = file;
  changed_last.back() ^= 1;
  struct Case {
    const char* what;
    Bytes expected;
  };
  const Case cases[] = {{"a file one byte longer", longer},
                        {"a file one byte shorter", shorter},
                        {"one byte changed in the middle", changed},
                        {"the last byte changed", changed_last},
                        {"nothing", {}}};
  for (const Case& c : cases) {
    EXPECT_FALSE(yppack::DecodesTo(payload, c.expected)) << c.what;
  }
}

TEST(DecodesTo, RefusesAPayloadCutShort) {
  const Bytes file = Text(5000);
  const Bytes payload = yp::Pack(file, {}, 1);
  const Bytes cut(payload.begin(), payload.end() - 3);
  EXPECT_FALSE(yppack::DecodesTo(cut, file));
}

TEST(DecodesTo, AcceptsTheEmptyFile) {
  const Bytes payload = yp::Pack({}, {}, 1);
  EXPECT_TRUE(yppack::DecodesTo(payload, {}));
  // One zero byte is a file of length 1 and must not pass for the empty one.
  EXPECT_FALSE(yppack::DecodesTo(payload, Bytes{0}));
}

}  // namespace
