#include "update/staged_file.h"

#include "update/errors.h"
#include "win32/error.h"
#include "win32/retry.h"

namespace update {
namespace {

// Chunks of a few decoder blocks keep the writer's calls few; a handful in flight lets the
// decoder run ahead of a slow disk without holding much of the file.
constexpr std::size_t kChunkSize = 256 * 1024;
constexpr std::size_t kChunksInFlight = 8;
// Flushing as the file grows makes the disk write while the decoder runs, where the system
// would otherwise hold the bytes back until the final flush.
constexpr std::uint64_t kFlushInterval = 4 * 1024 * 1024;

}  // namespace

StagedFile::StagedFile(const win32::Folder& folder, const std::wstring& name, std::wstring shown)
    : shown_(std::move(shown)),
      file_(win32::RetryWhileHeld([&] { return folder.CreateNew(name); })) {
  if (!file_) throw CannotCreate(shown_, GetLastError());
  filling_.Reserve(kChunkSize);
  writer_ = std::thread([this] { WriteBehind(); });
}

StagedFile::~StagedFile() {
  {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void StagedFile::Append(const std::uint8_t* src, std::size_t n) {
  hash_.Update(src, n);
  size_ += static_cast<std::uint32_t>(n);
  filling_.Append(src, n);
  if (filling_.Bytes().size() >= kChunkSize) Hand();
}

yp::Digest StagedFile::Finish() {
  if (!filling_.Bytes().empty()) Hand();
  std::unique_lock lock(mutex_);
  finishing_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return done_; });
  if (error_) ThrowWriteError();
  return {size_, hash_.Final()};
}

void StagedFile::Hand() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return full_.size() < kChunksInFlight || error_; });
  if (error_) ThrowWriteError();
  full_.push_back(std::move(filling_));
  lock.unlock();
  changed_.notify_all();
  filling_ = MemoryStream();
  filling_.Reserve(kChunkSize);
}

void StagedFile::ThrowWriteError() const { throw WriteFailed(shown_, *error_); }

// The writer's thread: writes the chunks in order, flushing as it goes, and flushes once more
// when the last has been written.
void StagedFile::WriteBehind() {
  std::uint64_t unflushed = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !full_.empty() || finishing_ || abandoned_; });
    if (abandoned_) return;
    const bool last = full_.empty();
    MemoryStream chunk;
    if (!last) {
      chunk = std::move(full_.front());
      full_.pop_front();
    }
    lock.unlock();
    changed_.notify_all();
    unflushed += chunk.Bytes().size();
    bool written = win32::Write(file_, chunk.Bytes());
    if (written && (last || unflushed >= kFlushInterval)) {
      written = win32::Flush(file_);
      unflushed = 0;
    }
    const unsigned long error = written ? 0 : GetLastError();
    lock.lock();
    if (!written) error_ = error;
    if (!written || last) {
      done_ = true;
      changed_.notify_all();
      return;
    }
  }
}

}  // namespace update
