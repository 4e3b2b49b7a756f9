#pragma once
// The vector loops of the classifier and the boundary trees, chosen once for the processor the
// module runs on (AVX-512 or AVX2 where present, otherwise the baseline every x86-64 and every
// other target has). Every variant computes the same integers and the same single-precision
// operations in the same order per class, so the scores are bit for bit those of the plain
// class-by-class loop.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kotori::core::kernels {

// For k < n (n a multiple of 64): v = wide[k] + rows[0][k] + ... + rows[n_rows - 1][k] (exact
// integers), scores[k] = float(v) * scale[k] + bias[k], and wide[k] set back to zero. Returns
// the class with the highest score that is a number, the highest index of equal ones, or n
// when every score is NaN.
std::uint32_t score_and_pick(const std::int8_t* const* rows, std::size_t n_rows,
                             std::int32_t* wide, const float* scale, const float* bias,
                             float* scores, std::size_t n);

// The highest of scores[0..n) that is a number; -inf when there is none.
float max_score(const float* scores, std::size_t n);

// The trees the boundary layout scores together: their masks fill eight AVX2 registers.
inline constexpr std::size_t kMaskBlock = 32;

// keep[t] = first[t] & rows[0][t] & ... & rows[n_rows - 1][t] for t < kMaskBlock.
void and_rows(const std::uint64_t* first, const std::uint64_t* const* rows, std::size_t n_rows,
              std::uint64_t* keep);

// Which variant runs: "avx512", "avx2" or "baseline".
const char* variant();

// One variant's loops, as above.
struct Variant {
  const char* name;
  std::uint32_t (*score_and_pick)(const std::int8_t* const*, std::size_t, std::int32_t*,
                                  const float*, const float*, float*, std::size_t);
  void (*and_rows)(const std::uint64_t*, const std::uint64_t* const*, std::size_t,
                   std::uint64_t*);
  float (*max_score)(const float*, std::size_t);
};
// Every variant this processor can run, the one that runs first and the baseline last, so
// that a test can hold them all to the baseline.
std::span<const Variant> runnable_variants();

}  // namespace kotori::core::kernels
