/*
 * Reads files whole under a size limit, and replaces an output by filling a temporary file and
 * renaming it. System errors leave here as a Failure that joins the path to the system's reason.
 * WriteFileAtomically does not call CheckReplaceable, so a caller that wants links and devices
 * kept calls it first.
 */
#include "tools/yppack/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace yppack {
namespace {

// Must run before another library call can change errno.
std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

Bytes ReadFile(const std::string& path, std::size_t limit, const std::string& limit_text,
               std::size_t before, std::size_t after) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw Failure(path, "cannot open: " + ErrnoText());
  struct stat info {};
  std::size_t expected = 0;  // of a regular file: read in one go, into a buffer made once
  if (fstat(fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode)) {
    if (static_cast<std::uintmax_t>(info.st_size) > limit) {
      throw Failure(path, "has " + std::to_string(info.st_size) + " bytes: " + limit_text);
    }
    expected = static_cast<std::size_t>(info.st_size);
  }
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  // One byte more than expected, to see the end (or that the file grew) without a second buffer,
  // and room after it that needs no copy into a larger one.
  Bytes data;
  // Reserving `after` here lets the last resize add it without a reallocation. With no extra room,
  // a 10-byte file gets 11 bytes: the first fread returns 10, the second 0.
  data.reserve(before + std::min(expected, limit) + 1 + after);
  data.resize(before + std::min(expected, limit) + 1);
  std::size_t size = 0;
  while (true) {
    // Full only for a pipe, a device or a file that grew. Given a large limit, the room goes from
    // 1 byte to 65536, then 131072, and stops at limit + 1, enough to prove the file too long.
    if (before + size == data.size()) {
      if (size > limit) break;
      data.resize(before + std::min(limit + 1, std::max(2 * size, kChunk)));
    }
    const std::size_t got =
        std::fread(data.data() + before + size, 1, data.size() - before - size, file.get());
    if (got == 0) break;
    size += got;
  }
  data.resize(before + size + after);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  if (std::ferror(file.get())) throw Failure(path, "cannot read: " + ErrnoText());
  if (size > limit) {
    throw Failure(path, "has more than " + std::to_string(limit) + " bytes: " + limit_text);
  }
  return data;
}

void CheckReplaceable(const std::string& path) {
  struct stat info {};
  // lstat judges a link itself, where stat would follow it. A path that does not exist yet passes.
  if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    throw Failure(path,
                  "is not a regular file (a folder, device, pipe or link), so it is not replaced");
  }
}

void WriteFileAtomically(const std::string& path, const Bytes& data) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  // Same folder, because rename cannot cross file systems. mkstemp overwrites the X's in place, so
  // `temp` then holds the real name.
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw Failure(path, "cannot create: " + ErrnoText());
  // Takes the errno text first, since close and unlink may change it.
  auto fail = [&](const std::string& cause) {
    const std::string text = cause + ErrnoText();
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return Failure(path, text);
  };
  // mkstemp makes the file private; give it the permissions an ordinary new file gets.
  const mode_t mask = umask(0);
  umask(mask);
  // A mask of 022 gives 0644.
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
  // Some write errors show only at close, so it is checked before the rename. `fail` would close
  // the descriptor twice.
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

}  // namespace yppack
