/*
 * Times the stages of a prediction for each thread. A thread-local pointer holds the clock
 * attached to the thread, and stage_ticks supplies the time. StageScope charges the time elapsed
 * since the last switch to the stage that was running, then switches stages. Each scope saves its
 * outer stage and restores it on leave, so nested scopes behave as a stack.
 */
#include "core/stage_clock.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace kotori::core {
namespace {

// Being thread_local, the pointer lets each thread charge only its own clock, with no locking.
thread_local StageClock* attached = nullptr;

}  // namespace

StageClock* attached_stage_clock() { return attached; }

void attach_stage_clock(StageClock* clock) {
  attached = clock;
  // Attaching resets the running stage and the start time but not ticks, so totals add up across
  // attachments.
  if (clock != nullptr) {
    clock->current = Stage::Other;
    clock->since = stage_ticks();
  }
}

std::uint64_t stage_ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
#endif
}

void StageScope::enter(Stage stage) {
  const std::uint64_t now = stage_ticks();
  // The time up to now goes to the stage that was running before this one takes over.
  clock_->ticks[static_cast<std::size_t>(clock_->current)] += now - clock_->since;
  outer_ = clock_->current;
  clock_->current = stage;
  clock_->since = now;
}

void StageScope::leave() {
  const std::uint64_t now = stage_ticks();
  clock_->ticks[static_cast<std::size_t>(clock_->current)] += now - clock_->since;
  clock_->current = outer_;
  clock_->since = now;
}

}  // namespace kotori::core
