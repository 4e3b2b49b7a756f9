#pragma once
// Large lookup tables backed by huge pages, so that their scattered reads miss the TLB less.
#include <cstddef>
#include <vector>

namespace kotori::core {

// Asks the system to back the whole 2 MiB pages inside [data, data + bytes) with huge pages,
// moving what they hold now. A hint only: ignored where unsupported; the bytes are unchanged.
void advise_huge_pages(const void* data, std::size_t bytes);

template <class T>
void advise_huge_pages(const std::vector<T>& v) {
  advise_huge_pages(v.data(), v.size() * sizeof(T));
}

}  // namespace kotori::core
