// Every vector loop the processor can run computes what the baseline computes, bit for bit:
// the scores, the chosen class under ties and NaN, the sums set back to zero, and the tree
// masks, on random inputs at the edges of their ranges.
#include "core/classifier_kernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kotori::core::kernels {
namespace {

// The baseline is the last entry of runnable_variants(); the first test asserts its name so that
// every other variant is compared against it.
const Variant& baseline() { return runnable_variants().back(); }

// Compares floats by bit pattern, so NaN scores match NaN and +0 differs from -0, which an == on
// the float vectors would not allow.
std::vector<std::uint32_t> bits(const std::vector<float>& v) {
  std::vector<std::uint32_t> out;
  for (const float f : v) out.push_back(std::bit_cast<std::uint32_t>(f));
  return out;
}

TEST(Kernels, EveryVariantScoresAndPicksAsTheBaseline) {
  ASSERT_STREQ(baseline().name, "baseline");
  std::mt19937 rng(5);
  const float kScales[] = {0.5f, 0.25f, 0.0f, -1.0f, NAN};
  const float kBiases[] = {0.0f, 1.0f, -1.0f, NAN};
  for (int round = 0; round < 300; ++round) {
    // The length is a multiple of 64, from 64 to 320.
    const std::size_t n = 64 * (1 + rng() % 5);
    // Up to 600 rows: past the 255 that 16-bit sums hold, extremes included.
    const std::size_t n_rows = round % 10 == 0 ? 255 + rng() % 345 : rng() % 20;
    std::vector<std::vector<std::int8_t>> rows(n_rows, std::vector<std::int8_t>(n));
    for (auto& row : rows) {
      // Each row is all 127, all -128, or small weights in [-2, 2], so long runs of extreme rows
      // stress the sums.
      const int extreme = static_cast<int>(rng() % 3);  // 0: small weights
      for (auto& w : row) {
        const int small = static_cast<int>(rng() % 5) - 2;
        w = static_cast<std::int8_t>(extreme == 1 ? 127 : extreme == 2 ? -128 : small);
      }
    }
    std::vector<const std::int8_t*> row_ptrs;
    for (const auto& row : rows) row_ptrs.push_back(row.data());
    std::vector<std::int32_t> wide(n);
    std::vector<float> scale(n), bias(n);
    for (std::size_t k = 0; k < n; ++k) {
      // The accumulators start nonzero, so the final sums include them.
      wide[k] = static_cast<std::int32_t>(rng() % 7) - 3;  // few values: many ties
      // Every third round also draws the scales 0, -1 and NaN, and every fourth round also draws
      // the biases -1 and NaN; other rounds use only the first two entries of each table.
      scale[k] = kScales[rng() % (round % 3 == 0 ? 5 : 2)];
      bias[k] = kBiases[rng() % (round % 4 == 0 ? 4 : 2)];
    }
    // score_and_pick writes into the accumulators, so each call gets its own copy, and the check
    // below requires each variant to leave them all zero.
    std::vector<std::int32_t> plain_wide = wide;
    std::vector<float> plain_scores(n);
    const std::uint32_t plain =
        baseline().score_and_pick(row_ptrs.data(), n_rows, plain_wide.data(), scale.data(),
                                  bias.data(), plain_scores.data(), n);
    for (const Variant& v : runnable_variants()) {
      std::vector<std::int32_t> w = wide;
      std::vector<float> scores(n);
      const std::uint32_t got = v.score_and_pick(row_ptrs.data(), n_rows, w.data(), scale.data(),
                                                 bias.data(), scores.data(), n);
      ASSERT_EQ(got, plain) << v.name << " round " << round;
      ASSERT_EQ(bits(scores), bits(plain_scores)) << v.name << " round " << round;
      ASSERT_EQ(w, std::vector<std::int32_t>(n, 0)) << v.name << " round " << round;
    }
  }
}

TEST(Kernels, EveryVariantAndsRowsAsTheBaseline) {
  std::mt19937_64 rng(6);
  for (int round = 0; round < 100; ++round) {
    // Each round ANDs between 0 and 39 rows of kMaskBlock words; with no rows, the output depends
    // on `first` alone.
    std::vector<std::vector<std::uint64_t>> rows(rng() % 40,
                                                 std::vector<std::uint64_t>(kMaskBlock));
    for (auto& row : rows) {
      for (auto& m : row) m = rng() | rng();  // mostly ones, as masks are
    }
    std::vector<const std::uint64_t*> row_ptrs;
    for (const auto& row : rows) row_ptrs.push_back(row.data());
    std::vector<std::uint64_t> first(kMaskBlock);
    for (auto& m : first) m = rng();
    std::vector<std::uint64_t> plain(kMaskBlock);
    baseline().and_rows(first.data(), row_ptrs.data(), rows.size(), plain.data());
    for (const Variant& v : runnable_variants()) {
      std::vector<std::uint64_t> keep(kMaskBlock);
      v.and_rows(first.data(), row_ptrs.data(), rows.size(), keep.data());
      ASSERT_EQ(keep, plain) << v.name << " round " << round;
    }
  }
}

TEST(Kernels, EveryVariantFindsTheMaximumAsTheBaseline) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> score(-50.0f, 50.0f);
  for (int round = 0; round < 200; ++round) {
    // Empty arrays are included; about one score in five is NaN.
    std::vector<float> scores(rng() % 100);
    for (float& s : scores) s = rng() % 5 == 0 ? NAN : score(rng);
    const float plain = baseline().max_score(scores.data(), scores.size());
    for (const Variant& v : runnable_variants()) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(v.max_score(scores.data(), scores.size())),
                std::bit_cast<std::uint32_t>(plain))
          << v.name << " round " << round;
    }
  }
  // Whether every entry is NaN or the count is zero, the maximum is -INFINITY.
  const float nans[] = {NAN, NAN, NAN};
  EXPECT_EQ(baseline().max_score(nans, 3), -INFINITY);
  EXPECT_EQ(baseline().max_score(nans, 0), -INFINITY);
}

}  // namespace
}  // namespace kotori::core::kernels
