// The update job: writes the payloads the updater carries over the game's files.
#pragma once

#include <span>
#include <string>

#include "codec/payload_list.h"

namespace update {

// The four files the updater carries, in update order.
using yp::kPayloadList;
using yp::Payload;

// Writes the four payloads into game_dir, all or nothing: either every target holds its new
// content, or every target holds what it held before (or is still absent) and the folder holds
// no file of the update's own. At every instant each target is whole, old or new, and a job cut
// off at any moment is finished or undone by RecoverInterruptedUpdate, which this runs first. A
// game_dir without its trailing separator gets one. Throws win32::UserFacingError with the text
// for the cause.
void RunUpdate(const std::wstring& game_dir);

// The same for any list of payloads.
void RunUpdate(const std::wstring& game_dir, std::span<const Payload> payloads);

enum class Recovery {
  NothingCutOff,  // no job was under way (staged files of one cut off before it began are gone)
  Completed,      // a job cut off was completed
  Undone,         // a job cut off was undone
};

// Finishes a job that was cut off in game_dir: completes it when every staged file that is
// still to be put in place matches the file this program carries, and undoes it otherwise,
// leaving nothing of its own behind. Throws win32::UserFacingError when that cannot be done; the
// journal then stays for the next try.
Recovery RecoverInterruptedUpdate(const std::wstring& game_dir);

// The same for any list of payloads.
Recovery RecoverInterruptedUpdate(const std::wstring& game_dir, std::span<const Payload> payloads);

}  // namespace update
