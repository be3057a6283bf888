// A new file beside its target, filled with the decoder's output as it comes: created where
// nothing stands (never written over what stood at its name), hashed on the way, and flushed.
// The disk writes run on a thread of their own and are flushed as they go, so that the disk
// works while the decoder and the hash keep the processor busy, rather than all at the end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "codec/decoder.h"
#include "codec/digest.h"
#include "codec/sha256.h"
#include "update/memory_stream.h"
#include "win32/file.h"
#include "win32/handles.h"

namespace update {

class StagedFile final : public yp::ByteSink {
 public:
  // Creates the file `name` of `folder`, waiting out a brief hold; throws win32::UserFacingError
  // naming it as `shown` when it cannot be created or written.
  StagedFile(const win32::Folder& folder, const std::wstring& name, std::wstring shown);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // Stops writing; the file stays for the caller to remove.
  ~StagedFile();

  // Hashes the bytes and hands them to the writer. Throws win32::UserFacingError once a write
  // has failed.
  void Append(const std::uint8_t* src, std::size_t n) override;

  // Returns once everything appended is written and on the disk: the size and SHA-256 of what
  // was appended. Throws win32::UserFacingError when it could not all get there.
  yp::Digest Finish();

 private:
  void Hand();
  void WriteBehind();
  [[noreturn]] void ThrowWriteError() const;

  std::wstring shown_;
  win32::File file_;
  yp::Sha256 hash_;
  std::uint32_t size_ = 0;
  MemoryStream filling_;  // the chunk the decoder's blocks go into

  std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  std::deque<MemoryStream> full_;       // chunks waiting for the writer, oldest first
  bool finishing_ = false;              // no more chunks come: write what is left, then flush
  bool abandoned_ = false;              // stop at once
  bool done_ = false;                   // the writer has ended: all is on the disk, or error_ says
  std::optional<unsigned long> error_;  // the system's code of the write or flush that failed

  std::thread writer_;  // last: started once everything it uses is constructed
};

}  // namespace update
