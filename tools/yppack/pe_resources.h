// Finds the RCDATA resources of a Windows program in its file, as the system's resource
// functions find them in the loaded program, without loading it: DOS header, PE header, section
// table, resource directory (type RCDATA, then the name, then the first language), data entry.
//
// Portable and bounded: every offset and size is checked against the file before it is used, the
// directory is read three levels deep and no further, and each directory's entries must lie
// inside the resource directory, so a damaged or hostile file is refused with a PeError and
// never read outside its bytes. A certificate table appended by signing is not looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace pe {

// The file is not a Windows program, or the parts that lead to its resources are damaged. The
// message is the cause, to follow the file's name.
class PeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RcDataResources {
 public:
  // Reads the headers and finds the resource directory of `image`, a whole program file, which
  // must outlive this object. Throws PeError when it is no Windows program or its headers or its
  // resource directory lie outside it.
  explicit RcDataResources(std::span<const std::uint8_t> image);

  // The bytes of the RCDATA resource `name` in its first language, inside the image; nothing
  // when the program has no such resource. Names compare exactly, as the resource compiler stores
  // them (upper case). Throws PeError when the entries that lead to it are damaged.
  std::optional<std::span<const std::uint8_t>> Find(std::u16string_view name) const;

 private:
  struct Directory {
    std::size_t entries;  // offset of the first entry in the resource directory
    std::size_t named;    // entries with a name; the entries with a number follow them
    std::size_t numbered;
  };

  std::span<const std::uint8_t> FileBytes(std::uint32_t rva, std::uint32_t size,
                                          const char* what) const;
  std::span<const std::uint8_t> InDirectory(std::uint64_t offset, std::uint64_t size,
                                            const char* what) const;
  Directory ReadDirectory(std::uint32_t offset) const;
  bool NameIs(std::uint32_t offset, std::u16string_view name) const;

  std::span<const std::uint8_t> image_;
  std::span<const std::uint8_t> sections_;   // the section table
  std::span<const std::uint8_t> directory_;  // the resource directory, every offset's base
  std::optional<std::uint32_t> rc_data_;     // the RCDATA type's directory, if the program has one
};

}  // namespace pe
