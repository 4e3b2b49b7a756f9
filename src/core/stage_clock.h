#pragma once
// Time spent in each named stage of a prediction, for the stage benchmark. A clock is attached
// to the calling thread; without one every StageScope is a test of a null pointer. Times are
// exclusive: entering a stage pauses the one it was entered from, so that the stages of one
// prediction add up to its whole time.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kotori::core {

enum class Stage : std::uint8_t {
  Other,                 // time inside a prediction that no stage below claims
  Normalise,             // normalisation and moving the reading back onto the caller's text
  Brackets,              // bracket groups and single brackets taken out and put back
  Units,                 // text units
  Names,                 // name matching
  Context,               // the context's units, names and unit map when brackets were taken out
  Walk,                  // the walk over the units: each unit sent to its stage, buffers
  Features,              // one unit's feature keys and columns
  ClassifierRestricted,  // the classifier on a unit the single-character table lists
  ClassifierOpen,        // the classifier with every class scored
  Boundary,              // the boundary model and the separator rule
  PassThrough,           // units copied as they are: symbols, Latin, katakana
  DigitRules,            // day and counter rules at a run of Arabic digits
  NumeralRule,           // kanji numerals written as digits
  Labels,                // the classifier's label turned into the reading (continuation, 々,
                         // hiragana variants, name readings)
  Result,                // trailing blanks, source-to-kana lists and the seven result values
  Count
};

inline constexpr std::array<const char*, static_cast<std::size_t>(Stage::Count)> kStageNames = {
    "other",           "normalise",    "brackets",    "units",
    "names",           "context",      "walk",        "features",
    "classifier_restricted",           "classifier_open",
    "boundary",        "pass_through", "digit_rules", "numeral_rule",
    "labels",          "result"};
static_assert(kStageNames.back() != nullptr, "a name for every stage");

// Ticks per stage; a tick is a cycle of the time-stamp counter where there is one, else a
// nanosecond. Only ratios between stages are meaningful.
struct StageClock {
  std::array<std::uint64_t, static_cast<std::size_t>(Stage::Count)> ticks{};
  Stage current = Stage::Other;
  std::uint64_t since = 0;
};

// The clock of the calling thread, or nullptr (the default).
StageClock* attached_stage_clock();
void attach_stage_clock(StageClock* clock);
std::uint64_t stage_ticks();

// Charges the time from construction to destruction to `stage`, and the time before to the
// stage that was running.
class StageScope {
 public:
  explicit StageScope(Stage stage) : clock_(attached_stage_clock()) {
    if (clock_ != nullptr) enter(stage);
  }
  ~StageScope() {
    if (clock_ != nullptr) leave();
  }
  StageScope(const StageScope&) = delete;
  StageScope& operator=(const StageScope&) = delete;

 private:
  void enter(Stage stage);
  void leave();

  StageClock* clock_;
  Stage outer_ = Stage::Other;
};

}  // namespace kotori::core
