#pragma once
// Readings a single kanji or digit may take: a sorted list searched by binary search.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/model_error.h"

namespace kotori::core {

class Reader;

struct SingleCharEntry {
  char32_t character = 0;
  std::vector<std::string> readings;  // at least one
};

class SingleCharDictionary {
 public:
  SingleCharDictionary() = default;
  // Sorts by character. Entries for the same character are merged into one, their
  // readings concatenated in the order given.
  explicit SingleCharDictionary(std::vector<SingleCharEntry> entries);

  // The readings listed for `c`, or nullptr. Binary search; allocates nothing.
  const std::vector<std::string>* lookup(char32_t c) const;
  // The entry for `c`, or nullptr.
  const SingleCharEntry* find(char32_t c) const;

  // Binds the dictionary to the class labels identified by `labels_fingerprint` (not 0): the
  // classes of entry e become `classes_of(e.readings)` (ascending, each once). A dictionary is
  // bound to one set of labels at a time.
  template <class ClassesOf>
  void bind_classes(std::uint64_t labels_fingerprint, ClassesOf&& classes_of) {
    class_starts_.assign(1, 0);
    classes_.clear();
    for (const SingleCharEntry& e : entries_) {
      const std::vector<std::uint32_t> found = classes_of(e.readings);
      classes_.insert(classes_.end(), found.begin(), found.end());
      class_starts_.push_back(static_cast<std::uint32_t>(classes_.size()));
    }
    bound_to_ = labels_fingerprint;
  }
  // Whether the dictionary is bound to the labels identified by `labels_fingerprint`.
  bool bound_to(std::uint64_t labels_fingerprint) const {
    return bound_to_ != 0 && bound_to_ == labels_fingerprint;
  }
  // The bound classes of `entry`, one of this dictionary's entries (see find).
  std::span<const std::uint32_t> classes(const SingleCharEntry& entry) const {
    const auto e = static_cast<std::size_t>(&entry - entries_.data());
    return std::span<const std::uint32_t>(classes_).subspan(
        class_starts_[e], class_starts_[e + 1] - class_starts_[e]);
  }

  std::span<const SingleCharEntry> entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<SingleCharEntry> entries_;
  std::uint64_t bound_to_ = 0;              // 0: not bound
  std::vector<std::uint32_t> class_starts_;  // entry e: classes_[starts[e] .. starts[e + 1])
  std::vector<std::uint32_t> classes_;
};

// Parses dictionary-file text (LF or CRLF lines, "#" comments, TAB-separated readings).
SingleCharDictionary parse_single_char_text(std::string_view text);

// Reads and parses a dictionary file; DictionaryIo when it cannot be read or is not UTF-8.
std::expected<SingleCharDictionary, ModelError> load_single_char_file(
    const std::filesystem::path& path);

// Reads section 14 of a model file. The file ending inside the count is the Corrupt error
// for a missing table.
std::expected<SingleCharDictionary, ModelError> read_single_char_table(Reader& reader);

}  // namespace kotori::core
