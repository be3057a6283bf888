// The yppack command line, run as the build and a publisher run it: exit codes, messages, and
// outputs that appear whole or not at all; payloads that are not what the packer writes; and the
// check of what a built program carries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "codec/sha256.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exit_code;
  std::string out;
  std::string err;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::uint32_t U24(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint8_t>(bytes[at + 2]) << 16;
}

std::string Sha256Hex(const std::string& bytes) {
  return yp::ToHex(
      yp::Sha256Of({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
}

// A payload as the packer writes it, changed into one it never writes.
struct Variant {
  const char* name;
  std::string (*change)(std::string payload);
};
const Variant kNotAsPacked[] = {
    {"signature.yp", [](std::string p) { return p.replace(0, 1, "X"); }},
    {"length.yp",  // a stream-length field of one byte more
     [](std::string p) {
       ++p[5];
       return p;
     }},
    {"longer.yp", [](std::string p) { return p + '\0'; }},                    // a byte after
    {"size.yp", [](std::string p) { return p.replace(2, 3, "\1\0\0", 3); }},  // a 1-byte file
    {"short.yp", [](std::string p) { return p.substr(0, 3); }},
};

class PackerCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("yppack_cli_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs yppack with `args` (already quoted), stdout and stderr to files, stdin closed or, with
  // `feed`, the output of that shell command.
  Outcome Yppack(const std::string& args, const std::string& feed = "") const {
    const std::string command = (feed.empty() ? "" : feed + " | ") + "'" + YPPACK_PATH + "' " +
                                args + " >'" + (dir_ / "stdout").string() + "' 2>'" +
                                (dir_ / "stderr").string() + "'" +
                                (feed.empty() ? " </dev/null" : "");
    const int status = std::system(command.c_str());
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(dir_ / "stdout"),
                ReadText(dir_ / "stderr")};
    fs::remove(dir_ / "stdout");
    fs::remove(dir_ / "stderr");
    return run;
  }

  std::string Path(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }

  // The files left in the test folder, temporary ones included.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(PackerCli, PacksAndUnpacksQuietly) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i % 37) + " of the script\n";
  WriteText(dir_ / "in", text);

  const Outcome pack = Yppack("pack " + Path("in") + " " + Path("in.yp"));
  EXPECT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_EQ(pack.err, "");  // not a terminal: no progress bar
  EXPECT_EQ(std::count(pack.out.begin(), pack.out.end(), '\n'), 1) << pack.out;
  EXPECT_NE(pack.out.find(std::to_string(text.size()) + " -> "), std::string::npos) << pack.out;
  EXPECT_LT(fs::file_size(dir_ / "in.yp"), text.size());

  const Outcome unpack = Yppack("unpack " + Path("in.yp") + " " + Path("back"));
  EXPECT_EQ(unpack.exit_code, 0) << unpack.err;
  EXPECT_EQ(unpack.err, "");
  EXPECT_EQ(unpack.out, "");
  EXPECT_EQ(ReadText(dir_ / "back"), text);
  EXPECT_EQ(Files(), (std::vector<std::string>{"back", "in", "in.yp"}));
}

TEST_F(PackerCli, ExplainsItsUsage) {
  const Outcome help = Yppack("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("yppack pack IN OUT"), std::string::npos);
  EXPECT_NE(help.out.find("yppack unpack IN OUT"), std::string::npos);
  for (const char* usage :
       {"yppack unpack --lenient IN OUT", "yppack info PAYLOAD", "yppack info --lenient PAYLOAD",
        "yppack check DIR", "yppack verify UPDATER [DIR]"}) {
    EXPECT_NE(help.out.find(usage), std::string::npos) << usage;
  }

  for (const std::string args :
       {"", "pack onlyone", "squeeze a b", "pack a b c", "unpack a b c", "unpack --strict a b",
        "info", "info a b", "info --lenient", "info --strict a", "check", "check a b", "verify",
        "verify a b c"}) {
    SCOPED_TRACE(args);
    const Outcome wrong = Yppack(args);
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_NE(wrong.err.find("yppack pack IN OUT"), std::string::npos);
    EXPECT_EQ(wrong.out, "");
  }
}

// Every failure names the file and the cause, exits non-zero and leaves no output behind, not
// even a temporary file.
TEST_F(PackerCli, FailsCleanly) {
  WriteText(dir_ / "small", "some bytes to pack, some bytes to pack");
  fs::resize_file(dir_ / "small", 100);
  { std::ofstream big(dir_ / "big", std::ios::binary); }
  fs::resize_file(dir_ / "big", 16777216);  // one byte more than a payload holds
  ASSERT_EQ(Yppack("pack " + Path("small") + " " + Path("good.yp")).exit_code, 0);
  const std::string payload = ReadText(dir_ / "good.yp");
  WriteText(dir_ / "cut.yp", payload.substr(0, payload.size() / 2));
  fs::create_directory(dir_ / "folder");
  for (const Variant& v : kNotAsPacked) WriteText(dir_ / v.name, v.change(payload));
  fs::copy_file(YPPACK_PATH, dir_ / "program");
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const std::vector<std::string> before = Files();

  struct Failure {
    const char* what;
    std::string args;
    std::string named;      // the file the message must name
    std::string out;        // the output that must not appear
    const char* cause;      // a word of the cause
    std::string feed = "";  // a command whose output is yppack's input
  };
  const std::vector<Failure> failures = {
      {"too large", "pack " + Path("big") + " " + Path("o1"), "big", "o1", "16777215"},
      {"missing input", "pack " + Path("absent") + " " + Path("o2"), "absent", "o2", "open"},
      {"missing input to unpack", "unpack " + Path("absent") + " " + Path("o3"), "absent", "o3",
       "open"},
      {"truncated payload", "unpack " + Path("cut.yp") + " " + Path("o4"), "cut.yp", "o4",
       "truncated"},
      {"output in a missing folder", "pack " + Path("small") + " " + Path("none/o5"), "none/o5",
       "none/o5", "create"},
      {"output over a folder", "pack " + Path("small") + " " + Path("folder"), "folder", "",
       "replace"},
      {"no payload", "unpack " + Path("program") + " " + Path("o6"), "program", "o6",
       "is not a YP payload: it does not start with \"YP\""},
      {"flipped signature", "unpack " + Path("signature.yp") + " " + Path("o7"), "signature.yp",
       "o7", "it does not start with \"YP\" (yppack unpack --lenient"},
      {"stream-length field beyond the file", "unpack " + Path("length.yp") + " " + Path("o8"),
       "length.yp", "o8", "truncated: its header gives a stream of"},
      {"bytes after the stream", "unpack " + Path("longer.yp") + " " + Path("o9"), "longer.yp",
       "o9", "follow the header"},
      {"decoded size the groups end before", "unpack " + Path("size.yp") + " " + Path("o10"),
       "size.yp", "o10", "its groups end after 9 bytes"},
      {"shorter than a header", "unpack " + Path("short.yp") + " " + Path("o11"), "short.yp", "o11",
       "it has 3 bytes, fewer than the 8 of a header"},
      {"endless input", "pack /dev/zero " + Path("o12"), "/dev/zero", "o12",
       "has more than 16777215 bytes"},
      {"a pipe beyond the limit", "pack /dev/stdin " + Path("o13"), "/dev/stdin", "o13",
       "has more than 16777215 bytes", "head -c 16777300 /dev/zero"},
      {"output over a pipe", "pack " + Path("small") + " " + Path("fifo"), "fifo", "",
       "is not a regular file"},
      {"unpacking over a pipe", "unpack " + Path("good.yp") + " " + Path("fifo"), "fifo", "",
       "is not a regular file"},
      {"verify what is no program", "verify " + Path("program"), "program", "",
       "is not a Windows program"},
      {"verify a missing program", "verify " + Path("absent"), "absent", "", "open"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    const Outcome run = Yppack(f.args, f.feed);
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find((dir_ / f.named).string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(f.cause), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    if (!f.out.empty()) EXPECT_FALSE(fs::exists(dir_ / f.out));
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  }
}

// The updater decodes whatever the header holds; so does unpack --lenient, refusing only a
// truncated stream.
TEST_F(PackerCli, UnpacksLenientlyAsTheUpdaterDoes) {
  const std::string text = "some bytes to pack, some bytes to pack, and more to pack";
  WriteText(dir_ / "in", text);
  ASSERT_EQ(Yppack("pack " + Path("in") + " " + Path("good.yp")).exit_code, 0);
  const std::string payload = ReadText(dir_ / "good.yp");
  for (const Variant& v : kNotAsPacked) {
    SCOPED_TRACE(v.name);
    WriteText(dir_ / v.name, v.change(payload));
    const Outcome run = Yppack("unpack --lenient " + Path(v.name) + " " + Path("out"));
    if (std::string(v.name) == "short.yp") {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_NE(run.err.find("truncated"), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists(dir_ / "out"));
      continue;
    }
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadText(dir_ / "out"), std::string(v.name) == "size.yp" ? text.substr(0, 1) : text);
    fs::remove(dir_ / "out");
  }
}

TEST_F(PackerCli, DescribesAPayload) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "entry " + std::to_string(i % 23) + "\n";
  WriteText(dir_ / "in", text);
  ASSERT_EQ(Yppack("pack " + Path("in") + " " + Path("good.yp")).exit_code, 0);
  const std::string payload = ReadText(dir_ / "good.yp");
  WriteText(dir_ / "signature.yp", kNotAsPacked[0].change(payload));
  WriteText(dir_ / "cut.yp", payload.substr(0, payload.size() / 2));

  const Outcome good = Yppack("info " + Path("good.yp"));
  EXPECT_EQ(good.exit_code, 0) << good.err;
  EXPECT_EQ(good.err, "");
  char ratio[16];
  std::snprintf(ratio, sizeof ratio, "%.1f%%",
                100.0 * static_cast<double>(payload.size()) / static_cast<double>(text.size()));
  for (const std::string& line :
       {(dir_ / "good.yp").string() + "\n", std::string("  signature      59 50 \"YP\"\n"),
        "  decoded size   " + std::to_string(text.size()) + " bytes\n",
        "  stream length  " + std::to_string(payload.size() - 8) + " bytes\n",
        "  payload        " + std::to_string(payload.size()) + " bytes (" + ratio + ")\n",
        "  sha256         " + Sha256Hex(text) + "\n"}) {
    EXPECT_NE(good.out.find(line), std::string::npos) << line << good.out;
  }

  // What is not a payload as the packer writes it is refused in one line, as unpack refuses it;
  // with --lenient its header is shown under a line that says what it is. A truncated payload
  // has no digest either way.
  WriteText(dir_ / "text", "a file that is no payload, whatever its first bytes say");
  struct Case {
    const char* file;
    bool lenient;
    int exit_code;
    std::vector<std::string> out;  // lines of the output; none at all when empty
    std::string err;               // the one line of the error, after the file's name
  };
  const std::string not_as_packed = "  not a YP payload as yppack writes it: ";
  const std::string hint = " (yppack info --lenient shows what its header holds)\n";
  const std::vector<Case> cases = {
      {"signature.yp", false, 1, {}, ": is not a YP payload: it does not start with \"YP\"" + hint},
      {"signature.yp",
       true,
       0,
       {not_as_packed + "it does not start with \"YP\"; what its header holds",
        "  signature      58 50 \"XP\"\n", "  sha256         " + Sha256Hex(text) + "\n"},
       ""},
      {"text", false, 1, {}, ": is not a YP payload: it does not start with \"YP\"" + hint},
      {"cut.yp", false, 1, {}, ": is not a YP payload: truncated: its header gives a stream of"},
      {"cut.yp",
       true,
       1,
       {not_as_packed + "truncated",
        "  decoded size   " + std::to_string(text.size()) + " bytes\n"},
       ": truncated payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.lenient ? " --lenient" : ""));
    const Outcome run =
        Yppack(std::string("info ") + (c.lenient ? "--lenient " : "") + Path(c.file));
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.out.empty()) EXPECT_EQ(run.out, "");
    for (const std::string& line : c.out) {
      EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    }
    if (c.lenient && c.exit_code != 0) EXPECT_EQ(run.out.find("sha256"), std::string::npos);
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.err.rfind("yppack: " + (dir_ / c.file).string() + c.err, 0), 0u) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
  // A payload as the packer writes it reads the same with --lenient, and nothing is marked.
  const Outcome lenient = Yppack("info --lenient " + Path("good.yp"));
  EXPECT_EQ(lenient.exit_code, 0);
  EXPECT_EQ(lenient.out, good.out);
}

// A payload folder with several faults at once: one line for each, in the payload list's order,
// and nothing built from it; a file that is not carried is warned about and does not stop it.
TEST_F(PackerCli, ChecksAFolderToBuildFrom) {
  const fs::path folder = dir_ / "new files ü";
  fs::create_directories(folder / "mg_gra3.mbl");
  WriteText(folder / "quillmoor.exe", "");
  WriteText(folder / "MG_DATA2.MBL", "new data");
  WriteText(folder / "readme.txt", "notes");
  const Outcome bad = Yppack("check " + Path("new files ü"));
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "");
  const std::string at = "yppack: " + folder.string() + "/";
  EXPECT_EQ(bad.err,
            at + "quillmoor.exe: is empty: the updater would empty every player's quillmoor.exe\n" +
                at +
                "mg_data2.mbl: missing; the folder has \"MG_DATA2.MBL\", whose name differs "
                "only in case\n" +
                at + "mg_gra3.mbl: is a folder, not a file\n" + at + "mg_ogg2.mbl: missing\n" +
                "yppack: warning: " + folder.string() +
                "/readme.txt: not carried (an updater carries only quillmoor.exe, mg_data2.mbl, "
                "mg_gra3.mbl and mg_ogg2.mbl)\n");

  fs::remove(folder / "mg_gra3.mbl");
  fs::rename(folder / "MG_DATA2.MBL", folder / "mg_data2.mbl");
  for (const char* name : {"quillmoor.exe", "mg_gra3.mbl", "mg_ogg2.mbl"}) {
    WriteText(folder / name, std::string("new ") + name);
  }
  const Outcome good = Yppack("check " + Path("new files ü"));
  EXPECT_EQ(good.exit_code, 0);
  EXPECT_EQ(good.out, "");
  EXPECT_EQ(good.err, "yppack: warning: " + folder.string() + "/readme.txt: not carried (an " +
                          "updater carries only quillmoor.exe, mg_data2.mbl, mg_gra3.mbl and " +
                          "mg_ogg2.mbl)\n");

  const Outcome none = Yppack("check " + Path("absent"));
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, "yppack: " + (dir_ / "absent").string() + ": no such folder\n");
}

// Bytes in which no three in a row recur: the order-3 de Bruijn sequence over all byte values
// (the Lyndon words of length 1 and 3 in order), from a point past its runs of zeros, which the
// zero-filled history would match. The only copy that can pay repeats the last two bytes: a
// copy may run past the end of the file.
std::string Unrepeating(std::size_t size) {
  constexpr std::size_t kStart = 1000000;
  std::string all;
  all.reserve(std::size_t{1} << 24);
  for (int a = 0; a < 256; ++a) {
    all += static_cast<char>(a);
    for (int b = a; b < 256; ++b) {
      for (int c = a + 1; c < 256; ++c) {
        all += {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
      }
    }
  }
  return all.substr(kStart, size);
}

// A payload holds a file of 16,777,215 bytes and a stream of as many. Bytes that do not compress
// cost 9 bits each, so 14,913,080 of them fill the stream exactly, and one more needs another
// group of 9 bytes, of which its last copy saves 8.
TEST_F(PackerCli, PacksUpToItsLimitsAndSaysByHowMuchAFileIsOver) {
  const std::string flat = Unrepeating(14913081);
  WriteText(dir_ / "fits", flat.substr(0, 14913080));
  WriteText(dir_ / "over", flat);
  const Outcome fits = Yppack("pack " + Path("fits") + " " + Path("fits.yp"));
  EXPECT_EQ(fits.exit_code, 0) << fits.err;
  EXPECT_EQ(fs::file_size(dir_ / "fits.yp"), 8u + 16777215u);

  const Outcome over = Yppack("pack " + Path("over") + " " + Path("over.yp"));
  EXPECT_EQ(over.exit_code, 1);
  for (const std::string& part :
       {(dir_ / "over").string() + ": the packed stream would have 16777216 bytes, 1 more than "
                                   "the 16777215 that a payload can hold",
        std::string("no stored mode"), std::string("fits up to 14913080 bytes")}) {
    EXPECT_NE(over.err.find(part), std::string::npos) << over.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "over.yp"));

  // A file one byte too large is refused with both limits, before it is read.
  { std::ofstream big(dir_ / "big", std::ios::binary); }
  fs::resize_file(dir_ / "big", 16777216);
  const Outcome big = Yppack("pack " + Path("big") + " " + Path("big.yp"));
  EXPECT_EQ(big.exit_code, 1);
  for (const char* part : {"has 16777216 bytes", "a file of at most 16777215 bytes",
                           "a stream of at most 16777215", "at most 14913080 bytes"}) {
    EXPECT_NE(big.err.find(part), std::string::npos) << big.err;
  }

  // From a pipe the largest file is read whole.
  const Outcome largest =
      Yppack("pack /dev/stdin " + Path("largest.yp"), "head -c 16777215 /dev/zero");
  EXPECT_EQ(largest.exit_code, 0) << largest.err;
  EXPECT_EQ(U24(ReadText(dir_ / "largest.yp"), 2), 16777215u);
}

// What the carrier of carrier.cmake holds, written here as a publisher would list it.
struct Carried {
  const char* resource;
  const char* file;
};
constexpr Carried kCarried[] = {{"EXE", "quillmoor.exe"},
                                {"DAT2", "mg_data2.mbl"},
                                {"GRA3", "mg_gra3.mbl"},
                                {"OGG2", "mg_ogg2.mbl"}};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class VerifyCli : public PackerCli {
 protected:
  void SetUp() override {
    PackerCli::SetUp();
    fs::copy_file(QM_CARRIER_EXE, dir_ / "carrier.exe");
  }

  static std::string File(const Carried& c) {
    return ReadText(fs::path(QM_CARRIER_FILES) / c.file);
  }

  // The payload the build packs of the carried file `c`.
  std::string Payload(const Carried& c) const {
    const Outcome pack = Yppack("pack '" + (fs::path(QM_CARRIER_FILES) / c.file).string() + "' " +
                                Path("packed.yp"));
    EXPECT_EQ(pack.exit_code, 0) << pack.err;
    const std::string packed = ReadText(dir_ / "packed.yp");
    fs::remove(dir_ / "packed.yp");
    return packed;
  }

  // Checks that verify printed one line per carried file, the good ones in full: resource, file,
  // the payload's and the file's size, the file's digest, "ok"; the others with their cause.
  void ExpectLines(const Outcome& run, const std::vector<std::string>& causes) const {
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), std::size(kCarried)) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Carried& c = kCarried[i];
      SCOPED_TRACE(c.resource);
      if (!causes[i].empty()) {
        EXPECT_EQ(Words(lines[i])[0], c.resource);
        EXPECT_NE(lines[i].find("  FAILED: " + causes[i]), std::string::npos) << lines[i];
        continue;
      }
      const std::string file = File(c);
      EXPECT_EQ(Words(lines[i]),
                (std::vector<std::string>{
                    c.resource, c.file, "packed", std::to_string(Payload(c).size()), "file",
                    std::to_string(file.size()), "sha256", Sha256Hex(file), "ok"}));
    }
  }
};

TEST_F(VerifyCli, ChecksWhatABuiltProgramCarries) {
  const std::vector<std::string> all_ok(std::size(kCarried));
  const Outcome alone = Yppack("verify " + Path("carrier.exe"));
  EXPECT_EQ(alone.exit_code, 0) << alone.err;
  EXPECT_EQ(alone.err, "");
  ExpectLines(alone, all_ok);
  const Outcome with_files =
      Yppack("verify " + Path("carrier.exe") + " '" + std::string(QM_CARRIER_FILES) + "'");
  EXPECT_EQ(with_files.exit_code, 0) << with_files.err;
  EXPECT_EQ(with_files.out, alone.out);

  // Signing appends a certificate table and changes the headers that describe it.
  const std::string sign =
      "cd '" + dir_.string() +
      "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
      "-subj /CN=throwaway >/dev/null 2>&1 && osslsigncode sign -certs cert.pem -key key.pem "
      "-h sha256 -n carrier -in carrier.exe -out signed.exe >/dev/null";
  ASSERT_EQ(std::system(sign.c_str()), 0);
  ASSERT_GT(fs::file_size(dir_ / "signed.exe"), fs::file_size(dir_ / "carrier.exe"));
  const Outcome is_signed =
      Yppack("verify " + Path("signed.exe") + " '" + std::string(QM_CARRIER_FILES) + "'");
  EXPECT_EQ(is_signed.exit_code, 0) << is_signed.err;
  EXPECT_EQ(is_signed.out, alone.out);
}

TEST_F(VerifyCli, NamesEachFileThatDiffersFromTheFolder) {
  fs::copy(QM_CARRIER_FILES, dir_ / "files");
  std::string changed = File(kCarried[2]);
  changed[changed.size() / 2] ^= 1;  // the same size, one bit other
  WriteText(dir_ / "files" / "mg_gra3.mbl", changed);
  fs::remove(dir_ / "files" / "mg_ogg2.mbl");
  const Outcome run = Yppack("verify " + Path("carrier.exe") + " " + Path("files"));
  EXPECT_EQ(run.exit_code, 1);
  ExpectLines(run, {"", "", "differs from " + (dir_ / "files" / "mg_gra3.mbl").string(),
                    (dir_ / "files" / "mg_ogg2.mbl").string() + ": cannot open"});
  EXPECT_EQ(run.err,
            "yppack: " + (dir_ / "carrier.exe").string() + ": 2 of its 4 files failed the check\n");
}

// A damaged copy is refused: what it carries is checked one file at a time against the digests,
// and a damaged resource directory stops the check with its cause.
TEST_F(VerifyCli, RefusesADamagedCopy) {
  const std::string exe = ReadText(dir_ / "carrier.exe");
  const auto at = [&exe](const std::string& part) {
    const std::size_t found = exe.find(part);
    EXPECT_NE(found, std::string::npos);
    EXPECT_EQ(exe.find(part, found + 1), std::string::npos) << "not unique";
    return found;
  };
  const std::string exe_payload = Payload(kCarried[0]);
  const std::string data_digest = Sha256Hex(File(kCarried[1]));
  const std::string graphics_digest = Sha256Hex(File(kCarried[2]));
  const std::string audio_name = {4, 0, 'O', 0, 'G', 0, 'G', 0, '2', 0};  // length, then UTF-16

  struct Damage {
    const char* what;
    std::size_t at;
    std::string with;
    std::vector<std::string> causes;  // per file; or none when the exe is refused
    const char* refusal;
  };
  const std::vector<Damage> damages = {
      {"a payload for a file one byte shorter",
       at(exe_payload) + 2,
       std::string(1, static_cast<char>(exe_payload[2] - 1)),
       {"differs from its EXE_DIGEST digest (" + std::to_string(File(kCarried[0]).size()) + " " +
            Sha256Hex(File(kCarried[0])) + ")",
        "", "", ""},
       "1 of its 4 files failed the check"},
      {"a digest of another file",
       at(data_digest),
       data_digest[0] == '0' ? "1" : "0",
       {"", "differs from its DAT2_DIGEST digest", "", ""},
       "1 of its 4 files failed the check"},
      {"a digest that is none",
       at(graphics_digest) - 1,
       "x",
       {"", "", "its GRA3_DIGEST digest is damaged", ""},
       "1 of its 4 files failed the check"},
      {"a resource renamed",
       at(audio_name) + 8,
       "3",
       {"", "", "", "the updater carries no OGG2 resource"},
       "1 of its 4 files failed the check"},
      {"no program", 0, "ZM", {}, "is not a Windows program"},
      {"cut", exe.size() - 700, "", {}, "its resource directory lies outside the file"},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string copy = exe;
    if (d.with.empty()) {
      copy.resize(d.at);
    } else {
      copy.replace(d.at, d.with.size(), d.with);
    }
    WriteText(dir_ / "damaged.exe", copy);
    const Outcome run = Yppack("verify " + Path("damaged.exe"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("yppack: " + (dir_ / "damaged.exe").string() + ": " + d.refusal),
              std::string::npos)
        << run.err;
    if (d.causes.empty()) {
      EXPECT_EQ(run.out, "");
    } else {
      ExpectLines(run, d.causes);
    }
  }
}

}  // namespace
