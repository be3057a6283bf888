// The reader of a program's resources, on a program built as the updater is: it finds exactly the
// bytes the resource compiler stored, and refuses a damaged program with the cause.
#include "tools/yppack/pe_resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/digest.h"
#include "codec/payload_list.h"
#include "codec/sha256.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::u16string Utf16(const wchar_t* ascii) {
  std::u16string text;
  for (; *ascii != L'\0'; ++ascii) text += static_cast<char16_t>(*ascii);
  return text;
}

std::uint32_t U32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}
void PutU16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) {
  PutU16(b, at, v);
  PutU16(b, at + 2, v >> 16);
}

// Where the parts of the carrier that the reader walks through lie in its file. The carrier is
// a PE32 program whose resources are in their own section.
struct Layout {
  std::size_t pe;                  // "PE\0\0"
  std::size_t optional;            // the optional header
  std::size_t sections;            // the section table
  std::size_t resource_directory;  // its data directory entry: address and size
  std::size_t tree;                // the resource directory in the file
  std::size_t first_name;          // the first named entry under RCDATA
  std::size_t first_data;          // the data entry of its first language
};

Layout Locate(const Bytes& exe) {
  Layout at{};
  at.pe = U32(exe, 0x3C);
  at.optional = at.pe + 24;
  at.sections = at.optional + (exe[at.pe + 20] | exe[at.pe + 21] << 8);
  at.resource_directory = at.optional + 96 + 2 * 8;
  const std::uint32_t rva = U32(exe, at.resource_directory);
  for (std::size_t s = at.sections; s < at.sections + 40 * exe[at.pe + 6]; s += 40) {
    const std::uint32_t start = U32(exe, s + 12);
    if (rva >= start && rva < start + U32(exe, s + 8)) at.tree = U32(exe, s + 20) + rva - start;
  }
  // The root lists one type, RCDATA; under it come the names, each with one language.
  const std::size_t names = at.tree + (U32(exe, at.tree + 20) & 0x7FFFFFFF);
  at.first_name = names + 16;
  const std::size_t languages = at.tree + (U32(exe, at.first_name + 4) & 0x7FFFFFFF);
  at.first_data = at.tree + U32(exe, languages + 16 + 4);
  return at;
}

class VectorSink final : public yp::ByteSink {
 public:
  void Append(const std::uint8_t* src, std::size_t n) override {
    bytes.insert(bytes.end(), src, src + n);
  }
  Bytes bytes;
};

// Each payload of `exe` decodes to its file, and each digest describes it.
void ExpectCarriesItsFiles(const Bytes& exe) {
  const pe::RcDataResources resources(exe);
  static yp::DecoderState state;
  for (const yp::Payload& p : yp::kPayloadList) {
    SCOPED_TRACE(p.file);
    const Bytes file = ReadAll(std::filesystem::path(QM_CARRIER_FILES) / p.file);
    const auto payload = resources.Find(Utf16(p.resource));
    ASSERT_TRUE(payload);
    yp::SpanSource source(payload->data(), payload->size());
    VectorSink sink;
    yp::Prime(state, source);
    state.sink = &sink;
    ASSERT_EQ(yp::DecodePayload(state), yp::DecodeResult::Complete);
    EXPECT_EQ(sink.bytes, file);

    const auto digest = resources.Find(Utf16(p.resource) + Utf16(yp::kDigestSuffix));
    ASSERT_TRUE(digest);
    EXPECT_EQ(yp::ParseDigest(*digest),
              (yp::Digest{static_cast<std::uint32_t>(file.size()), yp::Sha256Of(file)}));
  }
}

TEST(PeResources, FindsWhatTheResourceCompilerStored) {
  const Bytes exe = ReadAll(QM_CARRIER_EXE);
  ExpectCarriesItsFiles(exe);
  const pe::RcDataResources resources(exe);
  for (const char16_t* absent : {u"", u"EX", u"EXEX", u"exe", u"OGG2_DIGESTS", u"NONE"}) {
    EXPECT_FALSE(resources.Find(absent));
  }
}

TEST(PeResources, IgnoresWhatSigningAppends) {
  Bytes exe = ReadAll(QM_CARRIER_EXE);
  exe.resize(exe.size() + 1500, 0xA5);  // where a certificate table would go
  ExpectCarriesItsFiles(exe);
}

// The first cause the reader gives for `exe`, or "" when it reads every name.
std::string Refusal(const Bytes& exe) {
  try {
    const pe::RcDataResources resources(exe);
    for (const yp::Payload& p : yp::kPayloadList) {
      resources.Find(Utf16(p.resource));
      resources.Find(Utf16(p.resource) + Utf16(yp::kDigestSuffix));
    }
  } catch (const pe::PeError& e) {
    return e.what();
  }
  return "";
}

TEST(PeResources, RefusesADamagedProgramWithTheCause) {
  const Bytes carrier = ReadAll(QM_CARRIER_EXE);
  const Layout at = Locate(carrier);
  struct Damage {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* cause;
  };
  const std::vector<Damage> damages = {
      {"empty", [](Bytes& b) { b.clear(); }, "does not start with an \"MZ\" header"},
      {"no DOS header", [](Bytes& b) { b[0] = 'Z'; }, "does not start with an \"MZ\" header"},
      {"PE offset beyond the end", [](Bytes& b) { PutU32(b, 0x3C, 0xFFFFFFF0); },
       "no PE signature"},
      {"no PE signature", [&](Bytes& b) { b[at.pe + 1] = 'X'; }, "no PE signature"},
      {"PE header cut", [&](Bytes& b) { b.resize(at.pe + 10); }, "PE header lies outside"},
      {"optional header cut", [&](Bytes& b) { b.resize(at.optional + 50); },
       "optional header lies outside"},
      {"optional header of no kind", [&](Bytes& b) { PutU16(b, at.optional, 0x777); },
       "of no known kind"},
      {"too many sections", [&](Bytes& b) { PutU16(b, at.pe + 6, 97); }, "97 sections"},
      {"section table cut", [&](Bytes& b) { b.resize(at.sections + 60); },
       "section table lies outside the file"},
      {"resource directory in no section",
       [&](Bytes& b) { PutU32(b, at.resource_directory, 0x7FFF0000); },
       "resource directory lies outside the file"},
      {"resource directory larger than its section",
       [&](Bytes& b) { PutU32(b, at.resource_directory + 4, 0x01000000); },
       "resource directory lies outside the file"},
      {"file cut inside the resources", [&](Bytes& b) { b.resize(at.tree + 24); },
       "resource directory lies outside the file"},
      {"root lists more entries than it holds", [&](Bytes& b) { PutU16(b, at.tree + 14, 0xFFFF); },
       "directory's list of entries lies outside it"},
      {"RCDATA type is a data entry", [&](Bytes& b) { b[at.tree + 23] &= 0x7F; },
       "RCDATA type is no directory"},
      {"RCDATA type far outside", [&](Bytes& b) { PutU32(b, at.tree + 20, 0xFFFFFFFF); },
       "a directory lies outside it"},
      {"name entry with a number", [&](Bytes& b) { b[at.first_name + 3] &= 0x7F; },
       "a named entry has a number"},
      {"name longer than the directory",
       [&](Bytes& b) { PutU16(b, at.tree + (U32(b, at.first_name) & 0x7FFFFFFF), 0xFFFF); },
       "a resource name lies outside it"},
      {"name that is a data entry", [&](Bytes& b) { b[at.first_name + 7] &= 0x7F; },
       "has no language directory"},
      {"language that is a directory",
       [&](Bytes& b) {
         const std::size_t languages = at.tree + (U32(b, at.first_name + 4) & 0x7FFFFFFF);
         b[languages + 16 + 7] |= 0x80;
       },
       "a resource's language is a directory"},
      {"data entry outside the directory",
       [&](Bytes& b) {
         const std::size_t languages = at.tree + (U32(b, at.first_name + 4) & 0x7FFFFFFF);
         PutU32(b, languages + 16 + 4, 0x7FFFFFF0);
       },
       "a resource's data entry lies outside it"},
      {"data in no section", [&](Bytes& b) { PutU32(b, at.first_data, 0x7FFF0000); },
       "a resource's data lies outside the file"},
      {"data longer than its section", [&](Bytes& b) { PutU32(b, at.first_data + 4, 0xFFFFFFFF); },
       "a resource's data lies outside the file"},
  };
  ASSERT_EQ(Refusal(carrier), "");
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    Bytes exe = carrier;
    d.damage(exe);
    EXPECT_NE(Refusal(exe).find(d.cause), std::string::npos) << Refusal(exe);
  }
}

// Entries that point back up the tree lead nowhere: the reader goes three levels deep and no
// further, so it ends.
TEST(PeResources, EndsOnEntriesThatPointBackUp) {
  Bytes exe = ReadAll(QM_CARRIER_EXE);
  const Layout at = Locate(exe);
  Bytes type_to_root = exe;
  PutU32(type_to_root, at.tree + 20, 0x80000000);  // RCDATA's directory is the root again
  EXPECT_FALSE(pe::RcDataResources(type_to_root).Find(u"DAT2"));
  EXPECT_EQ(Refusal(type_to_root), "");
}

}  // namespace
