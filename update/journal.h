// The journal of an update under way. It stands in the game folder, flushed to the disk, from
// before the first target changes until the job is done or undone, so that a start after a
// cut-off knows a job was under way. It names the step reached and, for each target in update
// order, whether it existed before the job; no path and no digest: a start that finds it takes
// every name from the game folder and the fixed file names, and trusts a staged file only when
// it matches the digest the updater carries. Its form is fixed and it ends in a SHA-256 of all
// before it, so that a damaged or partly written journal is never taken for one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/update.h"

namespace update {

inline constexpr wchar_t kJournalName[] = L"quillmoor-update.journal";
// Far above what the payload list's journal takes: anything longer is not a journal.
inline constexpr std::size_t kJournalMaxSize = 4096;

// The journal of a job over `payloads`; existed[i] says whether payloads[i]'s target existed.
std::string FormatJournal(std::span<const Payload> payloads, const std::vector<bool>& existed);

// The existed flags of a journal FormatJournal wrote for the same payloads, or nothing when
// `text` is anything else.
std::optional<std::vector<bool>> ParseJournal(std::span<const Payload> payloads,
                                              std::string_view text);

}  // namespace update
