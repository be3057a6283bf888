// The update job: writes the payloads the updater carries over the game's files.
#pragma once

#include <span>
#include <string>

#include "codec/payload_list.h"

namespace update {

// The four files the updater carries, in update order.
using yp::kPayloadList;
using yp::Payload;

// Writes the four payloads into gameDir, all or nothing: either every target holds its new
// content, or every target holds what it held before (or is still absent) and the folder holds
// no file of the update's own. A gameDir without its trailing separator gets one. Throws
// win32::PlatformError with the text for the cause.
void RunUpdate(const std::wstring& gameDir);

// The same for any list of payloads.
void RunUpdate(const std::wstring& gameDir, std::span<const Payload> payloads);

}  // namespace update
