/*
 * Checks a built updater by unpacking what it carries. VerifyUpdater reads the program whole, and
 * CheckPayload finds each listed payload and its digest among the resources, decodes the payload
 * and compares the result with the digest and, if a folder is given, with the file there. Problems
 * are collected per payload and printed as one line each; a Failure follows at the end if there
 * were any. A damaged resource directory instead stops the run before a line is printed.
 */
#include "tools/yppack/verify.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <vector>

#include "codec/digest.h"
#include "codec/format.h"
#include "codec/payload_list.h"
#include "codec/sha256.h"
#include "tools/yppack/files.h"
#include "tools/yppack/payload.h"
#include "tools/yppack/pe_resources.h"

namespace yppack {
namespace {

// Four payloads of at most 16 MiB and a program of a few MiB: anything much larger is no updater,
// and is not read into memory.
constexpr std::size_t kMaxUpdaterSize = std::size_t{128} << 20;

// Widens char by char, which is right only for ASCII.
std::u16string Utf16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// The optional fields stay empty for steps that were not reached; no problems means the payload
// passed.
struct Check {
  std::string resource;
  std::string file;
  std::optional<std::size_t> packed;
  std::optional<std::size_t> decoded;
  std::optional<yp::Sha256Hash> sha256;
  std::vector<std::string> problems;
};

// Everything that can be said of one carried file.
Check CheckPayload(const pe::RcDataResources& resources, const yp::Payload& payload,
                   const std::optional<std::string>& dir) {
  Check check{AsciiName(payload.resource), AsciiName(payload.file), {}, {}, {}, {}};
  const std::string digest_name = check.resource + AsciiName(yp::kDigestSuffix);
  const auto packed = resources.Find(Utf16(check.resource));
  const auto digest_bytes = resources.Find(Utf16(digest_name));
  if (!packed) {
    check.problems.push_back("the updater carries no " + check.resource + " resource");
    return check;
  }
  // Set before decoding, so a truncated payload still shows its packed size.
  check.packed = packed->size();
  Bytes decoded;
  if (!Decode(*packed, decoded)) {
    check.problems.push_back("truncated payload: its stream ends before the whole file is decoded");
    return check;
  }
  check.decoded = decoded.size();
  check.sha256 = yp::Sha256Of(decoded);
  const yp::Digest found{static_cast<std::uint32_t>(decoded.size()), *check.sha256};

  // A digest problem does not end the check: the comparison with the folder still runs.
  if (!digest_bytes) {
    check.problems.push_back("the updater carries no " + digest_name + " digest");
  } else if (const auto digest = yp::ParseDigest(*digest_bytes); !digest) {
    check.problems.push_back("its " + digest_name + " digest is damaged");
  } else if (*digest != found) {
    check.problems.push_back("differs from its " + digest_name + " digest (" +
                             yp::FormatDigest(*digest) + ")");
  }
  if (dir) {
    const std::string path = (std::filesystem::path(*dir) / check.file).string();
    try {
      if (ReadFile(path, yp::kMaxDecodedSize, "no payload holds that many") != decoded) {
        check.problems.push_back("differs from " + path);
      }
    } catch (const Failure& e) {
      check.problems.push_back(e.what());
    }
  }
  return check;
}

}  // namespace

void VerifyUpdater(const std::string& exe, const std::optional<std::string>& dir) {
  const Bytes image = ReadFile(exe, kMaxUpdaterSize, "more than an updater can have");
  std::vector<Check> checks;
  try {
    // `resources` keeps a view into `image`, which must stay alive and unchanged while it is used.
    const pe::RcDataResources resources(image);
    for (const yp::Payload& payload : yp::kPayloadList) {
      checks.push_back(CheckPayload(resources, payload, dir));
    }
  } catch (const pe::PeError& e) {
    // A PeError holds only the cause; the program's name is added here.
    throw Failure(exe, e.what());
  }

  std::size_t resource_width = 0;
  std::size_t file_width = 0;
  for (const Check& c : checks) {
    resource_width = std::max(resource_width, c.resource.size());
    file_width = std::max(file_width, c.file.size());
  }
  std::size_t failed = 0;
  for (const Check& c : checks) {
    // The * width takes an int, hence the casts; names of 4 and 9 characters are both padded to 9.
    std::printf("%-*s  %-*s", static_cast<int>(resource_width), c.resource.c_str(),
                static_cast<int>(file_width), c.file.c_str());
    if (c.packed) std::printf("  packed %8zu", *c.packed);
    if (c.decoded) std::printf("  file %8zu", *c.decoded);
    if (c.sha256) std::printf("  sha256 %s", yp::ToHex(*c.sha256).c_str());
    std::string status = "ok";
    if (!c.problems.empty()) {
      ++failed;
      status = "FAILED: " + c.problems.front();
      // Two problems read "FAILED: a; b" and count as one failed file.
      for (auto p = std::next(c.problems.begin()); p != c.problems.end(); ++p) status += "; " + *p;
    }
    std::printf("  %s\n", status.c_str());
  }
  // Thrown only after the whole table is printed, so the lines that explain the count are already
  // out.
  if (failed > 0) {
    throw Failure(exe, std::to_string(failed) + " of its " + std::to_string(checks.size()) +
                           " files failed the check");
  }
}

}  // namespace yppack
