#include "update/update.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <ranges>
#include <string_view>
#include <vector>

#include "codec/decoder.h"
#include "update/memory_stream.h"
#include "win32/error.h"
#include "win32/file.h"
#include "win32/resource.h"
#include "update/texts.h"

namespace update {
namespace {

// Each new file is written in full beside its target before any target changes; each replaced
// file stays beside it until every target is in place. The suffixes are no game file's.
constexpr wchar_t kStagedSuffix[] = L".qmnew";
constexpr wchar_t kBackupSuffix[] = L".qmold";

// Windows refuses to create over a read-only, hidden or system file, and a folder is no file;
// Wine allows some of these, so they are refused by their attributes on both.
constexpr std::uint32_t kUnreplaceable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

win32::PlatformError CannotCreate(const std::wstring& target) {
  return win32::PlatformError(win32::Format(text::kCannotCreateFile, target), GetLastError());
}

std::wstring FolderWithSeparator(const std::wstring& gameDir) {
  if (gameDir.empty()) throw win32::PlatformError(text::kNoGameFolder);
  if (gameDir.back() == L'\\' || gameDir.back() == L'/') return gameDir;
  return gameDir + L'\\';
}

// Refuses a target that could not be replaced, before anything has changed.
void CheckReplaceable(const std::wstring& target) {
  const auto attributes = win32::FileAttributes(target);
  if (!attributes) return;  // absent: created in its place
  if ((*attributes & kUnreplaceable) != 0) {
    throw win32::PlatformError(win32::Format(text::kCannotCreateFile, target), ERROR_ACCESS_DENIED);
  }
  if (!win32::CanOpenExclusively(target)) throw CannotCreate(target);
}

// Decodes the resource `resourceName` with `decoder` and saves it, flushed, under the staged
// name beside `targetPath`.
void UnpackResource(yp::DecoderState& decoder, std::wstring_view resourceName,
                    const std::wstring& targetPath) {
  MemoryStream stream;
  const auto resource = win32::FindRcData(resourceName);
  if (!resource) {
    throw win32::PlatformError(win32::Format(text::kResourceNotFound, resourceName),
                               GetLastError());
  }
  yp::SpanSource source(resource->data(), resource->size());
  yp::Prime(decoder, source);
  stream.Reserve(decoder.decodedSize);
  decoder.sink = &stream;
  decoder.trace = stderr;
  if (yp::DecodePayload(decoder) == yp::DecodeResult::Truncated) {
    throw win32::PlatformError(win32::Format(text::kResourceDamaged, resourceName));
  }

  const win32::File file = win32::CreateForWriting(targetPath + kStagedSuffix);
  if (!file) throw CannotCreate(targetPath);
  if (!win32::WriteAll(file, stream.Bytes())) {
    throw win32::PlatformError(text::kStreamWriteError, GetLastError());
  }
}

// The files of one update, from staging to putting in place. Unless Commit completes, its
// destructor brings every target back to what it was and removes the staged and backup files.
class Replacement {
 public:
  Replacement() = default;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement() {
    if (!committed_) RollBack();
  }

  // Call before the staged file of `target` is created, so that a part-written one goes too.
  void Stage(const std::wstring& target) {
    files_.push_back({target, target + kStagedSuffix, target + kBackupSuffix});
  }

  // Puts every staged file in place, keeping the replaced ones until the last is there.
  void Commit() {
    for (File& f : files_) {
      if (win32::FileAttributes(f.target)) {
        if (!win32::MoveReplacing(f.target, f.backup)) throw CannotCreate(f.target);
        f.backedUp = true;
      }
      if (!win32::MoveReplacing(f.staged, f.target)) throw CannotCreate(f.target);
      f.placed = true;
    }
    committed_ = true;
    for (const File& f : files_) {
      if (f.backedUp) win32::RemoveFile(f.backup);
    }
  }

 private:
  struct File {
    std::wstring target, staged, backup;
    bool backedUp = false;
    bool placed = false;
  };

  void RollBack() noexcept {
    for (const File& f : files_ | std::views::reverse) {
      if (f.placed) win32::RemoveFile(f.target);
      if (f.backedUp) win32::MoveReplacing(f.backup, f.target);
      win32::RemoveFile(f.staged);
    }
  }

  std::vector<File> files_;
  bool committed_ = false;
};

}  // namespace

void RunUpdate(const std::wstring& gameDir) { RunUpdate(gameDir, kPayloadList); }

void RunUpdate(const std::wstring& gameDir, std::span<const Payload> payloads) {
  const std::wstring folder = FolderWithSeparator(gameDir);
  std::vector<std::wstring> targets;
  for (const Payload& p : payloads) targets.push_back(folder + p.file);
  for (const std::wstring& target : targets) CheckReplaceable(target);

  // Large (about 115 KiB): kept off the stack.
  const auto decoder = std::make_unique<yp::DecoderState>();
  Replacement replacement;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    replacement.Stage(targets[i]);
    UnpackResource(*decoder, payloads[i].resource, targets[i]);
  }
  replacement.Commit();
}

}  // namespace update
