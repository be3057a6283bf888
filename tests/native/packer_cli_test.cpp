// The yppack command line, run as the build runs it: exit codes, messages, and outputs that
// appear whole or not at all.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode;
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

  // Runs yppack with `args` (already quoted), stdout and stderr to files, stdin closed.
  Outcome Yppack(const std::string& args) const {
    const std::string command = std::string("'") + YPPACK_PATH + "' " + args + " >'" +
                                (dir_ / "stdout").string() + "' 2>'" + (dir_ / "stderr").string() +
                                "' </dev/null";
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
  EXPECT_EQ(pack.exitCode, 0) << pack.err;
  EXPECT_EQ(pack.err, "");  // not a terminal: no progress bar
  EXPECT_EQ(std::count(pack.out.begin(), pack.out.end(), '\n'), 1) << pack.out;
  EXPECT_NE(pack.out.find(std::to_string(text.size()) + " -> "), std::string::npos) << pack.out;
  EXPECT_LT(fs::file_size(dir_ / "in.yp"), text.size());

  const Outcome unpack = Yppack("unpack " + Path("in.yp") + " " + Path("back"));
  EXPECT_EQ(unpack.exitCode, 0) << unpack.err;
  EXPECT_EQ(unpack.err, "");
  EXPECT_EQ(unpack.out, "");
  EXPECT_EQ(ReadText(dir_ / "back"), text);
  EXPECT_EQ(Files(), (std::vector<std::string>{"back", "in", "in.yp"}));
}

TEST_F(PackerCli, ExplainsItsUsage) {
  const Outcome help = Yppack("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("yppack pack IN OUT"), std::string::npos);
  EXPECT_NE(help.out.find("yppack unpack IN OUT"), std::string::npos);

  for (const std::string args : {"", "pack onlyone", "squeeze a b", "pack a b c"}) {
    SCOPED_TRACE(args);
    const Outcome wrong = Yppack(args);
    EXPECT_EQ(wrong.exitCode, 2);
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
  ASSERT_EQ(Yppack("pack " + Path("small") + " " + Path("good.yp")).exitCode, 0);
  const std::string payload = ReadText(dir_ / "good.yp");
  WriteText(dir_ / "cut.yp", payload.substr(0, payload.size() / 2));
  fs::create_directory(dir_ / "folder");
  const std::vector<std::string> before = Files();

  struct Failure {
    const char* what;
    std::string args;
    std::string named;  // the file the message must name
    std::string out;    // the output that must not appear
    const char* cause;  // a word of the cause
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
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    const Outcome run = Yppack(f.args);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find((dir_ / f.named).string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(f.cause), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    if (!f.out.empty()) EXPECT_FALSE(fs::exists(dir_ / f.out));
    EXPECT_EQ(Files(), before);
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
  }
}

}  // namespace
