// yppack: packs files into YP payloads, unpacks and describes them, and checks what a built
// updater carries, on the build host.
//
// Every payload written is decoded again with the updater's own decoder and compared with its
// file before it is kept, and outputs appear whole or not at all (a temporary file beside the
// output, then a rename), so that an interrupted or failed build never leaves a broken payload.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "codec/format.h"
#include "codec/packer.h"
#include "codec/sha256.h"
#include "tools/yppack/files.h"
#include "tools/yppack/folder_check.h"
#include "tools/yppack/payload.h"
#include "tools/yppack/verify.h"

namespace {

using yppack::Bytes;
using yppack::Failure;

constexpr const char* kUsage =
    "usage: yppack pack IN OUT               pack file IN into the YP payload OUT\n"
    "       yppack unpack IN OUT             unpack the YP payload IN into file OUT\n"
    "       yppack unpack --lenient IN OUT   unpack any bytes IN as the updater would\n"
    "       yppack info PAYLOAD              show a payload's header, sizes and digest\n"
    "       yppack info --lenient PAYLOAD    show what any header holds, as the updater reads it\n"
    "       yppack check DIR                 check a folder of the four files to build from\n"
    "       yppack verify UPDATER [DIR]      check the files a built updater carries\n"
    "\n"
    "pack writes the smallest payload the format allows and checks it by unpacking it again. A\n"
    "file may have up to 16,777,215 bytes and its packed stream as many; the format has no\n"
    "stored mode, so data that does not compress fits only up to 14,913,080 bytes.\n"
    "unpack refuses a payload whose stream ends before its file does, and a file that is not a\n"
    "payload as pack writes it: \"YP\", the stream's length, and a stream that ends with the\n"
    "group that completes the file. --lenient decodes whatever the header holds; info refuses\n"
    "the same files, and with --lenient shows what their headers hold, marked as such.\n"
    "check refuses, one line each, a missing file (naming one whose name differs only in\n"
    "case), an empty one, one that is no regular file or a link to nothing, and one over the\n"
    "limit; it warns about every other file of DIR, which no updater carries.\n"
    "verify decodes each payload of UPDATER (signed or not) with the updater's decoder and\n"
    "compares it with the digest the updater carries and, with DIR, with the file of\n"
    "that name in DIR; it exits with 1 when any file differs or is missing.\n"
    "OUT is replaced only when the whole job has succeeded, and never when it is not a regular\n"
    "file. A progress bar is shown on a terminal; pack prints one summary line.\n";

// The largest file that packs whatever its content: every byte a literal costs 9 bits, so the
// largest stream holds this many groups of eight.
constexpr std::size_t kMaxIncompressibleSize =
    yp::kMaxStreamLength / (1 + yp::kItemsPerGroup) * yp::kItemsPerGroup;
constexpr std::size_t kMaxPayloadSize = yp::kHeaderSize + yp::kMaxStreamLength;

const std::string kFileLimitText =
    "a payload holds a file of at most " + std::to_string(yp::kMaxDecodedSize) +
    " bytes, packed into a stream of at most " + std::to_string(yp::kMaxStreamLength) +
    " (so at most " + std::to_string(kMaxIncompressibleSize) + " bytes that do not compress)";
const std::string kPayloadLimitText =
    "a payload has at most " + std::to_string(kMaxPayloadSize) + " bytes";
constexpr const char* kTruncated =
    "truncated payload: its stream ends before the whole file is decoded";
constexpr const char* kLenientHint = " (yppack unpack --lenient decodes it as the updater would)";
constexpr const char* kInfoLenientHint = " (yppack info --lenient shows what its header holds)";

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

// The payload's size as a share of its file's, as pack and info print it.
std::string Ratio(std::size_t payload, std::size_t file) {
  if (file == 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, " (%.1f%%)",
                100.0 * static_cast<double>(payload) / static_cast<double>(file));
  return text;
}

// The processors this process may run on (fewer than the machine's under taskset, say): one
// thread each packs fastest, and more would only take turns.
std::size_t UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

void PackFile(const std::string& in, const std::string& out) {
  yppack::CheckReplaceable(out);
  // Read into the room the packer works in, so that it packs the file where it lies.
  Bytes framed =
      yppack::ReadFile(in, yp::kMaxDecodedSize, kFileLimitText, yp::kRoomBefore, yp::kRoomAfter);
  const yp::FramedFile file{framed};
  const std::span<const std::uint8_t> data = file.file();
  Bytes payload;
  {
    ProgressBar bar("packing " + in);
    try {
      payload = yp::Pack(
          file, [&bar](std::size_t done, std::size_t total) { bar.Update(done, total); },
          UsableProcessors());
    } catch (const yp::PackError& e) {
      throw Failure(in, std::string(e.what()) + " (such a file fits up to " +
                            std::to_string(kMaxIncompressibleSize) + " bytes)");
    }
  }
  if (!yppack::DecodesTo(payload, data)) {
    throw Failure(in, "internal error: the packed payload does not unpack to the file");
  }
  yppack::WriteFileAtomically(out, payload);
  std::printf("%s: %zu -> %zu bytes%s\n", in.c_str(), data.size(), payload.size(),
              Ratio(payload.size(), data.size()).c_str());
}

void UnpackFile(const std::string& in, const std::string& out, bool lenient) {
  yppack::CheckReplaceable(out);
  const Bytes payload = yppack::ReadFile(in, kMaxPayloadSize, kPayloadLimitText);
  if (!lenient) {
    if (const auto cause = yppack::NotAsPacked(payload)) {
      throw Failure(in, "is not a YP payload: " + *cause + kLenientHint);
    }
  }
  Bytes data;
  {
    ProgressBar bar("unpacking " + in);
    const bool complete = yppack::Decode(
        payload, data, [&bar](std::size_t done, std::size_t total) { bar.Update(done, total); });
    if (!complete) throw Failure(in, kTruncated);
  }
  yppack::WriteFileAtomically(out, data);
}

// Prints what the header says and what the stream decodes to. A file that is not a payload as
// the packer writes it is refused, or with `lenient` described all the same under a line that
// says so; a truncated one has no digest.
void Describe(const std::string& file, bool lenient) {
  const Bytes payload = yppack::ReadFile(file, kMaxPayloadSize, kPayloadLimitText);
  const auto cause = yppack::NotAsPacked(payload);
  if (payload.size() < yp::kHeaderSize) throw Failure(file, "is not a YP payload: " + *cause);
  if (cause && !lenient) throw Failure(file, "is not a YP payload: " + *cause + kInfoLenientHint);
  const auto printable = [](std::uint8_t c) {
    return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
  };
  std::printf("%s\n", file.c_str());
  if (cause) {
    std::printf(
        "  not a YP payload as yppack writes it: %s; what its header holds, as the "
        "updater reads it:\n",
        cause->c_str());
  }
  const yp::Header header = yp::ReadHeader(std::span(payload).first<yp::kHeaderSize>());
  std::printf("  signature      %02X %02X \"%c%c\"\n", payload[0], payload[1],
              printable(payload[0]), printable(payload[1]));
  std::printf("  decoded size   %u bytes\n", header.decoded_size);
  std::printf("  stream length  %u bytes\n", header.stream_length);
  std::printf("  payload        %zu bytes%s\n", payload.size(),
              Ratio(payload.size(), header.decoded_size).c_str());
  Bytes data;
  if (!yppack::Decode(payload, data)) throw Failure(file, kTruncated);
  std::printf("  sha256         %s\n", yp::ToHex(yp::Sha256Of(data)).c_str());
}

// Prints each problem of the folder on its own line; false when it cannot be built from.
bool CheckFolder(const std::string& dir) {
  const yppack::FolderReport report = yppack::CheckPayloadFolder(dir);
  for (const std::string& error : report.errors)
    std::fprintf(stderr, "yppack: %s\n", error.c_str());
  for (const std::string& warning : report.warnings) {
    std::fprintf(stderr, "yppack: warning: %s\n", warning.c_str());
  }
  return report.errors.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const auto is = [&args](const char* command, std::size_t count) {
    return args.size() == count && args[0] == command;
  };
  const bool lenient = args.size() >= 3 && args[1] == "--lenient";
  try {
    if (is("pack", 3)) {
      PackFile(args[1], args[2]);
    } else if (is("unpack", 3) || (is("unpack", 4) && lenient)) {
      UnpackFile(args[args.size() - 2], args[args.size() - 1], args.size() == 4);
    } else if ((is("info", 2) && args[1] != "--lenient") || (is("info", 3) && lenient)) {
      Describe(args.back(), args.size() == 3);
    } else if (is("check", 2)) {
      if (!CheckFolder(args[1])) return 1;
    } else if (is("verify", 2) || is("verify", 3)) {
      yppack::VerifyUpdater(args[1], args.size() == 3 ? std::optional(args[2]) : std::nullopt);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "yppack: %s\n", e.what());
    return 1;
  }
  return 0;
}
