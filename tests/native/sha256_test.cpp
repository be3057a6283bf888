#include "codec/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr std::string_view k448Bits = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
constexpr std::string_view k896Bits =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmno"
    "pqrsmnopqrstnopqrstu";

// The published test vectors, and runs of 'a' at the lengths where the padding and the 64-bit
// length just fit in the last block (55), just miss it (56), or meet block edges. The digests of
// the runs were taken with sha256sum, not with this code.
struct KnownCase {
  const char* name;
  std::string message;
  const char* digest;
};

TEST(Sha256, KnownDigests) {
  const KnownCase cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", std::string(k448Bits),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits", std::string(k896Bits),
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"55 a", std::string(55, 'a'),
       "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"56 a", std::string(56, 'a'),
       "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {"63 a", std::string(63, 'a'),
       "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {"64 a", std::string(64, 'a'),
       "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"65 a", std::string(65, 'a'),
       "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {"119 a", std::string(119, 'a'),
       "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {"120 a", std::string(120, 'a'),
       "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
  };
  for (const KnownCase& c : cases) {
    EXPECT_EQ(yp::ToHex(yp::Sha256Of(AsBytes(c.message))), c.digest) << c.name;
  }
}

// How one message is cut into Update calls: the leading pieces, then pieces of `chunk` bytes up
// to the end (0: the rest in one piece). An empty piece is fed as a null pointer, which Update
// must accept.
struct Split {
  const char* name;
  std::vector<std::size_t> leading;
  std::size_t chunk;
};

TEST(Sha256, HowTheMessageIsSplitDoesNotChangeTheDigest) {
  // 336 bytes: five whole blocks and a tail, so every split below crosses several block edges.
  const std::string message = std::string(k896Bits) + std::string(k896Bits) + std::string(k896Bits);
  const char* const expected = "b584a05e1af03e9e2201550df419266f1a18993eb8999fa98bda4a140da36a66";
  const Split splits[] = {
      {"all at once", {}, 0},
      {"byte by byte", {}, 1},
      {"55 then the rest", {55}, 0},
      {"56 then the rest", {56}, 0},
      {"63 then the rest", {63}, 0},
      {"64 then the rest", {64}, 0},
      {"65 then the rest", {65}, 0},
      {"in 55s", {}, 55},
      {"in 63s", {}, 63},
      {"in 64s", {}, 64},
      {"in 65s", {}, 65},
      {"63 and 1 fill a block, then 64s", {63, 1}, 64},
      {"a partial block topped up past its end", {10, 100}, 0},
      {"empty pieces at the start and inside blocks", {0, 7, 0, 57, 0, 3, 0}, 0},
  };
  const std::span<const std::uint8_t> bytes = AsBytes(message);
  for (const Split& split : splits) {
    yp::Sha256 hash;
    std::size_t at = 0;
    auto feed = [&](std::size_t n) {
      if (n == 0) {
        hash.Update(nullptr, 0);
      } else {
        hash.Update(bytes.subspan(at, n));
      }
      at += n;
    };
    for (std::size_t n : split.leading) feed(n);
    while (at < bytes.size()) {
      feed(split.chunk == 0 ? bytes.size() - at : std::min(split.chunk, bytes.size() - at));
    }
    EXPECT_EQ(yp::ToHex(hash.Final()), expected) << split.name;
  }
}

TEST(Sha256, FinalStartsOverOnAnEmptyMessage) {
  yp::Sha256 hash;
  hash.Update(AsBytes("abc"));
  EXPECT_EQ(yp::ToHex(hash.Final()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(yp::ToHex(hash.Final()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  hash.Update(AsBytes(std::string(63, 'a')));
  EXPECT_EQ(yp::ToHex(hash.Final()),
            "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34");
}

// 512 MiB is 2^32 bits: a length kept in 32 bits (or in size_t on 32-bit Windows) wraps to zero
// here. Digest taken with sha256sum over /dev/zero.
TEST(Sha256, LengthBeyond32BitsOfBitCount) {
  const std::vector<std::uint8_t> zeros(1 << 20, 0);
  yp::Sha256 hash;
  for (int mib = 0; mib < 512; ++mib) hash.Update(zeros);
  EXPECT_EQ(yp::ToHex(hash.Final()),
            "9acca8e8c22201155389f65abbf6bc9723edc7384ead80503839f49dcc56d767");
}

}  // namespace
