// The embedded grade 1 table against the Japanese braille notation rules, one table of cases
// per section of the rules (print line as the reading gives it → cells).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "braille/japanese_translator.h"
#include "braille/registry.h"
#include "braille/ueb/ueb_table.h"
#include "common/utf8.h"
#include "japanese_fixture.h"

namespace kotori::braille {
namespace {

const ueb::EnglishTranslator& english(const char* name) {
  static const ueb::EnglishTranslator grade1 = [] {
    auto t = TableRegistry::instance().load_embedded("english_ueb_grade1");
    return ueb::build_english_translator(*t, "english_ueb_grade1").value();
  }();
  static const ueb::EnglishTranslator grade2 = [] {
    auto t = TableRegistry::instance().load_embedded("english_ueb_grade2");
    return ueb::build_english_translator(*t, "english_ueb_grade2").value();
  }();
  return std::string_view(name) == "grade2" ? grade2 : grade1;
}

struct RuleCase {
  std::string line;
  std::string braille;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.line; }

class Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rules, Cells) {
  const JapaneseLine out =
      translate_japanese(testing::grade1_translator(), GetParam().line, &english("grade1"));
  EXPECT_EQ(out.braille, GetParam().braille);
  EXPECT_TRUE(out.unwritten.empty());
}

// 1 and 3: numbers.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Rules,
    ::testing::Values(RuleCase{"25", "⠼⠃⠑"}, RuleCase{"3.14", "⠼⠉⠂⠁⠙"},
                      RuleCase{"0.5", "⠼⠚⠂⠑"}, RuleCase{"12,500", "⠼⠁⠃⠄⠑⠚⠚"},
                      RuleCase{"1，000エン", "⠼⠁⠄⠚⠚⠚⠤⠋⠴"}, RuleCase{"'99", "⠼⠄⠊⠊"},
                      RuleCase{"2、3ニチ", "⠼⠃⠼⠉⠇⠗"},      // approximate: no 読点
                      RuleCase{"7・8ガツ", "⠼⠛⠼⠓⠐⠡⠝"},
                      RuleCase{"10〜12ジ", "⠼⠁⠚⠤⠤⠼⠁⠃⠐⠳"},  // range: 波線, new 数符
                      RuleCase{"5～6", "⠼⠑⠤⠤⠼⠋"}, RuleCase{"03-1234", "⠼⠚⠉⠤⠼⠁⠃⠉⠙"},
                      RuleCase{"9:05", "⠼⠊⠐⠂⠼⠚⠑"}, RuleCase{"21：46", "⠼⠃⠁⠐⠂⠼⠙⠋"},
                      RuleCase{"1イ", "⠼⠁⠤⠃"}, RuleCase{"3ルイ", "⠼⠉⠤⠙⠃"},
                      RuleCase{"3ニン", "⠼⠉⠇⠴"}, RuleCase{"5kg", "⠼⠑⠰⠅⠛"},
                      RuleCase{"B5", "⠰⠠⠃⠼⠑"}, RuleCase{"20%ビキ", "⠼⠃⠚⠰⠏⠐⠧⠣"},
                      RuleCase{"100％ノ", "⠼⠁⠚⠚⠰⠏⠎"},
                      // Not approximate: 10、11 and 2、5 keep the 読点.
                      RuleCase{"2、5", "⠼⠃⠰⠀⠼⠑"}));

// 2: kana missing from the table; hiragana and combining marks handed to the braille side.
INSTANTIATE_TEST_SUITE_P(
    Kana, Rules,
    ::testing::Values(RuleCase{"ヴ", "⠐⠉"}, RuleCase{"ヰ", "⠆"}, RuleCase{"ヱ", "⠖"},
                      RuleCase{"ヤッタァ", "⠌⠂⠕⠁"}, RuleCase{"ヵヶヮ", "⠡⠫⠄"},
                      RuleCase{"ァィゥェォャュョ", "⠁⠃⠉⠋⠊⠌⠬⠜"}, RuleCase{"あい", "⠁⠃"},
                      RuleCase{"か\u3099", "⠐⠡"}, RuleCase{"ハ\u309A", "⠠⠥"},
                      RuleCase{"α", "⠁⠙⠢⠥"},
                      // Repetition marks write the kana they repeat.
                      RuleCase{"こゝろ", "⠪⠪⠚"}, RuleCase{"カヾ", "⠡⠐⠡"},
                      RuleCase{"いろ〳〵", "⠃⠚⠃⠚"}, RuleCase{"ヒト〴〵", "⠧⠞⠐⠧⠞"}));

// 4: Latin letters inside Japanese text.
INSTANTIATE_TEST_SUITE_P(
    Latin, Rules,
    ::testing::Values(RuleCase{"cm", "⠰⠉⠍"}, RuleCase{"Tokyo", "⠰⠠⠞⠕⠅⠽⠕"},
                      RuleCase{"NHK", "⠰⠠⠠⠝⠓⠅"}, RuleCase{"AMe", "⠰⠠⠁⠠⠍⠑"},
                      RuleCase{"SDGs", "⠰⠠⠎⠠⠙⠠⠛⠎"}, RuleCase{"iPhone", "⠰⠊⠠⠏⠓⠕⠝⠑"},
                      RuleCase{"iOS", "⠰⠊⠠⠠⠕⠎"},
                      RuleCase{"Sサイズ", "⠰⠠⠎⠤⠱⠃⠐⠹"},  // letters then kana: ⠤
                      RuleCase{"aア", "⠰⠁⠤⠁"}, RuleCase{"ミニSD", "⠷⠇⠰⠠⠠⠎⠙"},
                      RuleCase{"DVDデ", "⠰⠠⠠⠙⠧⠙⠀⠐⠟"},  // a particle after letters: a blank
                      RuleCase{"CDト ホン", "⠰⠠⠠⠉⠙⠀⠞⠀⠮⠴"},
                      RuleCase{"USB-C", "⠰⠠⠠⠥⠎⠃⠤⠰⠠⠉"},
                      RuleCase{"CD,DVD", "⠰⠠⠠⠉⠙⠰⠀⠰⠠⠠⠙⠧⠙"},  // a comma after letters: 読点
                      RuleCase{"A, B", "⠦⠠⠁⠂⠀⠠⠃⠴"},  // with a blank: an English phrase
                      RuleCase{"café", "⠰⠉⠁⠋⠑"}, RuleCase{"cafe\u0301", "⠰⠉⠁⠋⠑"}));

// 5: English phrases, grade 1 inside the foreign-language quotes.
INSTANTIATE_TEST_SUITE_P(
    Phrases, Rules,
    ::testing::Values(RuleCase{"x y", "⠦⠭⠀⠽⠴"}, RuleCase{"thank you", "⠦⠞⠓⠁⠝⠅⠀⠽⠕⠥⠴"},
                      RuleCase{"I see.", "⠦⠠⠊⠀⠎⠑⠑⠲⠴"},
                      RuleCase{"good morningト イウ", "⠦⠛⠕⠕⠙⠀⠍⠕⠗⠝⠊⠝⠛⠴⠀⠞⠀⠃⠉"},
                      RuleCase{"and you", "⠦⠁⠝⠙⠀⠽⠕⠥⠴"}));

// 6: addresses in 情報処理用点字.
INSTANTIATE_TEST_SUITE_P(
    Addresses, Rules,
    ::testing::Values(
        RuleCase{"info@example.jp", "⠠⠦⠊⠝⠋⠕⠪⠑⠭⠁⠍⠏⠇⠑⠲⠚⠏⠠⠴"},
        RuleCase{"info@a2.jp", "⠠⠦⠊⠝⠋⠕⠪⠁⠼⠃⠲⠰⠚⠏⠠⠴"},  // a-j after digits: ⠰
        RuleCase{"info@example.jpニ", "⠠⠦⠊⠝⠋⠕⠪⠑⠭⠁⠍⠏⠇⠑⠲⠚⠏⠠⠴⠀⠇"},
        RuleCase{"https://example.com/A。", "⠠⠦⠓⠞⠞⠏⠎⠐⠂⠌⠌⠑⠭⠁⠍⠏⠇⠑⠲⠉⠕⠍⠌⠠⠁⠠⠴⠲"}));

// 7: punctuation and the blanks after it.
INSTANTIATE_TEST_SUITE_P(
    Punctuation, Rules,
    ::testing::Values(RuleCase{"アメダ。カゼモ", "⠁⠿⠐⠕⠲⠀⠀⠡⠐⠻⠾"},
                      RuleCase{"ハル、ナツ", "⠥⠙⠰⠀⠅⠝"}, RuleCase{"ニチ・ベイ", "⠇⠗⠐⠀⠐⠯⠃"},
                      RuleCase{"ハイ，ソーデス．", "⠥⠃⠰⠀⠺⠒⠐⠟⠹⠲"},
                      RuleCase{"ホント？　ウソ", "⠮⠴⠞⠢⠀⠀⠉⠺"},  // ends a sentence: 2
                      RuleCase{"ホント！ ウソ", "⠮⠴⠞⠖⠀⠀⠉⠺"},
                      RuleCase{"ナニ？ト オモッタ", "⠅⠇⠢⠀⠞⠀⠊⠾⠂⠕"},  // goes on: 1
                      RuleCase{"ア。　イ", "⠁⠲⠀⠀⠃"}, RuleCase{"ア　イ", "⠁⠀⠃"},
                      RuleCase{"ア  イ", "⠁⠀⠃"}, RuleCase{"　ア", "⠀⠀⠁"},  // an indent
                      RuleCase{"ニチジ：ゴゴ", "⠇⠗⠐⠳⠐⠂⠀⠐⠪⠐⠪"},
                      RuleCase{"ア；イ", "⠁⠰⠀⠃"}));  // no cell of its own: a 読点

// 8: brackets and quotation marks.
INSTANTIATE_TEST_SUITE_P(
    Brackets, Rules,
    ::testing::Values(RuleCase{"「ハイ」ト イッタ", "⠤⠥⠃⠤⠞⠀⠃⠂⠕"},
                      RuleCase{"『ボッチャン』ヲ", "⠰⠤⠐⠮⠂⠈⠕⠴⠤⠆⠔"},
                      RuleCase{"イヌ（シバイヌ）", "⠃⠍⠶⠳⠐⠥⠃⠍⠶"},
                      RuleCase{"「ナニ？」", "⠤⠅⠇⠢⠤"}, RuleCase{"」「", "⠤⠀⠤"},
                      RuleCase{"［チュー］", "⠐⠶⠈⠝⠒⠶⠂"}, RuleCase{"〔チュー〕", "⠐⠶⠈⠝⠒⠶⠂"},
                      RuleCase{"[ア]", "⠐⠶⠁⠶⠂"}, RuleCase{"〈ア〉", "⠰⠄⠁⠠⠆"},
                      RuleCase{"〝ア〟", "⠰⠄⠁⠠⠆"}, RuleCase{"《ア》", "⠰⠤⠁⠤⠆"},
                      RuleCase{"｟ア｠", "⠰⠶⠁⠶⠆"}));

// 9: lines, marks and other symbols.
INSTANTIATE_TEST_SUITE_P(
    Marks, Rules,
    ::testing::Values(RuleCase{"ソーカ…。", "⠺⠒⠡⠀⠂⠂⠂⠲"}, RuleCase{"ア―イ", "⠁⠀⠒⠒⠀⠃"},
                      RuleCase{"ア……イ", "⠁⠀⠂⠂⠂⠂⠂⠂⠀⠃"},  // one long line, not two
                      RuleCase{"ア――イ", "⠁⠀⠒⠒⠒⠒⠀⠃"},
                      RuleCase{"―ア", "⠒⠒⠀⠁"},  // a dash at the start is no indent
                      RuleCase{"ア―？", "⠁⠀⠒⠒⠢"}, RuleCase{"A&B", "⠰⠠⠁⠀⠰⠯⠀⠰⠠⠃"},
                      RuleCase{"#5", "⠰⠩⠼⠑"}, RuleCase{"＃5", "⠰⠩⠼⠑"},
                      RuleCase{"○○サン", "⠐⠵⠐⠵⠱⠴"}, RuleCase{"〒", "⠬⠒⠐⠧⠴"},
                      RuleCase{"1=1", "⠼⠁⠀⠃⠪⠒⠙⠀⠼⠁"}, RuleCase{"3×4", "⠼⠉⠀⠡⠫⠙⠀⠼⠙"},
                      // A mark opening a paragraph is the 第1星印; elsewhere its name.
                      RuleCase{"★ア", "⠔⠔⠀⠁"}, RuleCase{"　※ア", "⠀⠀⠔⠔⠀⠁"},
                      RuleCase{"ア★イ", "⠁⠀⠩⠚⠐⠮⠳⠀⠃"}));

TEST(EnglishPhrases, GradeTwoOnRequest) {
  const JapaneseLine out =
      translate_japanese(testing::grade1_translator(), "and you", &english("grade2"));
  EXPECT_EQ(out.braille, "⠦⠯⠀⠽⠴");
  EXPECT_EQ(out.text_to_braille, (std::vector<std::size_t>{0, 1, 1, 2, 3, 3, 3}));
}

TEST(EnglishPhrases, WithoutAnEnglishTranslatorWordsAreLatinRuns) {
  EXPECT_EQ(translate_japanese(testing::grade1_translator(), "x y").braille, "⠰⠭⠀⠰⠽");
}

struct UnwrittenCase {
  std::string line;
  std::string braille;
  std::vector<std::size_t> text_to_braille;
  std::vector<std::size_t> unwritten;
};

TEST(Placeholder, UnwritableCharactersAreVisibleAndListed) {
  const UnwrittenCase cases[] = {
      {"漢", "⠐⠾", {0}, {0}},
      {"ア😀イ", "⠁⠐⠾⠃", {0, 1, 3}, {1}},
      {"3😀", "⠼⠉⠐⠾", {0, 2}, {1}},
      {"a^b", "⠰⠁⠐⠾⠰⠃", {0, 2, 4}, {1}},
      {"\x01", "⠐⠾", {0}, {0}},
      {"ｶﾞ漢", "⠐⠡⠐⠾", {0, 0, 2}, {2}},  // indices of the line, not of its normal form
      // No print of their own: nothing written, nothing listed.
      {"ア\u200Bイ", "⠁⠃", {0, 1, 1}, {}},
      {"ア\uFE0F", "⠁", {0, 1}, {}},
  };
  for (const UnwrittenCase& c : cases) {
    const JapaneseLine out = translate_japanese(testing::grade1_translator(), c.line);
    EXPECT_EQ(out.braille, c.braille) << c.line;
    EXPECT_EQ(out.text_to_braille, c.text_to_braille) << c.line;
    EXPECT_EQ(out.unwritten, c.unwritten) << c.line;
  }
}

}  // namespace
}  // namespace kotori::braille
