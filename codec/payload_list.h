// The files an updater carries: for each, the RCDATA resource that holds its payload and the
// file it becomes in the game folder, in update order. This is the one list of them: the updater
// reads it, yppack checks payload folders and built updaters against it, the sample generator
// names its files by it, and the build reads it from here (cmake/payloads.cmake, which parses
// the entries of kPayloadList, so keep each in the form {L"RESOURCE", L"file"}) to pack and
// embed the files and to tell tools/run.sh their names.
//
// Portable: the names are ASCII, held as wide strings because the updater passes them straight
// to the system's resource and file functions.
#pragma once

namespace yp {

struct Payload {
  const wchar_t* resource;  // RCDATA resource of the updater
  const wchar_t* file;      // target file name in the game folder
};

inline constexpr Payload kPayloadList[] = {{L"EXE", L"quillmoor.exe"},
                                           {L"DAT2", L"mg_data2.mbl"},
                                           {L"GRA3", L"mg_gra3.mbl"},
                                           {L"OGG2", L"mg_ogg2.mbl"}};

// Appended to a payload's resource name, it names the resource that holds the digest of that
// payload's file (codec/digest.h).
inline constexpr wchar_t kDigestSuffix[] = L"_DIGEST";

}  // namespace yp
