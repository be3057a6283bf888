/*
 * Writes a job's journal as text and reads it back. FormatJournal puts down the two fixed lines, a
 * line for each payload and a checksum line over all before it. ParseJournal picks out only the
 * flags, then formats them again and compares, so a text that differs in a single byte is refused.
 */
#include "update/journal.h"

#include "codec/sha256.h"
#include "win32/error.h"

namespace update {
namespace {

constexpr std::string_view kHeader = "quillmoor-update journal 1\n";
// The one step a journal records: every staged file is complete and checked, and the targets
// are being replaced.
constexpr std::string_view kStep = "step replacing\n";
// The leading space ends the name, so a longer name that merely begins with a payload's does not
// match.
constexpr std::string_view kExisted = " existed\n";
constexpr std::string_view kAbsent = " absent\n";
constexpr std::string_view kChecksum = "sha256 ";

std::string Checksum(std::string_view body) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
  return std::string(kChecksum) + yp::ToHex(yp::Sha256Of({bytes, body.size()})) + '\n';
}

}  // namespace

std::string FormatJournal(std::span<const Payload> payloads, const std::vector<bool>& existed) {
  std::string body(kHeader);
  body += kStep;
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    body += win32::WideToUtf8(payloads[i].file);
    body += existed[i] ? kExisted : kAbsent;
  }
  return body + Checksum(body);
}

std::optional<std::vector<bool>> ParseJournal(std::span<const Payload> payloads,
                                              std::string_view text) {
  std::vector<bool> existed;
  // The two fixed lines are stepped over unread: 27 + 15 = 42 bytes.
  std::size_t at = kHeader.size() + kStep.size();
  for (const Payload& p : payloads) {
    const std::string name = win32::WideToUtf8(p.file);
    // substr throws when its start lies past the end, so a text shorter than that gives an empty
    // rest.
    const std::string_view rest = at < text.size() ? text.substr(at) : std::string_view();
    if (!rest.starts_with(name)) return std::nullopt;
    if (rest.substr(name.size()).starts_with(kExisted)) {
      existed.push_back(true);
      at += name.size() + kExisted.size();
    } else if (rest.substr(name.size()).starts_with(kAbsent)) {
      existed.push_back(false);
      at += name.size() + kAbsent.size();
    } else {
      return std::nullopt;
    }
  }
  // Everything else, header and step included, is checked by writing the journal again.
  if (FormatJournal(payloads, existed) != text) return std::nullopt;
  return existed;
}

}  // namespace update
