#include "update/update.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "codec/decoder.h"
#include "codec/digest_record.h"
#include "gamefolder/marker.h"
#include "update/journal.h"
#include "update/staged_file.h"
#include "update/steps.h"
#include "update/texts.h"
#include "win32/error.h"
#include "win32/file.h"
#include "win32/resource.h"
#include "win32/retry.h"

namespace update {
namespace {

// Each new file is written in full beside its target before any target changes, and each
// replaced target keeps a second name, its backup, until every target is in place. The
// suffixes are no game file's.
constexpr wchar_t kStagedSuffix[] = L".qmnew";
constexpr wchar_t kBackupSuffix[] = L".qmold";
constexpr wchar_t kRecordSuffix[] = L"_DIGEST";

// What the job never replaces, renames or removes: Windows refuses to write over a read-only,
// hidden or system file (Wine allows some of it, so both refuse by the attributes), a folder
// may hold anything, and a link leads out of the game folder.
constexpr std::uint32_t kUntouchable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                       FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                       FILE_ATTRIBUTE_REPARSE_POINT;

constexpr std::uint64_t kKilobyte = 1024;
constexpr std::size_t kReadChunk = 64 * 1024;

win32::PlatformError CannotCreate(const std::wstring& path, unsigned long error) {
  return win32::PlatformError(win32::Format(text::kCannotCreateFile, path), error);
}

win32::PlatformError InTheWay(const std::wstring& path, unsigned long error) {
  return win32::PlatformError(win32::Format(text::kInTheWay, path), error);
}

win32::PlatformError Damaged(const wchar_t* resource) {
  return win32::PlatformError(win32::Format(text::kResourceDamaged, resource));
}

win32::PlatformError CannotUndo(const win32::PlatformError& cause, unsigned long error) {
  return win32::PlatformError(cause.Message() + L"。" + text::kCannotUndo, error);
}

// Every name one job uses: the game folder, a fixed file name, the job's suffixes.
struct Names {
  std::wstring target, staged, backup;
};

struct Job {
  std::span<const Payload> payloads;
  std::wstring folder;       // with its separator
  std::vector<Names> files;  // in payload order
  std::wstring journal;
};

Job JobIn(const std::wstring& gameDir, std::span<const Payload> payloads) {
  if (gameDir.empty()) throw win32::PlatformError(text::kNoGameFolder);
  Job job{payloads, gameDir, {}, {}};
  if (gameDir.back() != L'\\' && gameDir.back() != L'/') job.folder += L'\\';
  for (const Payload& p : payloads) {
    const std::wstring target = job.folder + p.file;
    job.files.push_back({target, target + kStagedSuffix, target + kBackupSuffix});
  }
  job.journal = job.folder + kJournalName;
  return job;
}

bool Exists(const std::wstring& path) { return win32::FileAttributes(path).has_value(); }

bool Untouchable(const std::wstring& path) {
  const auto attributes = win32::FileAttributes(path);
  return attributes && (*attributes & kUntouchable) != 0;
}

// The job's renames and removals, each waiting out a brief hold. Only plain files are renamed:
// a link renamed over a target would make the game's file a link.
bool Move(const std::wstring& from, const std::wstring& to) {
  if (Untouchable(from)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return win32::RetryWhileHeld([&] { return win32::MoveReplacing(from, to); });
}

bool Remove(const std::wstring& path) {
  return win32::RetryWhileHeld([&] { return win32::RemoveFile(path); });
}

// For each payload, the record the build keeps of its file, or nothing when it is missing or
// damaged.
using Records = std::vector<std::optional<yp::DigestRecord>>;

std::optional<yp::DigestRecord> RecordOf(const Payload& payload) {
  const auto bytes = win32::FindRcData(std::wstring(payload.resource) + kRecordSuffix);
  return bytes ? yp::ParseDigestRecord(*bytes) : std::nullopt;
}

Records RecordsOf(std::span<const Payload> payloads) {
  Records records;
  for (const Payload& p : payloads) records.push_back(RecordOf(p));
  return records;
}

// Whether the plain file at `path` is exactly the file `record` describes.
bool Matches(const std::wstring& path, const yp::DigestRecord& record) {
  if (!Exists(path) || Untouchable(path)) return false;
  const win32::File file = win32::RetryWhileHeld([&] { return win32::OpenForReading(path); });
  if (!file) return false;
  yp::Sha256 hash;
  std::vector<std::uint8_t> buffer(kReadChunk);
  std::uint64_t size = 0;
  for (;;) {
    const auto read = win32::Read(file, buffer);
    if (!read) return false;
    if (*read == 0) break;
    size += *read;
    if (size > record.size) return false;
    hash.Update(buffer.data(), *read);
  }
  return size == record.size && hash.Final() == record.sha256;
}

// ---- putting in place and undoing -----------------------------------------------------------
// Both read how far a job came from the files themselves, and skip what is done, so that a job
// cut off anywhere, even while it is being completed or undone, can be taken up again. While a
// journal stands, every staged file was complete when it was written, and a target whose staged
// file is gone has been replaced (or was never to be, when the job is undone).

// Puts every staged file in place: first a backup for each target that has none yet, then each
// staged file renamed over its target, one step of the file system, so that the target is
// whole, old or new, at every instant. Throws at the first step that fails.
void PutInPlace(const Job& job) {
  for (std::size_t i = 0; i < job.files.size(); ++i) {
    const Names& f = job.files[i];
    if (!Exists(f.staged) || !Exists(f.target) || Exists(f.backup)) continue;
    if (!win32::RetryWhileHeld([&] { return win32::KeepCopy(f.target, f.backup); })) {
      throw CannotCreate(f.backup, GetLastError());
    }
    Reached(Step::BackupMade, i);
  }
  for (std::size_t i = 0; i < job.files.size(); ++i) {
    const Names& f = job.files[i];
    if (!Exists(f.staged)) continue;
    if (!Move(f.staged, f.target)) throw CannotCreate(f.target, GetLastError());
    Reached(Step::TargetReplaced, i);
  }
}

// Once every target is in place: removes the backups, then the journal. A backup that will not
// go keeps the journal, so that the next start removes it; the update itself is complete.
void RemoveBackups(const Job& job) {
  for (std::size_t i = 0; i < job.files.size(); ++i) {
    const Names& f = job.files[i];
    if (!Exists(f.backup)) continue;
    if (!Remove(f.backup)) return;
    Reached(Step::BackupRemoved, i);
  }
  Remove(job.journal);
}

// Brings every target back to what it held before the job: from its backup, or, for a target
// the job created, by removing it; then removes the staged files and the journal. `existed` is
// the journal's, when it could be read: without it no target is removed. Tries every step and
// returns the system's code of the first that failed; the journal then stays.
std::optional<unsigned long> Undo(const Job& job, const std::optional<std::vector<bool>>& existed,
                                  const Records& records) {
  std::optional<unsigned long> failure;
  const auto note = [&](bool done) {
    if (!done && !failure) failure = GetLastError();
  };
  for (std::size_t i = job.files.size(); i-- > 0;) {
    const Names& f = job.files[i];
    const bool staged = Exists(f.staged);
    if (Exists(f.backup)) {
      // Until its target is replaced, a backup is a second name of the target itself.
      note(win32::SameFile(f.backup, f.target) ? Remove(f.backup) : Move(f.backup, f.target));
    } else if (!staged && existed && !(*existed)[i] && records[i] &&
               Matches(f.target, *records[i])) {
      note(Remove(f.target));
    }
    if (staged) note(Remove(f.staged));
  }
  if (!failure && Exists(job.journal)) note(Remove(job.journal));
  return failure;
}

// ---- recovery -----------------------------------------------------------------------------

// The journal's existed flags, or nothing when it cannot be read or is not one.
std::optional<std::vector<bool>> ReadJournal(const Job& job) {
  const win32::File file =
      win32::RetryWhileHeld([&] { return win32::OpenForReading(job.journal); });
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes(kJournalMaxSize + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const auto read = win32::Read(file, std::span(bytes).subspan(filled));
    if (!read) return std::nullopt;
    if (*read == 0) break;
    filled += *read;
  }
  return ParseJournal(job.payloads, {reinterpret_cast<const char*>(bytes.data()), filled});
}

// Whether the new content of every target is at hand: in its staged file or, once replaced, in
// the target itself.
bool NewContentAtHand(const Job& job, const Records& records) {
  for (std::size_t i = 0; i < job.files.size(); ++i) {
    const Names& f = job.files[i];
    if (!records[i] || !Matches(Exists(f.staged) ? f.staged : f.target, *records[i])) {
      return false;
    }
  }
  return true;
}

Recovery Recover(const Job& job) {
  if (!Exists(job.journal)) {
    // Cut off while staging: no target has changed.
    for (const Names& f : job.files) {
      if (Exists(f.staged) && !Untouchable(f.staged)) Remove(f.staged);
    }
    return Recovery::NothingCutOff;
  }
  if (Untouchable(job.journal)) throw InTheWay(job.journal, ERROR_ALREADY_EXISTS);
  const Records records = RecordsOf(job.payloads);
  // A damaged journal is never trusted: the job is undone.
  const auto existed = ReadJournal(job);
  if (existed && NewContentAtHand(job, records)) {
    try {
      PutInPlace(job);
      RemoveBackups(job);
      return Recovery::Completed;
    } catch (const win32::PlatformError& cause) {
      if (const auto failure = Undo(job, existed, records)) throw CannotUndo(cause, *failure);
      return Recovery::Undone;
    }
  }
  if (const auto failure = Undo(job, existed, records)) {
    throw win32::PlatformError(text::kCannotUndo, *failure);
  }
  return Recovery::Undone;
}

// ---- the update -----------------------------------------------------------------------------

// A payload and the record of the file it decodes to.
struct Carried {
  std::span<const std::uint8_t> packed;
  yp::DigestRecord record;
};

Carried Load(const Payload& payload) {
  const auto packed = win32::FindRcData(payload.resource);
  if (!packed) {
    throw win32::PlatformError(win32::Format(text::kResourceNotFound, payload.resource),
                               GetLastError());
  }
  const auto record = RecordOf(payload);
  if (!record) throw Damaged(payload.resource);
  return {*packed, *record};
}

// The record may name a folder the game has left: its marker file must be there.
void CheckIsGameFolder(const std::wstring& folder) {
  const auto attributes = win32::FileAttributes(folder + gamefolder::kMarkerFile);
  if (!attributes || (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw win32::PlatformError(win32::Format(text::kNotGameFolder, folder), ERROR_FILE_NOT_FOUND);
  }
}

// Refuses a target that could not be replaced, before anything has changed.
void CheckReplaceable(const std::wstring& target) {
  if (!Exists(target)) return;  // absent: created in its place
  if (Untouchable(target)) throw CannotCreate(target, ERROR_ACCESS_DENIED);
  if (!win32::RetryWhileHeld([&] { return win32::CanOpenExclusively(target); })) {
    throw CannotCreate(target, GetLastError());
  }
}

// "1,234 KB", rounded up or down.
std::wstring Kilobytes(std::uint64_t bytes, bool round_up) {
  std::wstring digits =
      std::to_wstring(round_up ? (bytes + kKilobyte - 1) / kKilobyte : bytes / kKilobyte);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, L",");
  return digits + L" KB";
}

// The staged files and the journal, each taking whole clusters, must fit beside the old files.
void CheckFreeSpace(const Job& job, const std::vector<Carried>& carried) {
  const auto space = win32::FreeSpaceOf(job.folder);
  if (!space) return;  // not told: a write that does not fit says so
  const std::uint64_t cluster = std::max<std::uint64_t>(space->cluster, 1);
  std::uint64_t needed = cluster;
  for (const Carried& c : carried) needed += (c.record.size + cluster - 1) / cluster * cluster;
  if (space->available >= needed) return;
  throw win32::PlatformError(
      win32::Format(win32::Format(text::kNotEnoughSpace, Kilobytes(needed, true)),
                    Kilobytes(space->available, false)),
      ERROR_DISK_FULL);
}

// Decodes `carried` into a new file at `staged`, checking the size before and the size and
// digest after: a payload that does not decode to the file the build recorded is refused.
void Stage(const Payload& payload, const Carried& carried, const std::wstring& staged) {
  // Large (about 115 KiB): kept off the stack.
  const auto decoder = std::make_unique<yp::DecoderState>();
  yp::SpanSource source(carried.packed.data(), carried.packed.size());
  yp::Prime(*decoder, source);
  if (decoder->decodedSize != carried.record.size) throw Damaged(payload.resource);
  StagedFile file(staged);
  decoder->sink = &file;
  decoder->trace = stderr;
  if (yp::DecodePayload(*decoder) == yp::DecodeResult::Truncated ||
      file.Finish() != carried.record) {
    throw Damaged(payload.resource);
  }
}

// Stages every file at once, each on a thread of its own: hashing is the slowest part of
// staging, and the files' hashes do not depend on each other. Once all have ended, rethrows the
// failure of the first payload in the list that failed.
void StageAll(const Job& job, const std::vector<Carried>& carried) {
  std::vector<std::exception_ptr> failures(job.files.size());
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < job.files.size(); ++i) {
      threads.emplace_back([&, i] {
        try {
          Stage(job.payloads[i], carried[i], job.files[i].staged);
          Reached(Step::FileStaged, i);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
    }
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

// Writes the journal and returns once it is on the disk; removes what it wrote when it fails.
void WriteJournal(const Job& job, const std::vector<bool>& existed) {
  const std::string text = FormatJournal(job.payloads, existed);
  win32::File file = win32::RetryWhileHeld([&] { return win32::CreateNew(job.journal); });
  if (!file) throw CannotCreate(job.journal, GetLastError());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!win32::Write(file, {bytes, text.size()}) || !win32::Flush(file)) {
    const unsigned long error = GetLastError();
    file.reset();
    Remove(job.journal);
    throw win32::PlatformError(text::kStreamWriteError, error);
  }
}

}  // namespace

void RunUpdate(const std::wstring& gameDir) { RunUpdate(gameDir, kPayloadList); }

void RunUpdate(const std::wstring& gameDir, std::span<const Payload> payloads) {
  const Job job = JobIn(gameDir, payloads);
  Recover(job);

  // Everything that would refuse the update is found before anything is written.
  CheckIsGameFolder(job.folder);
  for (const Names& f : job.files) CheckReplaceable(f.target);
  for (const Names& f : job.files) {
    for (const std::wstring* name : {&f.staged, &f.backup}) {
      if (Untouchable(*name)) throw InTheWay(*name, ERROR_ALREADY_EXISTS);
    }
  }
  std::vector<Carried> carried;
  for (const Payload& p : payloads) carried.push_back(Load(p));
  CheckFreeSpace(job, carried);

  // Plain files at the staged and backup names are an earlier run's.
  for (const Names& f : job.files) {
    for (const std::wstring* name : {&f.staged, &f.backup}) {
      if (Exists(*name) && !Remove(*name)) throw InTheWay(*name, GetLastError());
    }
  }
  std::vector<bool> existed;
  for (const Names& f : job.files) existed.push_back(Exists(f.target));
  try {
    StageAll(job, carried);
    WriteJournal(job, existed);
  } catch (const win32::PlatformError&) {
    for (const Names& f : job.files) Remove(f.staged);
    throw;
  }
  Reached(Step::JournalWritten, 0);

  try {
    PutInPlace(job);
  } catch (const win32::PlatformError& cause) {
    Records records;
    for (const Carried& c : carried) records.push_back(c.record);
    if (const auto failure = Undo(job, existed, records)) throw CannotUndo(cause, *failure);
    throw;
  }
  RemoveBackups(job);
}

Recovery RecoverInterruptedUpdate(const std::wstring& gameDir) {
  return RecoverInterruptedUpdate(gameDir, kPayloadList);
}

Recovery RecoverInterruptedUpdate(const std::wstring& gameDir, std::span<const Payload> payloads) {
  return Recover(JobIn(gameDir, payloads));
}

}  // namespace update
