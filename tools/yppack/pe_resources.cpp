#include "tools/yppack/pe_resources.h"

#include <algorithm>
#include <string>

namespace pe {
namespace {

// Figures of the PE/COFF format (the PE format documentation).
constexpr std::uint16_t kDosSignature = 0x5A4D;     // "MZ"
constexpr std::size_t kPeOffsetAt = 0x3C;           // in the DOS header
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionCountAt = 2;         // in the COFF header
constexpr std::size_t kOptionalHeaderSizeAt = 16;  // in the COFF header
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
// Where the count of data directories stands in the optional header; the directories follow it.
constexpr std::size_t kPe32DirectoryCountAt = 92;
constexpr std::size_t kPe32PlusDirectoryCountAt = 108;
constexpr std::size_t kDataDirectorySize = 8;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kVirtualSizeAt = 8;  // in a section header, followed by the next three
constexpr std::size_t kVirtualAddressAt = 12;
constexpr std::size_t kRawSizeAt = 16;
constexpr std::size_t kRawOffsetAt = 20;
constexpr std::size_t kMaxSections = 96;  // the system's loader takes no more

constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kNamedCountAt = 12;  // in a directory header, the numbered count follows
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::uint32_t kRcDataType = 10;
// In an entry's first word, a name's offset rather than a number; in its second, a directory's
// offset rather than a data entry's.
constexpr std::uint32_t kHighBit = 0x80000000u;

// `size` bytes of `bytes` at `offset`, if they lie inside it.
std::optional<std::span<const std::uint8_t>> Part(std::span<const std::uint8_t> bytes,
                                                  std::uint64_t offset, std::uint64_t size) {
  if (offset > bytes.size() || size > bytes.size() - offset) return std::nullopt;
  return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

// The same of the file, or a PeError naming `what`.
std::span<const std::uint8_t> InFile(std::span<const std::uint8_t> image, std::uint64_t offset,
                                     std::uint64_t size, const std::string& what) {
  const auto part = Part(image, offset, size);
  if (!part) throw PeError(what + " lies outside the file");
  return *part;
}

std::uint16_t U16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

PeError Damaged(const std::string& what) {
  return PeError("its resource directory is damaged: " + what);
}

}  // namespace

RcDataResources::RcDataResources(std::span<const std::uint8_t> image) : image_(image) {
  if (image.size() < kPeOffsetAt + 4 || U16(image, 0) != kDosSignature) {
    throw PeError("is not a Windows program: it does not start with an \"MZ\" header");
  }
  const std::uint32_t pe_at = U32(image, kPeOffsetAt);
  const auto signature = Part(image, pe_at, 4);
  if (!signature || U32(*signature, 0) != kPeSignature) {
    throw PeError("is not a Windows program: it has no PE signature");
  }
  const auto coff = InFile(image, std::uint64_t{pe_at} + 4, kCoffHeaderSize, "its PE header");
  const std::size_t section_count = U16(coff, kSectionCountAt);
  const std::size_t optional_size = U16(coff, kOptionalHeaderSizeAt);
  const std::uint64_t optional_at = std::uint64_t{pe_at} + 4 + kCoffHeaderSize;
  const auto optional = InFile(image, optional_at, optional_size, "its optional header");
  if (optional.size() < 2) throw PeError("its optional header is missing");
  const std::uint16_t magic = U16(optional, 0);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) {
    throw PeError("its optional header is of no known kind");
  }
  const std::size_t count_at =
      magic == kPe32Magic ? kPe32DirectoryCountAt : kPe32PlusDirectoryCountAt;
  if (section_count > kMaxSections) {
    throw PeError("it has " + std::to_string(section_count) + " sections, more than the " +
                  std::to_string(kMaxSections) + " a Windows program may have");
  }
  sections_ = InFile(image, optional_at + optional_size, section_count * kSectionHeaderSize,
                     "its section table");

  const std::size_t resource_at = count_at + 4 + kResourceDirectoryIndex * kDataDirectorySize;
  if (optional.size() < count_at + 4 || U32(optional, count_at) <= kResourceDirectoryIndex ||
      optional.size() < resource_at + kDataDirectorySize) {
    return;  // too few data directories to list resources: the program has none
  }
  const std::uint32_t rva = U32(optional, resource_at);
  const std::uint32_t size = U32(optional, resource_at + 4);
  if (rva == 0 && size == 0) return;
  directory_ = FileBytes(rva, size, "its resource directory");

  const Directory types = ReadDirectory(0);
  for (std::size_t i = types.named; i < types.named + types.numbered; ++i) {
    const std::size_t at = types.entries + i * kEntrySize;
    if (U32(directory_, at) != kRcDataType) continue;
    const std::uint32_t target = U32(directory_, at + 4);
    if ((target & kHighBit) == 0) throw Damaged("the RCDATA type is no directory");
    rc_data_ = target & ~kHighBit;
    return;
  }
}

std::optional<std::span<const std::uint8_t>> RcDataResources::Find(std::u16string_view name) const {
  if (!rc_data_) return std::nullopt;
  const Directory names = ReadDirectory(*rc_data_);
  for (std::size_t i = 0; i < names.named; ++i) {
    const std::size_t at = names.entries + i * kEntrySize;
    const std::uint32_t name_field = U32(directory_, at);
    if ((name_field & kHighBit) == 0) throw Damaged("a named entry has a number");
    if (!NameIs(name_field & ~kHighBit, name)) continue;

    const std::uint32_t target = U32(directory_, at + 4);
    if ((target & kHighBit) == 0) throw Damaged("a resource has no language directory");
    const Directory languages = ReadDirectory(target & ~kHighBit);
    if (languages.named + languages.numbered == 0) throw Damaged("a resource has no language");
    const std::uint32_t data_at = U32(directory_, languages.entries + 4);
    if ((data_at & kHighBit) != 0) throw Damaged("a resource's language is a directory");
    const auto entry = InDirectory(data_at, kDataEntrySize, "a resource's data entry");
    return FileBytes(U32(entry, 0), U32(entry, 4), "a resource's data");
  }
  return std::nullopt;
}

// The file's bytes that the loaded program holds at `rva`: they must lie in the part of one
// section that comes from the file.
std::span<const std::uint8_t> RcDataResources::FileBytes(std::uint32_t rva, std::uint32_t size,
                                                         const char* what) const {
  for (std::size_t at = 0; at < sections_.size(); at += kSectionHeaderSize) {
    const std::uint32_t start = U32(sections_, at + kVirtualAddressAt);
    const std::uint32_t virtual_size = U32(sections_, at + kVirtualSizeAt);
    const std::uint32_t raw_size = U32(sections_, at + kRawSizeAt);
    // Beyond its virtual size a section is not loaded, and beyond its raw size it is zeros.
    const std::uint32_t extent = virtual_size == 0 ? raw_size : std::min(virtual_size, raw_size);
    if (rva < start || rva - start >= extent) continue;
    if (size > extent - (rva - start)) break;
    const std::uint64_t offset = std::uint64_t{U32(sections_, at + kRawOffsetAt)} + (rva - start);
    return InFile(image_, offset, size, what);
  }
  throw PeError(std::string(what) + " lies outside the file");
}

std::span<const std::uint8_t> RcDataResources::InDirectory(std::uint64_t offset, std::uint64_t size,
                                                           const char* what) const {
  const auto part = Part(directory_, offset, size);
  if (!part) throw Damaged(std::string(what) + " lies outside it");
  return *part;
}

RcDataResources::Directory RcDataResources::ReadDirectory(std::uint32_t offset) const {
  const auto header = InDirectory(offset, kDirectoryHeaderSize, "a directory");
  Directory directory{offset + kDirectoryHeaderSize, U16(header, kNamedCountAt),
                      U16(header, kNamedCountAt + 2)};
  InDirectory(directory.entries, (directory.named + directory.numbered) * kEntrySize,
              "a directory's list of entries");
  return directory;
}

// Whether the name stored at `offset` (a 16-bit length, then that many UTF-16 units) is `name`.
bool RcDataResources::NameIs(std::uint32_t offset, std::u16string_view name) const {
  const auto length = InDirectory(offset, 2, "a resource name");
  const std::size_t units = U16(length, 0);
  const auto text = InDirectory(std::uint64_t{offset} + 2, units * 2, "a resource name");
  if (units != name.size()) return false;
  for (std::size_t i = 0; i < units; ++i) {
    if (U16(text, 2 * i) != name[i]) return false;
  }
  return true;
}

}  // namespace pe
