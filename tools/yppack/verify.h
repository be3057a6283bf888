// yppack verify: what a built updater carries, read out of its file as the updater reads it.
#pragma once

#include <optional>
#include <string>

namespace yppack {

// Finds each payload of the updater `exe` (signed or not) and the digest beside it,
// decodes the payload with the updater's decoder and prints one line per file: resource, target
// file, packed and decoded sizes, digest, and "ok" when the decoded bytes match the digest and,
// with `dir`, the file of the same name in `dir`, else what is wrong. Throws Failure when the exe
// cannot be read or is damaged, and after the lines when any file is not ok.
void VerifyUpdater(const std::string& exe, const std::optional<std::string>& dir);

}  // namespace yppack
