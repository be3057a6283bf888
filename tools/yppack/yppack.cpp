// yppack: packs files into YP payloads and unpacks them again, on the build host.
//
// Every payload written is decoded again with the updater's own decoder and compared with its
// file before it is kept, and outputs appear whole or not at all (a temporary file beside the
// output, then a rename), so that an interrupted or failed build never leaves a broken payload.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/packer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kUsage =
    "usage: yppack pack IN OUT     pack file IN into the YP payload OUT\n"
    "       yppack unpack IN OUT   unpack the YP payload IN into file OUT\n"
    "\n"
    "pack writes the smallest payload the format allows and checks it by unpacking it again;\n"
    "files of up to 16,777,215 bytes can be packed. unpack refuses a payload whose stream ends\n"
    "before its file does. OUT is replaced only when the whole job has succeeded. A progress\n"
    "bar is shown on a terminal; pack prints one summary line.\n";

// A failure to report: the message names the file and the cause.
class Failure : public std::runtime_error {
 public:
  Failure(const std::string& file, const std::string& cause)
      : std::runtime_error(file + ": " + cause) {}
};

std::string ErrnoText() { return std::strerror(errno); }

// Shows a bar on stderr once the work has taken a moment, and only on a terminal: builds and
// scripts see nothing.
class ProgressBar {
 public:
  explicit ProgressBar(std::string label)
      : label_(std::move(label)),
        enabled_(isatty(STDERR_FILENO) == 1),
        start_(std::chrono::steady_clock::now()) {}
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  ~ProgressBar() {
    if (shown_) std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size()) + kWidth + 8, "");
  }

  void Update(std::size_t done, std::size_t total) {
    if (!enabled_ || total == 0) return;
    if (!shown_ && std::chrono::steady_clock::now() - start_ < kDelay) return;
    const int percent = static_cast<int>(std::min<std::size_t>(done, total) * 100 / total);
    if (shown_ && percent == percent_) return;
    shown_ = true;
    percent_ = percent;
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r%s [%s%*s] %3d%%", label_.c_str(), std::string(filled, '#').c_str(),
                 kWidth - filled, "", percent);
    std::fflush(stderr);
  }

 private:
  static constexpr int kWidth = 40;
  static constexpr auto kDelay = std::chrono::milliseconds(300);
  std::string label_;
  bool enabled_;
  bool shown_ = false;
  int percent_ = -1;
  std::chrono::steady_clock::time_point start_;
};

Bytes ReadFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw Failure(path, "cannot open: " + ErrnoText());
  Bytes data;
  std::uint8_t chunk[1 << 16];
  while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get())) {
    data.insert(data.end(), chunk, chunk + got);
  }
  if (std::ferror(file.get())) throw Failure(path, "cannot read: " + ErrnoText());
  return data;
}

// Writes `data` to a temporary file in the folder of `path` and renames it over `path`. On any
// failure the temporary file is removed and `path` is left as it was.
void WriteFileAtomically(const std::string& path, const Bytes& data) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw Failure(path, "cannot create: " + ErrnoText());
  auto fail = [&](const std::string& cause) {
    const std::string text = cause + ErrnoText();
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return Failure(path, text);
  };
  // mkstemp makes the file private; give it the permissions an ordinary new file gets.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) throw fail("cannot set permissions: ");
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fail("cannot write: ");
    }
    written += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) {
    const std::string text = "cannot write: " + ErrnoText();
    unlink(temp.c_str());
    throw Failure(path, text);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string text = "cannot replace: " + ErrnoText();
    unlink(temp.c_str());
    throw Failure(path, text);
  }
}

class VectorSink final : public yp::ByteSink {
 public:
  VectorSink(Bytes& out, ProgressBar* bar, std::size_t total)
      : out_(out), bar_(bar), total_(total) {}
  void Append(const std::uint8_t* src, std::size_t n) override {
    out_.insert(out_.end(), src, src + n);
    if (bar_ != nullptr) bar_->Update(out_.size(), total_);
  }

 private:
  Bytes& out_;
  ProgressBar* bar_;
  std::size_t total_;
};

// Decodes with the updater's decoder into `out`; false when the payload is truncated.
bool Decode(const Bytes& payload, Bytes& out, ProgressBar* bar) {
  auto state = std::make_unique<yp::DecoderState>();
  state->trace = nullptr;
  yp::SpanSource source(payload.data(), payload.size());
  yp::Prime(*state, source);
  VectorSink sink(out, bar, state->decodedSize);
  state->sink = &sink;
  return yp::DecodePayload(*state) == yp::DecodeResult::Complete;
}

void PackFile(const std::string& in, const std::string& out) {
  const Bytes data = ReadFile(in);
  if (data.size() > yp::kMaxDecodedSize) {
    throw Failure(in, "has " + std::to_string(data.size()) + " bytes, more than the " +
                          std::to_string(yp::kMaxDecodedSize) + " that a payload can hold");
  }
  Bytes payload;
  {
    ProgressBar bar("packing " + in);
    try {
      payload = yp::Pack(
          data, [&bar](std::size_t done, std::size_t total) { bar.Update(done, total); });
    } catch (const yp::PackError& e) {
      throw Failure(in, e.what());
    }
  }
  Bytes check;
  if (!Decode(payload, check, nullptr) || check != data) {
    throw Failure(in, "internal error: the packed payload does not unpack to the file");
  }
  WriteFileAtomically(out, payload);
  std::printf("%s: %zu -> %zu bytes", in.c_str(), data.size(), payload.size());
  if (!data.empty())
    std::printf(" (%.1f%%)",
                100.0 * static_cast<double>(payload.size()) / static_cast<double>(data.size()));
  std::printf("\n");
}

void UnpackFile(const std::string& in, const std::string& out) {
  const Bytes payload = ReadFile(in);
  Bytes data;
  {
    ProgressBar bar("unpacking " + in);
    if (!Decode(payload, data, &bar)) {
      throw Failure(in, "truncated payload: its stream ends before the whole file is decoded");
    }
  }
  WriteFileAtomically(out, data);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() != 3 || (args[0] != "pack" && args[0] != "unpack")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    if (args[0] == "pack") {
      PackFile(args[1], args[2]);
    } else {
      UnpackFile(args[1], args[2]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "yppack: %s\n", e.what());
    return 1;
  }
  return 0;
}
