#include "core/model/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace kotori::core {
namespace {

TEST(HugePageAllocator, LargeTablesStartOnAHugePageAndKeepTheirContent) {
  for (const std::size_t n : {std::size_t{16}, std::size_t{3} << 18, std::size_t{5} << 20}) {
    std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> v(n);
    std::iota(v.begin(), v.end(), std::uint64_t{7});
    if (n * sizeof(std::uint64_t) >= (std::size_t{2} << 20)) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.data()) % (std::size_t{2} << 20), 0u) << n;
    }
    v.resize(n + 1, 0);  // moved to a new block, the old one freed as it was allocated
    EXPECT_EQ(v[0], 7u);
    EXPECT_EQ(v[n - 1], 7u + n - 1);
    EXPECT_EQ(v[n], 0u);
  }
}

}  // namespace
}  // namespace kotori::core
