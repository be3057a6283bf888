// Owning wrappers for Windows handles: each closes its handle once, when it goes out of scope.
// Move-only; get() lends the raw handle, release() gives it up.
#pragma once

#include <windows.h>

#include <utility>

namespace win32 {

template <typename Traits>
class Unique {
 public:
  using Type = typename Traits::Type;

  Unique() noexcept = default;
  explicit Unique(Type h) noexcept : h_(h) {}
  Unique(Unique&& other) noexcept : h_(other.release()) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  ~Unique() { reset(); }

  Type get() const noexcept { return h_; }
  explicit operator bool() const noexcept { return h_ != Traits::Invalid(); }
  Type release() noexcept { return std::exchange(h_, Traits::Invalid()); }
  void reset(Type h = Traits::Invalid()) noexcept {
    if (h_ != Traits::Invalid()) Traits::Close(h_);
    h_ = h;
  }

 private:
  Type h_ = Traits::Invalid();
};

struct KernelHandleTraits {  // mutexes, events, processes: NULL when absent
  using Type = HANDLE;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { CloseHandle(h); }
};
struct FileHandleTraits {  // CreateFileW: INVALID_HANDLE_VALUE when absent
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { CloseHandle(h); }
};
struct FindHandleTraits {
  using Type = HANDLE;
  static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Type h) noexcept { FindClose(h); }
};
struct RegKeyTraits {
  using Type = HKEY;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { RegCloseKey(h); }
};
// Fonts, brushes, bitmaps: each of its own type, so that callers need no casts.
template <typename Gdi>
struct GdiObjectTraits {
  using Type = Gdi;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { DeleteObject(h); }
};
struct MemoryDcTraits {  // CreateCompatibleDC
  using Type = HDC;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { DeleteDC(h); }
};
struct IconTraits {  // icons of a size asked for (LoadImageW without LR_SHARED)
  using Type = HICON;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { DestroyIcon(h); }
};
struct LibraryTraits {  // LoadLibraryW
  using Type = HMODULE;
  static Type Invalid() noexcept { return nullptr; }
  static void Close(Type h) noexcept { FreeLibrary(h); }
};

using Handle = Unique<KernelHandleTraits>;
using File = Unique<FileHandleTraits>;
using Find = Unique<FindHandleTraits>;
using RegKey = Unique<RegKeyTraits>;
using Font = Unique<GdiObjectTraits<HFONT>>;
using Brush = Unique<GdiObjectTraits<HBRUSH>>;
using Bitmap = Unique<GdiObjectTraits<HBITMAP>>;
using MemoryDc = Unique<MemoryDcTraits>;
using Icon = Unique<IconTraits>;
using Library = Unique<LibraryTraits>;

}  // namespace win32
