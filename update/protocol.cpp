/*
 * Turns a job's journal into text and back, and keeps that text in the game folder. ReadJournal
 * hands what it reads to ParseJournal, which accepts a text only if FormatJournal gives the same
 * bytes again. CreateJournal puts the file there and ChangeState later writes over it in place.
 * Both flush before they return, and ChangeState updates the caller's Journal only after that.
 */
#include "update/protocol.h"

#include <windows.h>

#include "codec/sha256.h"
#include "update/errors.h"
#include "win32/error.h"
#include "win32/retry.h"

namespace update {
namespace {

constexpr std::string_view kHeader = "quillmoor-update journal 2\n";
constexpr std::string_view kStatePrefix = "state ";
// One length for all three (see FormatJournal).
constexpr std::string_view kStateWords[] = {"replacing", "finishing", "restoring"};
constexpr std::string_view kExisted = "existed";
constexpr std::string_view kAbsent = "absent";
constexpr std::string_view kChecksum = "sha256 ";

std::string Checksum(std::string_view body) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
  return std::string(kChecksum) + yp::ToHex(yp::Sha256Of({bytes, body.size()})) + '\n';
}

// Takes `prefix` off the front of `text`; false when it is not there.
bool Take(std::string_view& text, std::string_view prefix) {
  // On a mismatch `text` is left as it was, so the caller can try another word at the same place.
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// Takes everything up to `end` off the front of `text`, `end` too.
std::optional<std::string_view> TakeUntil(std::string_view& text, char end) {
  const std::size_t at = text.find(end);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view taken = text.substr(0, at);
  text.remove_prefix(at + 1);
  return taken;
}

}  // namespace

// The lists are matched by index: journal.files needs an entry for each payload.
std::string FormatJournal(std::span<const yp::Payload> payloads, const Journal& journal) {
  std::string body(kHeader);
  body += kStatePrefix;
  // The enumerator's value is the index, so the words must stand in the order of State: Finishing
  // is 1 and gives "finishing".
  body += kStateWords[static_cast<std::size_t>(journal.state)];
  body += '\n';
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    body += win32::WideToUtf8(payloads[i].file) + ' ';
    body += journal.files[i].existed ? kExisted : kAbsent;
    body += ' ' + yp::FormatDigest(journal.files[i].written) + '\n';
  }
  return body + Checksum(body);
}

std::optional<Journal> ParseJournal(std::span<const yp::Payload> payloads, std::string_view text) {
  std::string_view rest = text;
  Journal journal;
  if (!Take(rest, kHeader) || !Take(rest, kStatePrefix)) return std::nullopt;
  const auto word = TakeUntil(rest, '\n');
  if (!word) return std::nullopt;
  std::size_t state = 0;
  while (state < std::size(kStateWords) && kStateWords[state] != *word) ++state;
  if (state == std::size(kStateWords)) return std::nullopt;
  journal.state = static_cast<State>(state);
  for (const yp::Payload& p : payloads) {
    JournalFile file;
    // The space is taken with the name, so that a longer name with the same beginning is refused.
    if (!Take(rest, win32::WideToUtf8(p.file) + ' ')) return std::nullopt;
    if (Take(rest, kExisted)) {
      file.existed = true;
    } else if (!Take(rest, kAbsent)) {
      return std::nullopt;
    }
    if (!Take(rest, " ")) return std::nullopt;
    const auto digest_text = TakeUntil(rest, '\n');
    if (!digest_text) return std::nullopt;
    const auto digest = yp::ParseDigest(
        {reinterpret_cast<const std::uint8_t*>(digest_text->data()), digest_text->size()});
    if (!digest) return std::nullopt;
    file.written = *digest;
    journal.files.push_back(file);
  }
  // Everything else, the checksum above all, is checked by writing the journal again.
  if (FormatJournal(payloads, journal) != text) return std::nullopt;
  return journal;
}

JournalRead ReadJournal(const win32::Folder& folder, std::span<const yp::Payload> payloads) {
  // Asked before opening, so that a missing journal comes back as Absent, the default status, and
  // not as Unreadable.
  const auto attributes = folder.Attributes(kJournalName);
  if (!attributes) return {};
  const win32::File file =
      win32::RetryWhileHeld([&] { return folder.OpenForReading(kJournalName); });
  if (!file) return {JournalStatus::Unreadable, std::nullopt, GetLastError()};
  // One byte over the limit: a 4096-byte journal with anything after it then reads as 4097 bytes
  // and does not match.
  std::vector<std::uint8_t> bytes(kJournalMaxSize + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const auto read = win32::Read(file, std::span(bytes).subspan(filled));
    // A failed read must not pass for Damaged: Recover removes a damaged journal, but stops at an
    // unreadable one and leaves the job as it is.
    if (!read) return {JournalStatus::Unreadable, std::nullopt, GetLastError()};
    if (*read == 0) break;
    filled += *read;
  }
  auto journal = ParseJournal(payloads, {reinterpret_cast<const char*>(bytes.data()), filled});
  if (!journal) return {JournalStatus::Damaged, std::nullopt, 0};
  return {JournalStatus::Whole, std::move(journal), 0};
}

void CreateJournal(const win32::Folder& folder, const std::wstring& shown,
                   std::span<const yp::Payload> payloads, const Journal& journal) {
  const std::string text = FormatJournal(payloads, journal);
  win32::File file = win32::RetryWhileHeld([&] { return folder.CreateNew(kJournalName); });
  if (!file) throw CannotCreate(shown, GetLastError());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (!win32::Write(file, {bytes, text.size()}) || !win32::Flush(file)) {
    // The code is taken first, since closing and removing can replace it. The file is then closed
    // so that the job's own handle does not stand in the way of the removal.
    const unsigned long error = GetLastError();
    file.reset();
    win32::RetryWhileHeld([&] { return folder.Remove(kJournalName); });
    throw WriteFailed(shown, error);
  }
}

void ChangeState(const win32::Folder& folder, const std::wstring& shown,
                 std::span<const yp::Payload> payloads, Journal& journal, State state) {
  // The change is made on a copy: if this throws, the caller's journal keeps its old state, and
  // Restore, which looks at that state, still writes Restoring.
  Journal changed = journal;
  changed.state = state;
  const std::string text = FormatJournal(payloads, changed);
  const win32::File file =
      win32::RetryWhileHeld([&] { return folder.OpenForWriting(kJournalName); });
  if (!file) throw CannotCreate(shown, GetLastError());
  // The same length as before: the file's size, and so its place on the disk, stays.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // Unlike in CreateJournal, a failure leaves the file there: targets may have changed by now, and
  // a later start needs the journal to take the job up.
  if (!win32::Write(file, {bytes, text.size()}) || !win32::Flush(file)) {
    throw WriteFailed(shown, GetLastError());
  }
  journal = changed;
}

}  // namespace update
