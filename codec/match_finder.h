// The longest copy available at every position of a file, over every distance a YP copy can
// code: 1..4095 back, and the whole ring (16,384 back). Positions before the start of the file
// read as zeros, as the decoder's ring does, and a copy may overlap the bytes it produces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace yp {

// Leaves the elements that a vector's resize adds unset, for arrays each element of which is
// written before it is read: their pages are then touched only where they are written.
template <typename T>
struct UnsetOnResize : std::allocator<T> {
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
};

inline constexpr std::uint16_t kWholeRing = 16384;  // the distance that the code 0 stands for

struct LongestMatches {
  // Per position p: the longest match, capped at the longest copy and at the bytes left, when it
  // is long enough to be coded (3 or more) or reaches the end of the file; 0 otherwise. The
  // search tells apart only the copy lengths of the table, so it may be shorter, but never
  // shorter than the longest copy length of the table that the longest match reaches: it serves
  // the same copies. Within the last kMaxCopyLength bytes it is always the longest. A match that
  // reaches the end serves every copy length that covers the rest of the file, since the bytes a
  // copy produces past the end are never written.
  std::vector<std::uint8_t, UnsetOnResize<std::uint8_t>> length;
  // One distance (1..4095, or kWholeRing) at which that match starts; unset where length is 0
  // (never written in a file that does not compress).
  std::vector<std::uint16_t, UnsetOnResize<std::uint16_t>> distance;
};

// The room a search keeps around the file it searches: a ring's worth of zeros before it, so that
// matches reaching before its start need no special case, and zeros after it, which comparisons
// read.
inline constexpr std::size_t kRoomBefore = kWholeRing;
inline constexpr std::size_t kRoomAfter = 32;

// A file that lies in a buffer between kRoomBefore bytes of room and kRoomAfter bytes, so that it
// can be searched where it lies. What the room holds does not matter: the search writes it.
class FramedFile {
 public:
  explicit FramedFile(std::span<std::uint8_t> buffer) : buffer_(buffer) {}
  std::span<std::uint8_t> buffer() const { return buffer_; }
  std::span<const std::uint8_t> file() const {
    return buffer_.subspan(kRoomBefore, buffer_.size() - kRoomBefore - kRoomAfter);
  }

 private:
  std::span<std::uint8_t> buffer_;
};

// A copy of `data` with room around it, for a FramedFile.
std::vector<std::uint8_t, UnsetOnResize<std::uint8_t>> Framed(std::span<const std::uint8_t> data);

// The search behind the packer's parse, which goes through the file backward. With more than
// one thread, it runs on helper threads from the end of the file towards the start while the
// caller follows it; with one, it is done by the time the constructor returns. Exact, and its
// result the same for any number of threads. `progress` (may be empty) is told the number of
// positions done now and then, always on the caller's thread. The file's buffer must outlive
// the search.
class MatchSearch {
 public:
  MatchSearch(FramedFile file, std::size_t threads,
              const std::function<void(std::size_t done)>& progress);
  MatchSearch(const MatchSearch&) = delete;
  MatchSearch& operator=(const MatchSearch&) = delete;
  ~MatchSearch();

  // Returns once the matches of every position from `pos` on are final.
  void AwaitFrom(std::size_t pos);
  // Final from where AwaitFrom last returned. The search never reads what it has written, so the
  // caller may reuse what is final (the lengths as the parse's records of each position, say).
  LongestMatches& matches();

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::function<void(std::size_t)> progress_;
};

// Exact, not heuristic: no match is missed. Searches on up to `threads` threads (at least one);
// the result is the same for any number. `progress` (may be empty) is told the number of
// positions done now and then.
LongestMatches FindLongestMatches(std::span<const std::uint8_t> data, std::size_t threads,
                                  const std::function<void(std::size_t done)>& progress);

}  // namespace yp
