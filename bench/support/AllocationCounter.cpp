// Replaces the global allocation functions of a benchmark program so that benchmarks can
// report heap allocations per frame (every form, so that each new is counted and each delete
// matches its new).

#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialised, so it is already usable when static constructors in other files allocate
// before main. It only ever grows: frees do not lower it, so it counts calls, not live blocks.
std::atomic<std::uint64_t> gAllocations{0};

// The count goes up before malloc runs, so a failed attempt is counted too. Relaxed order is
// enough because no other data is published through the counter.
void* CountedAlloc(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which the throwing forms below would take for exhausted memory, so
  // an empty request asks for one byte.
  return std::malloc(size == 0 ? 1 : size);
}
void* CountedAlignedAlloc(std::size_t size, std::align_val_t alignment) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment: 40 bytes at alignment 32
  // become 71 / 32 * 32 = 64. A size of 0 stays 0, and the next line then asks for one whole
  // alignment unit.
  const std::size_t rounded = (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}
// Out of line, so the compiler does not pair an inlined free with the operator new it sees.
[[gnu::noinline]] void CountedFree(void* p) noexcept {
  // free accepts blocks from both malloc and aligned_alloc, so every delete form can end here and
  // ignore its size and alignment arguments.
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = CountedAlloc(size)) return p;
  throw std::bad_alloc();
}
// The nothrow forms pass null on to the caller instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAlloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAlloc(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = CountedAlignedAlloc(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* p = CountedAlignedAlloc(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return CountedAlignedAlloc(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return CountedAlignedAlloc(size, alignment);
}
void operator delete(void* p) noexcept {
  CountedFree(p);
}
void operator delete[](void* p) noexcept {
  CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  CountedFree(p);
}
// A new-expression calls the nothrow deletes itself when the constructor throws after a nothrow
// new.
void operator delete(void* p, const std::nothrow_t&) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  CountedFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  CountedFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  CountedFree(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  CountedFree(p);
}

std::uint64_t sweetshop::bench::AllocationCount() {
  // Callers subtract two readings, so allocations by other threads in between are included.
  return gAllocations.load(std::memory_order_relaxed);
}
