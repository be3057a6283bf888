// The protocol of an update job in the game folder: the names it uses, its journal (format,
// reading, writing) and the states a job passes through (docs/update-protocol.md).
//
// A job stages each new file in full beside its target, writes and flushes the journal, gives
// each existing target a backup, renames each staged file over its target, and then passes its
// commit point: one write of the journal, flushed, saying that every target holds its new file.
// Before that point every replaced target still has a whole backup, so the job can always be
// undone; after it, it can only be finished (backups and journal removed). A job being undone
// says so in the journal too, so that no later start takes it up the other way.
//
// The journal names no path: for each fixed file name, in update order, whether the target
// existed and the size and SHA-256 of the file the job writes there, so that any release can
// tell a target or staged file that is this job's from one that is not. Its form is fixed and it
// ends in a SHA-256 of all before it: a damaged or partly written one is never taken for one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/digest.h"
#include "codec/payload_list.h"
#include "win32/file.h"

namespace update {

inline constexpr wchar_t kJournalName[] = L"quillmoor-update.journal";
// The suffixes of a target's names, no game file's: its new file while it is written and
// checked; its backup while it is made (never trusted); its backup once whole and flushed.
inline constexpr wchar_t kStagedSuffix[] = L".qmnew";
inline constexpr wchar_t kPartialBackupSuffix[] = L".qmpart";
inline constexpr wchar_t kBackupSuffix[] = L".qmold";
// Far above what the payload list's journal takes: anything longer is not a journal.
inline constexpr std::size_t kJournalMaxSize = 4096;

enum class State {
  Replacing,  // before the commit point: targets are being replaced; can be completed or undone
  Finishing,  // past the commit point: every target holds its new file; only finishing is left
  Restoring,  // being undone: every target goes back to its backup
};

struct JournalFile {
  bool existed = false;  // the target existed before the job
  yp::Digest written;    // the file the job writes at the target
  bool operator==(const JournalFile&) const = default;
};

struct Journal {
  State state = State::Replacing;
  std::vector<JournalFile> files;  // in the order of the payload list
  bool operator==(const Journal&) const = default;
};

// The journal as it stands on the disk; `payloads` gives the fixed names. The states' words are
// all of one length, so that a change of state rewrites the journal in the same bytes.
std::string FormatJournal(std::span<const yp::Payload> payloads, const Journal& journal);

// The journal FormatJournal wrote for the same names, or nothing when `text` is anything else.
std::optional<Journal> ParseJournal(std::span<const yp::Payload> payloads, std::string_view text);

enum class JournalStatus {
  Absent,      // no job was under way
  Unreadable,  // held by another program beyond the wait, or not a file: no verdict now
  Damaged,     // cut short or changed: written when the cut came, before any target changed
  Whole,
};

struct JournalRead {
  JournalStatus status = JournalStatus::Absent;
  std::optional<Journal> journal;  // when Whole
  unsigned long error = 0;         // the system's code, when Unreadable
};

JournalRead ReadJournal(const win32::Folder& folder, std::span<const yp::Payload> payloads);

// Writes the journal of a job that is about to change its first target; returns once it is on
// the disk. Throws win32::UserFacingError with the journal's path as `shown` names it; what it
// wrote is removed again.
void CreateJournal(const win32::Folder& folder, const std::wstring& shown,
                   std::span<const yp::Payload> payloads, const Journal& journal);

// Moves the job on to `state`: one write over the journal's own bytes, flushed. Throws
// win32::UserFacingError when it does not get to the disk.
void ChangeState(const win32::Folder& folder, const std::wstring& shown,
                 std::span<const yp::Payload> payloads, Journal& journal, State state);

}  // namespace update
