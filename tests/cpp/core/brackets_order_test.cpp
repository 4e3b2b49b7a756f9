// Splices that meet in one gap of the reading keep their source order: an empty pair of
// brackets or quotes comes back open-then-close.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/predict.h"
#include "test_model.h"

namespace kotori::core {
namespace {

using testing::TinyModel;

TEST(SpliceOrder, EmptyPairsStayInSourceOrder) {
  const Model m = TinyModel().read(U"あ", "ア").read(U"い", "イ").read(U"猫", "ネコ").build();
  const SingleCharDictionary none;
  const struct {
    std::string_view text;
    std::string_view kana;
  } cases[] = {
      {"あ「」い", "ア「」イ"},
      {"あ『』い", "ア『』イ"},
      {"あ“”い", "ア“”イ"},
      {"あ（）い", "ア（）イ"},         // an empty bracket group
      {"「」あ", "「」ア"},             // at the front
      {"あ「」", "ア「」"},             // at the end
      {"あ「『』」い", "ア「『』」イ"},  // nested empty pairs
      {"「猫」「」「猫」", "「ネコ」「」「ネコ」"},
      // A closing mark followed by an opening one in the same gap keeps that order too.
      {"「あ」「い」", "「ア」「イ」"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(predict(m, none, 0.5f, c.text).kana, c.kana) << c.text;
  }
}

}  // namespace
}  // namespace kotori::core
