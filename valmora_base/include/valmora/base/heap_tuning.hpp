#pragma once

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace valmora {

// Allocations below this size come from the heap and stay there for reuse
// when freed; larger ones are mapped and unmapped on their own.
inline constexpr std::size_t kReusedAllocationLimit = std::size_t{64} << 20;
// Free memory at the top of the heap up to this size is kept, not returned.
inline constexpr std::size_t kKeptFreeHeap = std::size_t{256} << 20;

// A price page is read into many records, or a large one into pieces of
// text, as it arrives and written out piece by piece, then all of it is
// freed. By default glibc hands such
// memory back to the system after each answer, and the next answer faults every page in again,
// which costs more than decoding and writing the page. And the page's small blocks, freed one by
// one, would wait in glibc's fast bins until the next larger request merges all of them at once;
// merging each as it is freed is cheaper. Called once at start-up, before the first allocation that
// matters: freed memory then stays in the heap, up to the sizes above, for the next answer.
inline void tune_heap_for_large_answers() {
#if defined(__GLIBC__)
  // Start-up runs before any other thread exists.
  // NOLINTBEGIN(concurrency-mt-unsafe)
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kReusedAllocationLimit));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeap));
  mallopt(M_MXFAST, 0);
  // NOLINTEND(concurrency-mt-unsafe)
#endif
}

// An answer from this size on is rare enough that what it leaves behind
// is worth a look.
inline constexpr std::size_t kLargeAnswerSize = std::size_t{8} << 20;
// After a large answer the heap keeps at most this many times its size free.
inline constexpr std::size_t kKeptFreePerAnswerByte = 3;

// Called after each answer is written. The free memory kept for the next
// answer is bounded by the size of a large one: beyond three times its size
// (a page whose records take much more room than its text) it goes back to
// the system, so an idle server never holds many times its largest answer.
// Measured on 20 MB price pages, read as they arrive: their text's room
// (about 23 MB) stays free for the next answer, nothing is given back, and
// ten answers in a row fault no more pages in than the first; giving it
// back after each would cost every answer the faults again.
inline void release_memory_after_answer(std::size_t answer_size) {
#if defined(__GLIBC__)
  if (answer_size >= kLargeAnswerSize &&
      mallinfo2().fordblks > kKeptFreePerAnswerByte * answer_size) {
    malloc_trim(0);
  }
#else
  (void)answer_size;
#endif
}

}  // namespace valmora
