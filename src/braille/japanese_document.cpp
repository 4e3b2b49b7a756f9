// Reading a Japanese table document into RawBrailleFile: required keys, types, PunctEntry forms.
#include <cctype>
#include <toml++/toml.h>

#include "braille/japanese_table.h"

namespace kotori::braille {
namespace {

// Either the value or a message naming the key path and, when toml++ recorded one, its source
// position.
template <class T>
using Parsed = std::expected<T, std::string>;

// Builds the dotted key path for messages: join("table.punct", "jp") gives "table.punct.jp", and
// join("", "flags") gives "flags" with no leading dot.
std::string join(std::string_view path, std::string_view key) {
  std::string out(path);
  if (!out.empty()) out += '.';
  // Keys that are not bare words are shown quoted, so "table.punct.jp.\"。\"" stays readable.
  bool bare = !key.empty();
  for (unsigned char c : key) {
    // Any byte of 0x80 or above, and so any non-ASCII character such as 。, forces quoting.
    if (c >= 0x80 || !(std::isalnum(c) || c == '_' || c == '-')) bare = false;
  }
  if (bare) {
    out += key;
  } else {
    out += '"';
    out += key;
    out += '"';
  }
  return out;
}

// The position suffix for messages; it is empty when the node carries no source position.
std::string at(const toml::node& node) {
  const auto& begin = node.source().begin;
  if (!begin) return "";
  return " (line " + std::to_string(begin.line) + ", column " + std::to_string(begin.column) + ")";
}

// Only a TOML string passes; integers, booleans and other values are not converted.
Parsed<std::string> as_string(const toml::node& node, std::string_view path) {
  if (const auto* s = node.as_string()) return s->get();
  return std::unexpected("`" + std::string(path) + "` must be a string" + at(node));
}

// There are three outcomes: the table; nullptr for an absent key that is not required; or an error
// for a missing required key or a non-table value. Callers that pass required false must test for
// nullptr before dereferencing.
Parsed<const toml::table*> sub_table(const toml::table& parent, std::string_view key,
                                     std::string_view path, bool required) {
  const toml::node* node = parent.get(key);
  if (node == nullptr) {
    if (!required) return nullptr;
    // A missing key has no node of its own, so the parent table's position is reported.
    return std::unexpected("missing required key `" + join(path, key) + "`" + at(parent));
  }
  if (const auto* t = node->as_table()) return t;
  return std::unexpected("`" + join(path, key) + "` must be a table" + at(*node));
}

// An absent key reads as an empty string, so callers cannot tell it apart from a key written as an
// empty string.
Parsed<std::string> optional_string(const toml::table& t, std::string_view key,
                                    std::string_view path) {
  const toml::node* node = t.get(key);
  if (node == nullptr) return std::string();
  return as_string(*node, join(path, key));
}

// An absent key gives an empty list. Every element must be a string, and the first bad one is
// reported with its index, such as `table.particles[2]`.
Parsed<std::vector<std::string>> optional_list(const toml::table& t, std::string_view key,
                                               std::string_view path) {
  std::vector<std::string> out;
  const toml::node* node = t.get(key);
  if (node == nullptr) return out;
  const std::string where = join(path, key);
  const auto* array = node->as_array();
  if (array == nullptr) {
    return std::unexpected("`" + where + "` must be an array of strings" + at(*node));
  }
  for (std::size_t i = 0; i < array->size(); ++i) {
    // The index is part of the path, so the message points at the exact element.
    auto s = as_string((*array)[i], where + "[" + std::to_string(i) + "]");
    if (!s) return std::unexpected(s.error());
    out.push_back(std::move(*s));
  }
  return out;
}

// A table of key -> cell string; an optional one that is absent is empty.
Parsed<std::vector<std::pair<std::string, std::string>>> cell_map(const toml::table& parent,
                                                                   std::string_view key,
                                                                   std::string_view path,
                                                                   bool required = true) {
  auto table = sub_table(parent, key, path, required);
  if (!table) return std::unexpected(table.error());
  // Reached only when required is false: the absent table becomes an empty list rather than an
  // error.
  if (*table == nullptr) return std::vector<std::pair<std::string, std::string>>{};
  const std::string where = join(path, key);
  std::vector<std::pair<std::string, std::string>> out;
  // The pairs are kept as a vector in the table's iteration order; a key repeated in the document
  // is already a TOML parse error.
  for (const auto& [k, v] : **table) {
    auto s = as_string(v, join(where, k.str()));
    if (!s) return std::unexpected(s.error());
    out.emplace_back(std::string(k.str()), std::move(*s));
  }
  return out;
}

// Accepts either a bare cell string, which leaves class unset, or a table whose only keys are
// braille and class, both strings, with braille required.
Parsed<PunctEntry> punct_entry(const toml::node& node, std::string_view path) {
  // Built once up front because four different failures below return this same message.
  const std::string neither = "`" + std::string(path) +
                              "`: the value matches neither form of PunctEntry (a cell string, "
                              "or an inline table with `braille` and an optional `class`)" +
                              at(node);
  if (const auto* s = node.as_string()) return PunctEntry{s->get(), std::nullopt};
  const auto* t = node.as_table();
  if (t == nullptr) return std::unexpected(neither);
  PunctEntry entry;
  bool has_braille = false;
  for (const auto& [k, v] : *t) {
    const auto* s = v.as_string();
    if (s == nullptr) return std::unexpected(neither);
    if (k.str() == "braille") {
      entry.braille = s->get();
      has_braille = true;
    } else if (k.str() == "class") {
      entry.class_name = s->get();
    } else {
      return std::unexpected(neither);
    }
  }
  if (!has_braille) return std::unexpected(neither);
  return entry;
}

// Like cell_map, but the table is always required and each value is read by punct_entry.
Parsed<std::vector<std::pair<std::string, PunctEntry>>> punct_map(const toml::table& parent,
                                                                   std::string_view key,
                                                                   std::string_view path) {
  auto table = sub_table(parent, key, path, true);
  if (!table) return std::unexpected(table.error());
  const std::string where = join(path, key);
  std::vector<std::pair<std::string, PunctEntry>> out;
  for (const auto& [k, v] : **table) {
    auto entry = punct_entry(v, join(where, k.str()));
    if (!entry) return std::unexpected(entry.error());
    out.emplace_back(std::string(k.str()), std::move(*entry));
  }
  return out;
}

// Each field of a flag is optional and reads as empty when absent, and an absent optional flag
// table gives an all-empty FlagDef; messages are rooted at "flags".
Parsed<FlagDef> flag_def(const toml::table& flags, std::string_view key, bool required = true) {
  auto t = sub_table(flags, key, "flags", required);
  if (!t) return std::unexpected(t.error());
  if (*t == nullptr) return FlagDef{};
  const std::string where = join("flags", key);
  FlagDef def;
  auto entry = optional_string(**t, "entry_prefix", where);
  if (!entry) return std::unexpected(entry.error());
  auto exit = optional_string(**t, "exit_suffix", where);
  if (!exit) return std::unexpected(exit.error());
  auto explicit_exit = optional_string(**t, "explicit_exit", where);
  if (!explicit_exit) return std::unexpected(explicit_exit.error());
  auto exempt = optional_list(**t, "exempt_chars", where);
  if (!exempt) return std::unexpected(exempt.error());
  return FlagDef{std::move(*entry), std::move(*exit), std::move(*explicit_exit),
                 std::move(*exempt)};
}

// flags, flags.digit, flags.foreign_word and flags.capital are required; foreign_phrase, computer
// and bullet may be left out. Fields are read in the order they are passed to RawFlags, and the
// first error stops the read.
Parsed<RawFlags> raw_flags(const toml::table& root) {
  auto flags = sub_table(root, "flags", "", true);
  if (!flags) return std::unexpected(flags.error());
  auto digit = flag_def(**flags, "digit");
  if (!digit) return std::unexpected(digit.error());
  auto foreign = flag_def(**flags, "foreign_word");
  if (!foreign) return std::unexpected(foreign.error());
  // capital is read here rather than through flag_def, since it has only its two prefixes and no
  // exit or exempt fields.
  auto capital = sub_table(**flags, "capital", "flags", true);
  if (!capital) return std::unexpected(capital.error());
  auto entry = optional_string(**capital, "entry_prefix", "flags.capital");
  if (!entry) return std::unexpected(entry.error());
  auto twice = optional_string(**capital, "double_entry_prefix", "flags.capital");
  if (!twice) return std::unexpected(twice.error());
  auto phrase = flag_def(**flags, "foreign_phrase", false);
  if (!phrase) return std::unexpected(phrase.error());
  auto computer = flag_def(**flags, "computer", false);
  if (!computer) return std::unexpected(computer.error());
  auto bullet = flag_def(**flags, "bullet", false);
  if (!bullet) return std::unexpected(bullet.error());
  return RawFlags{std::move(*digit), std::move(*foreign),
                  CapitalFlagDef{std::move(*entry), std::move(*twice)}, std::move(*phrase),
                  std::move(*computer), std::move(*bullet)};
}

// A document with no metadata table gives an empty optional. A metadata table present with neither
// key gives a default RawMetadata instead.
Parsed<std::optional<RawMetadata>> raw_metadata(const toml::table& root) {
  auto t = sub_table(root, "metadata", "", false);
  if (!t) return std::unexpected(t.error());
  if (*t == nullptr) return std::optional<RawMetadata>{};
  RawMetadata meta;
  // Only name and displayname are read; any other key under metadata is ignored without error.
  for (const char* key : {"name", "displayname"}) {
    const toml::node* node = (*t)->get(key);
    if (node == nullptr) continue;
    auto s = as_string(*node, join("metadata", key));
    if (!s) return std::unexpected(s.error());
    (std::string_view(key) == "name" ? meta.name : meta.displayname) = std::move(*s);
  }
  return meta;
}

Parsed<RawTable> raw_table(const toml::table& root) {
  auto table = sub_table(root, "table", "", true);
  if (!table) return std::unexpected(table.error());
  RawTable out;
  auto kana = sub_table(**table, "kana", "table", true);
  if (!kana) return std::unexpected(kana.error());
  auto compound = cell_map(**kana, "compound", "table.kana");
  if (!compound) return std::unexpected(compound.error());
  auto single = cell_map(**kana, "single", "table.kana");
  if (!single) return std::unexpected(single.error());
  // The compound and single maps are stored in the order the RawTable kana field takes them.
  out.kana = {std::move(*compound), std::move(*single)};

  auto punct = sub_table(**table, "punct", "table", true);
  if (!punct) return std::unexpected(punct.error());
  auto classes = optional_list(**punct, "classes", "table.punct");
  if (!classes) return std::unexpected(classes.error());
  auto jp = punct_map(**punct, "jp", "table.punct");
  if (!jp) return std::unexpected(jp.error());
  auto latin = punct_map(**punct, "latin", "table.punct");
  if (!latin) return std::unexpected(latin.error());
  out.punct = {std::move(*classes), std::move(*jp), std::move(*latin)};

  auto digit = cell_map(**table, "digit", "table");
  if (!digit) return std::unexpected(digit.error());
  // table.latin holds the letter cells; the punctuation map of the same name sits under
  // table.punct and is read separately.
  auto letters = cell_map(**table, "latin", "table");
  if (!letters) return std::unexpected(letters.error());
  out.digit = std::move(*digit);
  out.latin = std::move(*letters);

  // When table.number is absent, out.number keeps its default; when it is present, within and
  // between may each still be absent and read as empty.
  auto number = sub_table(**table, "number", "table", false);
  if (!number) return std::unexpected(number.error());
  if (*number != nullptr) {
    auto within = cell_map(**number, "within", "table.number", false);
    if (!within) return std::unexpected(within.error());
    auto between = cell_map(**number, "between", "table.number", false);
    if (!between) return std::unexpected(between.error());
    out.number = {std::move(*within), std::move(*between)};
  }
  auto computer = cell_map(**table, "computer", "table", false);
  if (!computer) return std::unexpected(computer.error());
  out.computer = std::move(*computer);
  auto placeholder = optional_string(**table, "placeholder", "table");
  if (!placeholder) return std::unexpected(placeholder.error());
  out.placeholder = std::move(*placeholder);
  auto particles = optional_list(**table, "particles", "table");
  if (!particles) return std::unexpected(particles.error());
  out.particles = std::move(*particles);
  return out;
}

// The optional transitions table maps each key to a count. Non-integers and negatives are rejected
// before the cast, so the uint64 value never wraps.
Parsed<std::vector<std::pair<std::string, std::uint64_t>>> raw_transitions(
    const toml::table& root) {
  std::vector<std::pair<std::string, std::uint64_t>> out;
  auto t = sub_table(root, "transitions", "", false);
  if (!t) return std::unexpected(t.error());
  if (*t == nullptr) return out;
  for (const auto& [k, v] : **t) {
    const auto* n = v.as_integer();
    if (n == nullptr || n->get() < 0) {
      return std::unexpected("`" + join("transitions", k.str()) +
                             "` must be a non-negative integer" + at(v));
    }
    out.emplace_back(std::string(k.str()), static_cast<std::uint64_t>(n->get()));
  }
  return out;
}

// The sections are read in a fixed order (metadata, flags, table, transitions), and only the first
// error found is reported.
Parsed<RawBrailleFile> raw_file(const toml::table& root) {
  RawBrailleFile file;
  auto meta = raw_metadata(root);
  if (!meta) return std::unexpected(meta.error());
  auto flags = raw_flags(root);
  if (!flags) return std::unexpected(flags.error());
  auto table = raw_table(root);
  if (!table) return std::unexpected(table.error());
  auto transitions = raw_transitions(root);
  if (!transitions) return std::unexpected(transitions.error());
  return RawBrailleFile{std::move(*meta), std::move(*flags), std::move(*table),
                        std::move(*transitions)};
}

}  // namespace

// Two kinds of failure share BrailleTableError::toml. One is a TOML syntax error, with its
// position appended when toml++ has one. The other is a structural error from raw_file, whose
// message already carries a key path and position.
std::expected<RawBrailleFile, BrailleTableError> parse_braille_file(std::string_view text) {
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) {
    const auto& err = parsed.error();
    std::string message(err.description());
    if (err.source().begin) {
      message += " (line " + std::to_string(err.source().begin.line) + ", column " +
                 std::to_string(err.source().begin.column) + ")";
    }
    return std::unexpected(BrailleTableError::toml(std::move(message)));
  }
  auto file = raw_file(parsed.table());
  if (!file) return std::unexpected(BrailleTableError::toml(std::move(file.error())));
  return std::move(*file);
}

}  // namespace kotori::braille
