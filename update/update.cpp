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
#include "codec/digest.h"
#include "gamefolder/marker.h"
#include "update/errors.h"
#include "update/protocol.h"
#include "update/staged_file.h"
#include "update/steps.h"
#include "update/texts.h"
#include "win32/error.h"
#include "win32/file.h"
#include "win32/path.h"
#include "win32/resource.h"
#include "win32/retry.h"

namespace update {
namespace {

// What the job never replaces, renames or removes: Windows refuses to write over a read-only,
// hidden or system file (Wine allows some of it, so both refuse by the attributes), a folder
// may hold anything, and a link leads out of the game folder.
constexpr std::uint32_t kUntouchable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                       FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                       FILE_ATTRIBUTE_REPARSE_POINT;

constexpr std::uint64_t kKilobyte = 1024;
constexpr std::size_t kReadChunk = 64 * 1024;

// The names of one target in the game folder.
struct Names {
  std::wstring target, staged, partial, backup;
};

struct Job {
  std::span<const Payload> payloads;
  win32::Folder folder;      // held for the whole job
  std::wstring shown;        // the game folder as given, with its separator, for the messages
  std::vector<Names> files;  // in payload order

  std::wstring Shown(const std::wstring& name) const { return shown + name; }
  bool Exists(const std::wstring& name) const { return folder.Exists(name); }
  bool Untouchable(const std::wstring& name) const {
    const auto attributes = folder.Attributes(name);
    return attributes && (*attributes & kUntouchable) != 0;
  }
  // Each waits out a brief hold. Only plain files are renamed: a link renamed over a target
  // would make the game's file a link.
  bool Move(const std::wstring& from, const std::wstring& to, bool durable = true) const {
    if (Untouchable(from)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    return win32::RetryWhileHeld([&] { return folder.Move(from, to, durable); });
  }
  bool Remove(const std::wstring& name) const {
    return win32::RetryWhileHeld([&] { return folder.Remove(name); });
  }
};

Job JobIn(const std::wstring& game_dir, std::span<const Payload> payloads) {
  Job job{payloads, win32::Folder::Open(game_dir), win32::WithSeparator(game_dir), {}};
  for (const Payload& p : payloads) {
    const std::wstring target = p.file;
    job.files.push_back(
        {target, target + kStagedSuffix, target + kPartialBackupSuffix, target + kBackupSuffix});
  }
  return job;
}

// The saved setting may name a folder the game has left: its marker file must be there.
bool IsGameFolder(const Job& job) {
  return job.folder && gamefolder::HoldsMarkerFile(job.folder.Path());
}

bool IsHold(unsigned long error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// What the plain file `name` holds: its size and SHA-256, or nothing when it cannot be read
// (`held` says whether another program held it beyond the wait).
struct FileDigest {
  std::optional<yp::Digest> digest;
  bool held = false;
};

FileDigest DigestOf(const Job& job, const std::wstring& name) {
  if (!job.Exists(name) || job.Untouchable(name)) return {};
  const win32::File file = win32::RetryWhileHeld([&] { return job.folder.OpenForReading(name); });
  if (!file) return {std::nullopt, IsHold(GetLastError())};
  yp::Sha256 hash;
  std::vector<std::uint8_t> buffer(kReadChunk);
  std::uint64_t size = 0;
  for (;;) {
    const auto read = win32::Read(file, buffer);
    if (!read) return {std::nullopt, IsHold(GetLastError())};
    if (*read == 0) break;
    size += *read;
    if (size > UINT32_MAX) return {};  // larger than any file a job writes
    hash.Update(buffer.data(), *read);
  }
  return {yp::Digest{static_cast<std::uint32_t>(size), hash.Final()}, false};
}

// What stands at a target of a job, told by its journal and its backup.
enum class TargetIs {
  Absent,
  New,   // the job's own new file
  Old,   // what stood there before the job (its backup's twin), or one the job has not reached
  Own,   // the player's: neither, or a folder, link or protected file
  Held,  // held beyond the wait: cannot be told now
};

TargetIs Inspect(const Job& job, std::size_t i, const JournalFile& entry) {
  const Names& f = job.files[i];
  if (!job.Exists(f.target)) return TargetIs::Absent;
  if (job.Untouchable(f.target)) return TargetIs::Own;
  const bool backup = job.Exists(f.backup);
  // Until its target is replaced, a backup made as a hard link is a second name of it.
  if (backup && job.folder.SameFile(f.backup, f.target)) return TargetIs::Old;
  const FileDigest target = DigestOf(job, f.target);
  if (target.held) return TargetIs::Held;
  if (target.digest == entry.written) return TargetIs::New;
  if (!backup) return entry.existed ? TargetIs::Old : TargetIs::Own;
  const FileDigest kept = DigestOf(job, f.backup);
  if (kept.held) return TargetIs::Held;
  return target.digest && kept.digest == target.digest ? TargetIs::Old : TargetIs::Own;
}

// ---- the steps of a job -------------------------------------------------------------------
// Each reads how far a job came from the files themselves and skips what is done, so that a job
// cut off anywhere, even while it is completed or undone, can be taken up again.

// Gives the target a backup: a copy under the partial name, which takes the backup name only
// once it is whole and on the disk. `last`: the last of a run, whose rename is flushed with all
// before it.
void MakeBackup(const Job& job, std::size_t i, bool last) {
  const Names& f = job.files[i];
  if (job.Exists(f.partial) && !job.Remove(f.partial)) {
    throw InTheWay(job.Shown(f.partial), GetLastError());
  }
  if (!win32::RetryWhileHeld([&] { return job.folder.KeepCopy(f.target, f.partial); })) {
    const unsigned long error = GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
      throw WriteFailed(job.Shown(f.backup), error);
    }
    throw CannotCreate(job.Shown(f.backup), error);
  }
  if (!job.Move(f.partial, f.backup, last)) {
    throw CannotCreate(job.Shown(f.backup), GetLastError());
  }
  Reached(Step::BackupMade, i);
}

// Puts every staged file in place: first a backup for each target that has none yet, then each
// staged file renamed over its target, one step of the file system, so that the target is
// whole, old or new, at every instant; then passes the commit point. Each run of renames is on
// the disk before the next begins, and all before the commit point: a journalling volume keeps
// its changes in order, so a run is flushed at its last. Throws at the first step that fails.
// Returns how many targets it replaced.
std::size_t PutInPlace(const Job& job, Journal& journal) {
  std::vector<std::size_t> backups, staged;
  for (std::size_t i = 0; i < job.files.size(); ++i) {
    const Names& f = job.files[i];
    if (!job.Exists(f.staged)) continue;
    staged.push_back(i);
    if (job.Exists(f.target) && !job.Exists(f.backup)) backups.push_back(i);
  }
  for (const std::size_t i : backups) MakeBackup(job, i, i == backups.back());
  for (const std::size_t i : staged) {
    const Names& f = job.files[i];
    if (!job.Move(f.staged, f.target, i == staged.back())) {
      throw CannotCreate(job.Shown(f.target), GetLastError());
    }
    Reached(Step::TargetReplaced, i);
  }
  const std::size_t replaced = staged.size();
  ChangeState(job.folder, job.Shown(kJournalName), job.payloads, journal, State::Finishing);
  Reached(Step::Committed, 0);
  return replaced;
}

// Past the commit point: removes what is left of the job's own, then the journal. Whatever will
// not go keeps the journal, so that a later start removes it; the update itself is complete.
void Finish(const Job& job) {
  bool left = false;
  for (std::size_t i = 0; i < job.files.size(); ++i) {
    const Names& f = job.files[i];
    for (const std::wstring* name : {&f.staged, &f.partial}) {
      if (job.Exists(*name) && !job.Remove(*name)) left = true;
    }
    if (!job.Exists(f.backup)) continue;
    if (!job.Remove(f.backup)) {
      left = true;
      continue;
    }
    Reached(Step::BackupRemoved, i);
  }
  if (!left) job.Remove(kJournalName);
}

struct Undone {
  bool changed = false;                 // a target was put back
  std::optional<unsigned long> failed;  // the system's code where a changed target could not be
  bool left = false;                    // a file of the job's own stays
};

// Brings every target the job changed back to what it held before: a backup goes back only over
// the job's own new file or a missing target; a target the job created and that is still its
// new file is removed; anything else is the player's and stays, its stale backup removed. Then
// removes the staged files and, when nothing of the job is left, the journal. Tries every step.
Undone Undo(const Job& job, const Journal& journal) {
  Undone undone;
  const auto remove = [&](const std::wstring& name) {
    if (job.Exists(name) && !job.Remove(name)) undone.left = true;
  };
  const auto restore = [&](bool done) {
    if (done) {
      undone.changed = true;
    } else if (!undone.failed) {
      undone.failed = GetLastError();
    }
  };
  for (std::size_t i = job.files.size(); i-- > 0;) {
    const Names& f = job.files[i];
    const JournalFile& entry = journal.files[i];
    remove(f.partial);
    if (job.Exists(f.backup)) {
      const TargetIs target = Inspect(job, i, entry);
      if (target == TargetIs::Held) {
        restore(false);
      } else if (target == TargetIs::New || target == TargetIs::Absent) {
        restore(job.Move(f.backup, f.target));
      } else {
        remove(f.backup);
      }
    } else if (!entry.existed && Inspect(job, i, entry) == TargetIs::New) {
      restore(job.Remove(f.target));
    }
    remove(f.staged);
  }
  if (!undone.failed && !undone.left) remove(kJournalName);
  return undone;
}

// Undoes the job, saying first in the journal that it is being undone (when the journal will
// not take it, the undo goes on all the same).
Undone Restore(const Job& job, Journal& journal) {
  try {
    if (journal.state != State::Restoring) {
      ChangeState(job.folder, job.Shown(kJournalName), job.payloads, journal, State::Restoring);
    }
  } catch (const win32::UserFacingError&) {
  }
  return Undo(job, journal);
}

// ---- the payloads ---------------------------------------------------------------------------

// A payload and the digest of the file it decodes to.
struct Carried {
  std::span<const std::uint8_t> packed;
  yp::Digest digest;
};

std::optional<yp::Digest> CarriedDigest(const Payload& payload) {
  const auto bytes = win32::FindRcData(std::wstring(payload.resource) + yp::kDigestSuffix);
  return bytes ? yp::ParseDigest(*bytes) : std::nullopt;
}

Carried Load(const Payload& payload) {
  const auto packed = win32::FindRcData(payload.resource);
  if (!packed) {
    throw win32::UserFacingError(win32::Format(text::kResourceNotFound, payload.resource),
                                 GetLastError());
  }
  const auto digest = CarriedDigest(payload);
  if (!digest) {
    throw win32::UserFacingError(win32::Format(text::kResourceDamaged, payload.resource));
  }
  return {*packed, *digest};
}

// Decodes `carried` into a new file at the staged name of target i, checking the size before
// and the size and digest after: a payload that does not decode to the file the build recorded
// is refused.
void Stage(const Job& job, std::size_t i, const Carried& carried) {
  const Payload& payload = job.payloads[i];
  const auto damaged = [&] {
    return win32::UserFacingError(win32::Format(text::kResourceDamaged, payload.resource));
  };
  // Large (about 115 KiB): kept off the stack.
  const auto decoder = std::make_unique<yp::DecoderState>();
  yp::SpanSource source(carried.packed.data(), carried.packed.size());
  yp::Prime(*decoder, source);
  if (decoder->decoded_size != carried.digest.size) throw damaged();
  const std::wstring& staged = job.files[i].staged;
  StagedFile file(job.folder, staged, job.Shown(staged));
  decoder->sink = &file;
  const auto dot = [](std::size_t, std::size_t) { std::fputc('.', stderr); };
  if (yp::DecodePayload(*decoder, dot) == yp::DecodeResult::Truncated ||
      file.Finish() != carried.digest) {
    throw damaged();
  }
}

// Stages the files chosen at once, each on a thread of its own: hashing is the slowest part of
// staging, and the files' hashes do not depend on each other. Once all have ended, rethrows the
// failure of the first payload in the list that failed.
void StageAll(const Job& job, const std::vector<std::optional<Carried>>& carried) {
  std::vector<std::exception_ptr> failures(job.files.size());
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < job.files.size(); ++i) {
      if (!carried[i]) continue;
      threads.emplace_back([&, i] {
        try {
          Stage(job, i, *carried[i]);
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

// ---- recovery -----------------------------------------------------------------------------

// How a job before its commit point is completed: which staged files are not the job's and go,
// and which are written again from this program's own payloads.
struct Completion {
  std::vector<bool> stale;
  std::vector<std::optional<Carried>> restage;
};

// How the job can be completed, or nothing when it cannot: a target is the player's own, or its
// new file is neither staged, nor in place, nor carried here. Changes nothing; throws when a
// file it must look at is held.
std::optional<Completion> PlanCompletion(const Job& job, const Journal& journal) {
  Completion plan{std::vector<bool>(job.files.size()),
                  std::vector<std::optional<Carried>>(job.files.size())};
  for (std::size_t i = 0; i < job.files.size(); ++i) {
    const JournalFile& entry = journal.files[i];
    const TargetIs target = Inspect(job, i, entry);
    const FileDigest staged = DigestOf(job, job.files[i].staged);
    if (target == TargetIs::Held || staged.held) throw Busy(job.shown, ERROR_SHARING_VIOLATION);
    if (target == TargetIs::Own) return std::nullopt;
    if (staged.digest == entry.written) continue;
    plan.stale[i] = job.Exists(job.files[i].staged);
    if (target == TargetIs::New) continue;
    if (CarriedDigest(job.payloads[i]) != entry.written) return std::nullopt;
    plan.restage[i] = Load(job.payloads[i]);
  }
  return plan;
}

// Completes a job before its commit point as planned. Returns how many targets it replaced.
std::size_t Complete(const Job& job, Journal& journal, const Completion& plan) {
  for (std::size_t i = 0; i < job.files.size(); ++i) {
    const std::wstring& staged = job.files[i].staged;
    if (plan.stale[i] && !job.Remove(staged)) throw InTheWay(job.Shown(staged), GetLastError());
  }
  StageAll(job, plan.restage);
  return PutInPlace(job, journal);
}

// Files of the job's own that no journal covers: a run cut off before its journal was on the
// disk, or a journal that was damaged. The staged files and partial backups go; a backup only
// when its target holds the same file, since nothing says which file it may be the last copy of.
void RemoveUnjournalled(const Job& job) {
  const auto remove = [&](const std::wstring& name) {
    if (job.Exists(name) && !job.Untouchable(name)) job.Remove(name);
  };
  for (const Names& f : job.files) {
    remove(f.staged);
    remove(f.partial);
    if (!job.Exists(f.backup)) continue;
    if (job.folder.SameFile(f.backup, f.target)) {
      remove(f.backup);
      continue;
    }
    const FileDigest backup = DigestOf(job, f.backup);
    if (backup.digest && DigestOf(job, f.target).digest == backup.digest) remove(f.backup);
  }
}

Recovery Recover(const Job& job) {
  if (!IsGameFolder(job)) return Recovery::NothingCutOff;
  // A folder or link at its name is no journal: the update names it.
  if (job.Untouchable(kJournalName)) return Recovery::NothingCutOff;
  const JournalRead read = ReadJournal(job.folder, job.payloads);
  switch (read.status) {
    case JournalStatus::Absent:
      RemoveUnjournalled(job);
      return Recovery::NothingCutOff;
    case JournalStatus::Unreadable:
      throw Busy(job.shown, read.error);
    case JournalStatus::Damaged:
      // Cut off while it was written: no target had changed.
      RemoveUnjournalled(job);
      job.Remove(kJournalName);
      return Recovery::NothingCutOff;
    case JournalStatus::Whole:
      break;
  }
  Journal journal = *read.journal;
  if (journal.state == State::Finishing) {
    Finish(job);
    return Recovery::NothingCutOff;
  }
  if (journal.state == State::Replacing) {
    if (const auto plan = PlanCompletion(job, journal)) {
      try {
        const std::size_t replaced = Complete(job, journal, *plan);
        Finish(job);
        return replaced > 0 ? Recovery::Completed : Recovery::NothingCutOff;
      } catch (const win32::UserFacingError& cause) {
        const Undone undone = Restore(job, journal);
        if (undone.failed) throw CannotUndo(cause, *undone.failed);
        return undone.changed ? Recovery::Undone : Recovery::NothingCutOff;
      }
    }
  }
  const Undone undone = Restore(job, journal);
  if (undone.failed) throw win32::UserFacingError(text::kCannotUndo, *undone.failed);
  return undone.changed ? Recovery::Undone : Recovery::NothingCutOff;
}

// ---- the update -----------------------------------------------------------------------------

// A folder, link or protected file at one of the job's own names is named: the job never
// removes or writes through one.
void RefuseObstaclesAtJobNames(const Job& job) {
  for (const Names& f : job.files) {
    for (const std::wstring* name : {&f.staged, &f.partial, &f.backup}) {
      if (job.Untouchable(*name)) throw InTheWay(job.Shown(*name), ERROR_ALREADY_EXISTS);
    }
  }
  if (job.Untouchable(kJournalName)) {
    throw InTheWay(job.Shown(kJournalName), ERROR_ALREADY_EXISTS);
  }
}

// A journal that outlived the recovery: what keeps it there is named.
[[noreturn]] void RefuseWhileJournalStands(const Job& job) {
  RefuseObstaclesAtJobNames(job);
  throw Busy(job.shown, ERROR_SHARING_VIOLATION);
}

// Refuses a target that could not be replaced, before anything has changed.
void CheckReplaceable(const Job& job, const std::wstring& target) {
  if (!job.Exists(target)) return;  // absent: created in its place
  if (job.Untouchable(target)) throw CannotCreate(job.Shown(target), ERROR_ACCESS_DENIED);
  if (!win32::RetryWhileHeld([&] { return job.folder.CanOpenExclusively(target); })) {
    throw CannotCreate(job.Shown(target), GetLastError());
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
void CheckFreeSpace(const Job& job, const std::vector<std::optional<Carried>>& carried) {
  const auto space = job.folder.Space();
  if (!space) return;  // not told: a write that does not fit says so
  const std::uint64_t cluster = std::max<std::uint64_t>(space->cluster, 1);
  std::uint64_t needed = cluster;
  for (const auto& c : carried) needed += (c->digest.size + cluster - 1) / cluster * cluster;
  if (space->available >= needed) return;
  throw win32::UserFacingError(
      win32::Format(win32::Format(text::kNotEnoughSpace, Kilobytes(needed, true)),
                    Kilobytes(space->available, false)),
      ERROR_DISK_FULL);
}

}  // namespace

void RunUpdate(const std::wstring& game_dir) { RunUpdate(game_dir, kPayloadList); }

void RunUpdate(const std::wstring& game_dir, std::span<const Payload> payloads) {
  if (game_dir.empty()) throw win32::UserFacingError(text::kNoGameFolder);
  const Job job = JobIn(game_dir, payloads);
  if (!IsGameFolder(job)) {
    throw win32::UserFacingError(win32::Format(text::kNotGameFolder, job.shown),
                                 ERROR_FILE_NOT_FOUND);
  }
  Recover(job);
  if (job.Exists(kJournalName) && !job.Untouchable(kJournalName)) RefuseWhileJournalStands(job);

  // Everything that would refuse the update is found before anything is written.
  for (const Names& f : job.files) CheckReplaceable(job, f.target);
  RefuseObstaclesAtJobNames(job);
  std::vector<std::optional<Carried>> carried;
  for (const Payload& p : payloads) carried.push_back(Load(p));
  CheckFreeSpace(job, carried);

  // Plain files at the job's names are an earlier run's.
  for (const Names& f : job.files) {
    for (const std::wstring* name : {&f.staged, &f.partial, &f.backup}) {
      if (job.Exists(*name) && !job.Remove(*name)) throw InTheWay(job.Shown(*name), GetLastError());
    }
  }
  Journal journal;
  for (std::size_t i = 0; i < job.files.size(); ++i) {
    journal.files.push_back({job.Exists(job.files[i].target), carried[i]->digest});
  }
  try {
    StageAll(job, carried);
    CreateJournal(job.folder, job.Shown(kJournalName), payloads, journal);
  } catch (const win32::UserFacingError&) {
    for (const Names& f : job.files) job.Remove(f.staged);
    throw;
  }
  Reached(Step::JournalWritten, 0);

  try {
    PutInPlace(job, journal);
  } catch (const win32::UserFacingError& cause) {
    const Undone undone = Restore(job, journal);
    if (undone.failed) throw CannotUndo(cause, *undone.failed);
    throw;
  }
  Finish(job);
}

Recovery RecoverInterruptedUpdate(const std::wstring& game_dir) {
  return RecoverInterruptedUpdate(game_dir, kPayloadList);
}

Recovery RecoverInterruptedUpdate(const std::wstring& game_dir, std::span<const Payload> payloads) {
  if (game_dir.empty()) return Recovery::NothingCutOff;
  return Recover(JobIn(game_dir, payloads));
}

}  // namespace update
