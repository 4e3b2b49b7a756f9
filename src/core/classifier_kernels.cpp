#include "core/classifier_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KOTORI_X86_DISPATCH 1
#endif

namespace kotori::core::kernels {
namespace {

void add_row_baseline(std::int16_t* sums, const std::int8_t* row, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) sums[k] = static_cast<std::int16_t>(sums[k] + row[k]);
}

// Best (higher score, then higher index) of a candidate against the best so far; NaN never.
struct Best {
  float score = -std::numeric_limits<float>::infinity();
  std::int64_t index = -1;
  void offer(float s, std::int64_t k) {
    if (s > score || (s == score && k > index)) {
      score = s;
      index = k;
    }
  }
};

std::uint32_t score_and_pick_baseline(std::int32_t* wide, std::int16_t* narrow,
                                      const float* scale, const float* bias, float* scores,
                                      std::size_t n) {
  Best best;
  for (std::size_t k = 0; k < n; ++k) {
    const std::int32_t v = wide[k] + narrow[k];
    wide[k] = 0;
    narrow[k] = 0;
    const float s = static_cast<float>(v) * scale[k] + bias[k];
    scores[k] = s;
    if (s >= best.score) {  // false for NaN; ascending k, so equal scores go to the later
      best.score = s;
      best.index = static_cast<std::int64_t>(k);
    }
  }
  return best.index < 0 ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(best.index);
}

void and_rows_baseline(const std::uint64_t* first, const std::uint64_t* const* rows,
                       std::size_t n_rows, std::uint64_t* keep) {
  std::uint64_t k[kMaskBlock];
  std::copy_n(first, kMaskBlock, k);
  for (std::size_t r = 0; r < n_rows; ++r) {
    for (std::size_t t = 0; t < kMaskBlock; ++t) k[t] &= rows[r][t];
  }
  std::copy_n(k, kMaskBlock, keep);
}

#ifdef KOTORI_X86_DISPATCH

// The block's masks stay in registers while every row is ANDed in.
__attribute__((target("avx2"))) void and_rows_avx2(const std::uint64_t* first,
                                                   const std::uint64_t* const* rows,
                                                   std::size_t n_rows, std::uint64_t* keep) {
  constexpr std::size_t kVectors = kMaskBlock / 4;
  __m256i k[kVectors];
  for (std::size_t v = 0; v < kVectors; ++v) {
    k[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first) + v);
  }
  for (std::size_t r = 0; r < n_rows; ++r) {
    const auto* row = reinterpret_cast<const __m256i*>(rows[r]);
    for (std::size_t v = 0; v < kVectors; ++v) {
      k[v] = _mm256_and_si256(k[v], _mm256_loadu_si256(row + v));
    }
  }
  for (std::size_t v = 0; v < kVectors; ++v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(keep) + v, k[v]);
  }
}

__attribute__((target("avx2"))) void add_row_avx2(std::int16_t* sums, const std::int8_t* row,
                                                  std::size_t n) {
  for (std::size_t k = 0; k < n; k += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + k));
    const __m256i lo = _mm256_cvtepi8_epi16(_mm256_castsi256_si128(bytes));
    const __m256i hi = _mm256_cvtepi8_epi16(_mm256_extracti128_si256(bytes, 1));
    __m256i* a = reinterpret_cast<__m256i*>(sums + k);
    _mm256_storeu_si256(a, _mm256_add_epi16(_mm256_loadu_si256(a), lo));
    _mm256_storeu_si256(a + 1, _mm256_add_epi16(_mm256_loadu_si256(a + 1), hi));
  }
}

__attribute__((target("avx2"))) std::uint32_t score_and_pick_avx2(
    std::int32_t* wide, std::int16_t* narrow, const float* scale, const float* bias,
    float* scores, std::size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  __m256 best = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
  __m256i best_index = _mm256_set1_epi32(-1);
  __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i eight = _mm256_set1_epi32(8);
  for (std::size_t k = 0; k < n; k += 8) {
    __m128i* nk = reinterpret_cast<__m128i*>(narrow + k);
    __m256i* wk = reinterpret_cast<__m256i*>(wide + k);
    const __m256i v = _mm256_add_epi32(_mm256_loadu_si256(wk),
                                       _mm256_cvtepi16_epi32(_mm_loadu_si128(nk)));
    _mm256_storeu_si256(wk, zero);
    _mm_storeu_si128(nk, _mm256_castsi256_si128(zero));
    const __m256 s = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(v), _mm256_loadu_ps(scale + k)),
                                   _mm256_loadu_ps(bias + k));
    _mm256_storeu_ps(scores + k, s);
    const __m256 take = _mm256_cmp_ps(s, best, _CMP_GE_OQ);  // false for NaN
    best = _mm256_blendv_ps(best, s, take);
    best_index = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(best_index),
                                                      _mm256_castsi256_ps(index), take));
    index = _mm256_add_epi32(index, eight);
  }
  alignas(32) float lane_score[8];
  alignas(32) std::int32_t lane_index[8];
  _mm256_store_ps(lane_score, best);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane_index), best_index);
  Best b;
  for (int l = 0; l < 8; ++l) {
    if (lane_index[l] >= 0) b.offer(lane_score[l], lane_index[l]);
  }
  return b.index < 0 ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(b.index);
}

#endif

struct Variant {
  const char* name;
  void (*add_row)(std::int16_t*, const std::int8_t*, std::size_t);
  std::uint32_t (*score_and_pick)(std::int32_t*, std::int16_t*, const float*, const float*,
                                  float*, std::size_t);
  void (*and_rows)(const std::uint64_t*, const std::uint64_t* const*, std::size_t,
                   std::uint64_t*);
};

Variant choose() {
#ifdef KOTORI_X86_DISPATCH
  if (__builtin_cpu_supports("avx2")) {
    return {"avx2", add_row_avx2, score_and_pick_avx2, and_rows_avx2};
  }
#endif
  return {"baseline", add_row_baseline, score_and_pick_baseline, and_rows_baseline};
}

const Variant& chosen() {
  static const Variant v = choose();
  return v;
}

}  // namespace

void add_row(std::int16_t* sums, const std::int8_t* row, std::size_t n) {
  chosen().add_row(sums, row, n);
}

std::uint32_t score_and_pick(std::int32_t* wide, std::int16_t* narrow, const float* scale,
                             const float* bias, float* scores, std::size_t n) {
  return chosen().score_and_pick(wide, narrow, scale, bias, scores, n);
}

void and_rows(const std::uint64_t* first, const std::uint64_t* const* rows, std::size_t n_rows,
              std::uint64_t* keep) {
  chosen().and_rows(first, rows, n_rows, keep);
}

const char* variant() { return chosen().name; }

}  // namespace kotori::core::kernels
