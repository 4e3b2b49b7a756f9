#pragma once
// Large lookup tables backed by huge pages, so that their scattered reads miss the TLB less.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace kotori::core {

// Asks the system to back the whole 2 MiB pages inside [data, data + bytes) with huge pages,
// moving what they hold now. A hint only: ignored where unsupported; the bytes are unchanged.
void advise_huge_pages(const void* data, std::size_t bytes);

template <class T>
void advise_huge_pages(const std::vector<T>& v) {
  advise_huge_pages(v.data(), v.size() * sizeof(T));
}

// Memory of at least 2 MiB, aligned to 2 MiB and advised for huge pages before anything is
// written to it, so that its pages are huge from their first touch (no later move, fewer page
// faults); smaller requests as std::allocator serves them. nullptr only where aligned memory
// cannot be had.
void* allocate_huge(std::size_t bytes);
void deallocate_huge(void* p, std::size_t bytes);

// The allocator of a vector for a large table that is filled once and read at random.
template <class T>
struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    if (void* p = allocate_huge(n * sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t n) { deallocate_huge(p, n * sizeof(T)); }
  friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }
};

}  // namespace kotori::core
