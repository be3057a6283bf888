/*
 * Judges a payload folder from its listing and file metadata, without opening a file in it.
 * CheckPayloadFolder lists the names once, has Problem examine each file of the payload list, then
 * warns about the names left over. Only a folder that cannot be listed throws; other findings are
 * gathered in the report, so one run shows them together.
 */
#include "tools/yppack/folder_check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "codec/format.h"
#include "codec/payload_list.h"
#include "tools/yppack/files.h"
#include "tools/yppack/payload.h"

namespace yppack {
namespace {

namespace fs = std::filesystem;

// tolower is undefined for negative values, hence the unsigned char.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// What keeps `path`, the file `name` of a payload folder that lists `entries`, from being
// carried; empty when nothing does.
std::string Problem(const fs::path& path, const std::string& name,
                    const std::vector<std::string>& entries) {
  std::error_code error;
  // Looks at the link itself, so a link to nothing is not taken for a missing file and gets its
  // own message below.
  const fs::file_status link = fs::symlink_status(path, error);
  if (!fs::exists(link)) {
    const auto differing = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
      return Lower(entry) == Lower(name);
    });
    if (differing == entries.end()) return "missing";
    return "missing; the folder has \"" + *differing + "\", whose name differs only in case";
  }
  // Follows the link, so from here on the tests judge what it points to.
  const fs::file_status target = fs::status(path, error);
  if (fs::is_symlink(link) && !fs::exists(target)) {
    return "is a link to nothing (" + fs::read_symlink(path, error).string() + ")";
  }
  if (fs::is_directory(target)) return "is a folder, not a file";
  if (!fs::is_regular_file(target)) return "is not a regular file (a device, pipe or socket)";
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return "cannot be read: " + error.message();
  if (size == 0) return "is empty: the updater would empty every player's " + name;
  // A file of exactly kMaxDecodedSize bytes still passes.
  if (size > yp::kMaxDecodedSize) {
    return "has " + std::to_string(size) + " bytes, more than the " +
           std::to_string(yp::kMaxDecodedSize) + " a payload holds";
  }
  return {};
}

}  // namespace

FolderReport CheckPayloadFolder(const std::string& dir) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    throw Failure(dir, fs::exists(dir, error) ? "is not a folder" : "no such folder");
  }
  std::vector<std::string> entries;
  // increment reports through `error`, where ++ would throw a filesystem_error. The check after
  // the loop tells a listing that broke off from one that finished.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path().filename().string());
  }
  if (error) throw Failure(dir, "cannot list the folder: " + error.message());
  // Directory order is unspecified; sorting keeps the warnings in the same order from run to run.
  std::sort(entries.begin(), entries.end());

  FolderReport report;
  std::vector<std::string> carried;
  std::string names;
  for (const yp::Payload& payload : yp::kPayloadList) {
    const std::string name = AsciiName(payload.file);
    carried.push_back(Lower(name));
    // `carried` already counts this name, so its size equals the list's at the last one: four
    // names come out as "a, b, c and d".
    names += (names.empty()                                   ? ""
              : carried.size() == std::size(yp::kPayloadList) ? " and "
                                                              : ", ") +
             name;
    const fs::path path = fs::path(dir) / name;
    if (const std::string problem = Problem(path, name, entries); !problem.empty()) {
      report.errors.push_back(path.string() + ": " + problem);
    }
  }
  // Runs after the first loop because each warning quotes the finished `names`.
  for (const std::string& entry : entries) {
    // A name that differs only in case is named with the file it should be.
    if (std::find(carried.begin(), carried.end(), Lower(entry)) != carried.end()) continue;
    report.warnings.push_back((fs::path(dir) / entry).string() +
                              ": not carried (an updater carries only " + names + ")");
  }
  return report;
}

}  // namespace yppack
