#include "core/classifier_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KOTORI_X86_DISPATCH 1
#endif

namespace kotori::core::kernels {
namespace {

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

std::uint32_t score_and_pick_baseline(const std::int8_t* const* rows, std::size_t n_rows,
                                      std::int32_t* wide, const float* scale, const float* bias,
                                      float* scores, std::size_t n) {
  for (std::size_t r = 0; r < n_rows; ++r) {
    for (std::size_t k = 0; k < n; ++k) wide[k] += rows[r][k];
  }
  Best best;
  for (std::size_t k = 0; k < n; ++k) {
    const std::int32_t v = wide[k];
    wide[k] = 0;
    const float s = static_cast<float>(v) * scale[k] + bias[k];
    scores[k] = s;
    if (s >= best.score) {  // false for NaN; ascending k, so equal scores go to the later
      best.score = s;
      best.index = static_cast<std::int64_t>(k);
    }
  }
  return best.index < 0 ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(best.index);
}

float max_score_baseline(const float* scores, std::size_t n) {
  float best = -std::numeric_limits<float>::infinity();
  for (std::size_t k = 0; k < n; ++k) {
    if (scores[k] > best) best = scores[k];  // false for NaN
  }
  return best;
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

// The 16-bit sums of a block of classes hold at most this many rows of at most 128 in
// magnitude before they are widened.
constexpr std::size_t kRowsPerFold = 255;

// The class of the best of the lanes' bests (each lane kept the highest index of its equal
// scores), or n when no lane holds a number.
std::uint32_t best_of_lanes(const float* score, const std::int32_t* index, int lanes,
                            std::size_t n) {
  Best b;
  for (int l = 0; l < lanes; ++l) {
    if (index[l] >= 0) b.offer(score[l], index[l]);
  }
  return b.index < 0 ? static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(b.index);
}

// Classes 64 at a time: their sums of the rows stay in registers (16-bit for kRowsPerFold
// rows, then widened into the 32-bit sums) and are scored and compared before the next 64 are
// read.
__attribute__((target("avx2"))) std::uint32_t score_and_pick_avx2(
    const std::int8_t* const* rows, std::size_t n_rows, std::int32_t* wide, const float* scale,
    const float* bias, float* scores, std::size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  __m256 best = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
  __m256i best_index = _mm256_set1_epi32(-1);
  __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i eight = _mm256_set1_epi32(8);
  for (std::size_t k = 0; k < n; k += 64) {
    __m256i* wk = reinterpret_cast<__m256i*>(wide + k);
    __m256i sums[8];
    for (int v = 0; v < 8; ++v) sums[v] = _mm256_loadu_si256(wk + v);
    for (std::size_t first = 0; first < n_rows; first += kRowsPerFold) {
      __m256i narrow[4] = {zero, zero, zero, zero};
      for (std::size_t r = first; r < std::min(n_rows, first + kRowsPerFold); ++r) {
        const auto* row = reinterpret_cast<const __m128i*>(rows[r] + k);
        for (int v = 0; v < 4; ++v) {
          narrow[v] = _mm256_add_epi16(narrow[v], _mm256_cvtepi8_epi16(_mm_loadu_si128(row + v)));
        }
      }
      for (int v = 0; v < 4; ++v) {
        sums[2 * v] = _mm256_add_epi32(
            sums[2 * v], _mm256_cvtepi16_epi32(_mm256_castsi256_si128(narrow[v])));
        sums[2 * v + 1] = _mm256_add_epi32(
            sums[2 * v + 1], _mm256_cvtepi16_epi32(_mm256_extracti128_si256(narrow[v], 1)));
      }
    }
    for (int v = 0; v < 8; ++v) {
      _mm256_storeu_si256(wk + v, zero);
      const std::size_t at = k + 8 * static_cast<std::size_t>(v);
      const __m256 s = _mm256_add_ps(
          _mm256_mul_ps(_mm256_cvtepi32_ps(sums[v]), _mm256_loadu_ps(scale + at)),
          _mm256_loadu_ps(bias + at));
      _mm256_storeu_ps(scores + at, s);
      const __m256 take = _mm256_cmp_ps(s, best, _CMP_GE_OQ);  // false for NaN
      best = _mm256_blendv_ps(best, s, take);
      best_index = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(best_index),
                                                        _mm256_castsi256_ps(index), take));
      index = _mm256_add_epi32(index, eight);
    }
  }
  alignas(32) float lane_score[8];
  alignas(32) std::int32_t lane_index[8];
  _mm256_store_ps(lane_score, best);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane_index), best_index);
  return best_of_lanes(lane_score, lane_index, 8, n);
}

// As score_and_pick_avx2, with registers twice as wide. (GCC 12 takes the deliberately
// undefined upper lanes inside its own AVX-512 widening intrinsics for uninitialised values.)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f,avx512bw"))) std::uint32_t score_and_pick_avx512(
    const std::int8_t* const* rows, std::size_t n_rows, std::int32_t* wide, const float* scale,
    const float* bias, float* scores, std::size_t n) {
  const __m512i zero = _mm512_setzero_si512();
  __m512 best = _mm512_set1_ps(-std::numeric_limits<float>::infinity());
  __m512i best_index = _mm512_set1_epi32(-1);
  __m512i index = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i sixteen = _mm512_set1_epi32(16);
  for (std::size_t k = 0; k < n; k += 64) {
    std::int32_t* wk = wide + k;
    __m512i sums[4];
    for (int v = 0; v < 4; ++v) sums[v] = _mm512_loadu_si512(wk + 16 * v);
    for (std::size_t first = 0; first < n_rows; first += kRowsPerFold) {
      __m512i narrow[2] = {zero, zero};
      for (std::size_t r = first; r < std::min(n_rows, first + kRowsPerFold); ++r) {
        const auto* row = reinterpret_cast<const __m256i*>(rows[r] + k);
        for (int v = 0; v < 2; ++v) {
          narrow[v] =
              _mm512_add_epi16(narrow[v], _mm512_cvtepi8_epi16(_mm256_loadu_si256(row + v)));
        }
      }
      for (int v = 0; v < 2; ++v) {
        sums[2 * v] = _mm512_add_epi32(
            sums[2 * v], _mm512_cvtepi16_epi32(_mm512_castsi512_si256(narrow[v])));
        sums[2 * v + 1] = _mm512_add_epi32(
            sums[2 * v + 1], _mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(narrow[v], 1)));
      }
    }
    for (int v = 0; v < 4; ++v) {
      _mm512_storeu_si512(wk + 16 * v, zero);
      const std::size_t at = k + 16 * static_cast<std::size_t>(v);
      const __m512 s = _mm512_add_ps(
          _mm512_mul_ps(_mm512_cvtepi32_ps(sums[v]), _mm512_loadu_ps(scale + at)),
          _mm512_loadu_ps(bias + at));
      _mm512_storeu_ps(scores + at, s);
      const __mmask16 take = _mm512_cmp_ps_mask(s, best, _CMP_GE_OQ);  // false for NaN
      best = _mm512_mask_blend_ps(take, best, s);
      best_index = _mm512_mask_blend_epi32(take, best_index, index);
      index = _mm512_add_epi32(index, sixteen);
    }
  }
  alignas(64) float lane_score[16];
  alignas(64) std::int32_t lane_index[16];
  _mm512_store_ps(lane_score, best);
  _mm512_store_si512(lane_index, best_index);
  return best_of_lanes(lane_score, lane_index, 16, n);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Four registers of maxima; the maximum is exact, so the order does not matter.
__attribute__((target("avx2"))) float max_score_avx2(const float* scores, std::size_t n) {
  __m256 best[4];
  for (__m256& b : best) b = _mm256_set1_ps(-std::numeric_limits<float>::infinity());
  std::size_t k = 0;
  for (; k + 32 <= n; k += 32) {
    for (int v = 0; v < 4; ++v) {
      // max_ps returns its second operand where the first is NaN: NaN never enters.
      best[v] = _mm256_max_ps(_mm256_loadu_ps(scores + k + 8 * v), best[v]);
    }
  }
  const __m256 all =
      _mm256_max_ps(_mm256_max_ps(best[0], best[1]), _mm256_max_ps(best[2], best[3]));
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, all);
  return std::max(max_score_baseline(lanes, 8), max_score_baseline(scores + k, n - k));
}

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

#endif

// Every variant this processor runs, the widest first.
std::vector<Variant> runnable() {
  std::vector<Variant> out;
#ifdef KOTORI_X86_DISPATCH
  // AVX-512 pays for the classifier's rows; the trees' 32-mask blocks fill AVX2 registers.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    out.push_back({"avx512", score_and_pick_avx512, and_rows_avx2, max_score_avx2});
  }
  if (__builtin_cpu_supports("avx2")) {
    out.push_back({"avx2", score_and_pick_avx2, and_rows_avx2, max_score_avx2});
  }
#endif
  out.push_back({"baseline", score_and_pick_baseline, and_rows_baseline, max_score_baseline});
  return out;
}

const Variant& chosen() { return runnable_variants().front(); }

}  // namespace

std::span<const Variant> runnable_variants() {
  static const std::vector<Variant> variants = runnable();
  return variants;
}

std::uint32_t score_and_pick(const std::int8_t* const* rows, std::size_t n_rows,
                             std::int32_t* wide, const float* scale, const float* bias,
                             float* scores, std::size_t n) {
  return chosen().score_and_pick(rows, n_rows, wide, scale, bias, scores, n);
}

void and_rows(const std::uint64_t* first, const std::uint64_t* const* rows, std::size_t n_rows,
              std::uint64_t* keep) {
  chosen().and_rows(first, rows, n_rows, keep);
}

float max_score(const float* scores, std::size_t n) { return chosen().max_score(scores, n); }

const char* variant() { return chosen().name; }

}  // namespace kotori::core::kernels
