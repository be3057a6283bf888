// samplegen OUTDIR EXE [--old]
// Writes the four sample game files that the build packs when no PAYLOADS folder is given, named
// as codec/payload_list.h names them: the game program (a copy of the Windows program EXE), and
// three data files generated from a fixed seed so that every machine gets the same bytes: a data
// archive of scripts and tables, a graphics archive of bitmaps, and an audio archive of
// incompressible Ogg-like pages.
// --old writes older versions of the same files (other seed, other sizes) for a demo game folder.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/payload_list.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// splitmix64: small, fast and the same everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }

 private:
  std::uint64_t state_;
};

void PutU16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(Bytes& b, std::uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}
void PatchU32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An archive: magic, entry count, a directory of fixed 32-byte names with offset and size,
// then the entries.
Bytes Archive(std::string_view magic, const std::vector<std::pair<std::string, Bytes>>& entries) {
  Bytes out(magic.begin(), magic.end());
  PutU32(out, static_cast<std::uint32_t>(entries.size()));
  const std::size_t dir_at = out.size();
  out.resize(dir_at + entries.size() * 40);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [name, body] = entries[i];
    const std::size_t slot = dir_at + i * 40;
    for (std::size_t c = 0; c < name.size() && c < 32; ++c)
      out[slot + c] = static_cast<std::uint8_t>(name[c]);
    PatchU32(out, slot + 32, static_cast<std::uint32_t>(out.size()));
    PatchU32(out, slot + 36, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

// Scenario scripts in Shift-JIS with commands, and record tables: text-like and table-like
// redundancy, as a game's data archive has.
Bytes DataArchive(Rng& rng, int scripts, int tables) {
  static const char* const kPhrases[] = {
      "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd",  // konnichiwa
      "\x82\xa0\x82\xe8\x82\xaa\x82\xc6\x82\xa4",  // arigatou
      "\x90\xe6\x82\xc9\x90\x69\x82\xf1\x82\xc5",  // saki ni susunde
      "\x8e\x87\x82\xcc\x90\x58",                  // mori no ...
      "\x81\x75\x91\x81\x82\xad\x81\x76",          // quoted speech
      "\x82\xc5\x82\xb7\x81\x42",                  // desu.
  };
  static const char* const kCommands[] = {"@bg ", "@se ", "@wait ", "@chara ", "@bgm ", "@msg "};
  std::vector<std::pair<std::string, Bytes>> entries;
  for (int s = 0; s < scripts; ++s) {
    Bytes body;
    const int lines = 400 + static_cast<int>(rng.Below(400));
    for (int l = 0; l < lines; ++l) {
      const std::string cmd = kCommands[rng.Below(6)] + std::to_string(rng.Below(120));
      body.insert(body.end(), cmd.begin(), cmd.end());
      body.push_back(' ');
      for (std::uint32_t p = 0, n = 1 + rng.Below(5); p < n; ++p) {
        const std::string_view phrase = kPhrases[rng.Below(6)];
        body.insert(body.end(), phrase.begin(), phrase.end());
      }
      body.push_back('\r');
      body.push_back('\n');
    }
    entries.emplace_back("script" + std::to_string(s) + ".txt", std::move(body));
  }
  for (int t = 0; t < tables; ++t) {
    Bytes body;
    std::uint32_t hp = 100, level = 1;
    for (int r = 0; r < 3000; ++r) {
      PutU32(body, static_cast<std::uint32_t>(r));
      PutU16(body, level);
      PutU16(body, hp);
      PutU32(body, rng.Below(4) == 0 ? rng.Below(65536) : 0);
      PutU32(body, 0);
      if (rng.Below(8) == 0) ++level;
      hp += rng.Below(7);
    }
    entries.emplace_back("table" + std::to_string(t) + ".dat", std::move(body));
  }
  return Archive("MBL1", entries);
}

// 16-bit bitmaps: gradients with shapes and a little dither noise.
Bytes GraphicsArchive(Rng& rng, int images) {
  std::vector<std::pair<std::string, Bytes>> entries;
  for (int i = 0; i < images; ++i) {
    const std::uint32_t w = 128 << rng.Below(2), h = 128 << rng.Below(2);
    const std::uint32_t cx = rng.Below(w), cy = rng.Below(h), r = 20 + rng.Below(60);
    Bytes body;
    PutU16(body, w);
    PutU16(body, h);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::int64_t dx = std::int64_t{x} - cx, dy = std::int64_t{y} - cy;
        const bool inside = dx * dx + dy * dy < std::int64_t{r} * r;
        std::uint32_t red = inside ? 31 : (x * 31) / w;
        std::uint32_t green = inside ? 10 : (y * 63) / h;
        const std::uint32_t blue = (i * 3) % 32;
        if (rng.Below(16) == 0) green ^= 1;
        if (rng.Below(16) == 0) red ^= 1;
        PutU16(body, (red << 11) | (green << 5) | blue);
      }
    }
    entries.emplace_back("cg" + std::to_string(i) + ".bmp16", std::move(body));
  }
  return Archive("MBL1", entries);
}

// Compressed audio does not compress again: Ogg-style pages around random bytes.
Bytes AudioArchive(Rng& rng, int tracks, std::uint32_t pages_per_track) {
  std::vector<std::pair<std::string, Bytes>> entries;
  for (int t = 0; t < tracks; ++t) {
    Bytes body;
    for (std::uint32_t page = 0; page < pages_per_track; ++page) {
      for (char c : std::string_view("OggS")) body.push_back(static_cast<std::uint8_t>(c));
      body.push_back(0);
      body.push_back(page == 0 ? 2 : 0);
      PutU32(body, page * 4096);
      PutU32(body, static_cast<std::uint32_t>(t));
      PutU32(body, page);
      for (int i = 0; i < 4096; ++i) body.push_back(static_cast<std::uint8_t>(rng.Next()));
    }
    entries.emplace_back("bgm" + std::to_string(t) + ".ogg", std::move(body));
  }
  return Archive("MBL1", entries);
}

bool Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The sample of the carried file whose payload is `resource`, or nothing when there is none.
// The archives take their bytes from one random sequence, in the payload list's order.
std::optional<Bytes> Sample(std::wstring_view resource, const Bytes& exe, Rng& rng, bool old) {
  if (resource == L"EXE") return exe;
  if (resource == L"DAT2") return DataArchive(rng, old ? 20 : 24, old ? 6 : 8);
  if (resource == L"GRA3") return GraphicsArchive(rng, old ? 14 : 18);
  if (resource == L"OGG2") return AudioArchive(rng, old ? 3 : 4, 60);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::string_view(argv[3]) != "--old")) {
    std::fprintf(stderr, "usage: samplegen OUTDIR EXE [--old]\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const bool old = argc == 4;

  std::ifstream exe_in(argv[2], std::ios::binary);
  Bytes exe((std::istreambuf_iterator<char>(exe_in)), {});
  if (!exe_in.good() && !exe_in.eof()) exe.clear();
  if (exe.empty()) {
    std::fprintf(stderr, "samplegen: cannot read the Windows program %s\n", argv[2]);
    return 1;
  }
  // The older game program: the same file with its tail changed, as a patch release would.
  if (old) {
    for (std::size_t i = exe.size() / 2; i < exe.size(); i += 7) exe[i] ^= 0x5A;
  }

  Rng rng(old ? 0x51C0FFEE : 0x0A11CE5);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const yp::Payload& payload : yp::kPayloadList) {
    const std::filesystem::path file(payload.file);
    const auto sample = Sample(payload.resource, exe, rng, old);
    if (!sample) {
      std::fprintf(stderr, "samplegen: no sample is made for %s\n", file.string().c_str());
      return 1;
    }
    if (!Write(dir / file, *sample)) {
      std::fprintf(stderr, "samplegen: cannot write into %s\n", dir.string().c_str());
      return 1;
    }
  }
  return 0;
}
