// BrailleTranslator: one Japanese and one English translator built from the embedded tables.
#include <expected>
#include <memory>
#include <string_view>

#include "braille/dispatch.h"
#include "braille/japanese_translator.h"
#include "braille/registry.h"
#include "braille/ueb/ueb_table.h"
#include "python/braille_result.h"
#include "python/module_state.h"

namespace kotori::python {
namespace {

// Built once per BrailleTranslator object and used by every call on it. english serves the English
// route; english or english_grade1 handles English phrases inside Japanese lines, chosen per call
// by english_grade.
struct TranslatorData {
  braille::JapaneseTranslator japanese;
  braille::ueb::EnglishTranslator english;  // grade 2: English lines
  braille::ueb::EnglishTranslator english_grade1;  // English phrases inside Japanese text
};

// A load failure passes the table error through unchanged; otherwise whatever
// build_english_translator returns, success or error, is returned as is.
std::expected<braille::ueb::EnglishTranslator, braille::BrailleTableError> english_translator(
    const braille::TableRegistry& registry, const char* name) {
  auto table = registry.load_embedded(name);
  if (!table) return std::unexpected(std::move(table.error()));
  return braille::ueb::build_english_translator(*table, name);
}

struct TranslatorObject {
  PyObject_HEAD
  TranslatorData* data;
};

const TranslatorData& data_of(PyObject* self) {
  return *reinterpret_cast<TranslatorObject*>(self)->data;
}

// The empty keyword list with format ":BrailleTranslator" rejects every argument. The three
// translators are built before the object is allocated, so each failure raises RuntimeError with
// the table error's text and no object is left half made.
PyObject* translator_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, ":BrailleTranslator",
                                   const_cast<char**>(keywords))) {
    return nullptr;
  }
  const braille::TableRegistry& registry = braille::TableRegistry::instance();
  auto japanese = braille::build_japanese_translator(registry.first_table());
  if (!japanese) {
    raise_runtime_error(japanese.error().display());
    return nullptr;
  }
  auto english = english_translator(registry, "english_ueb_grade2");
  if (!english) {
    raise_runtime_error(english.error().display());
    return nullptr;
  }
  auto grade1 = english_translator(registry, "english_ueb_grade1");
  if (!grade1) {
    raise_runtime_error(grade1.error().display());
    return nullptr;
  }
  auto data = std::make_unique<TranslatorData>(
      TranslatorData{std::move(*japanese), std::move(*english), std::move(*grade1)});
  auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
  PyObject* self = alloc(type, 0);
  // On a failed allocation the unique_ptr still owns the translators and frees them on return.
  if (self == nullptr) return nullptr;
  reinterpret_cast<TranslatorObject*>(self)->data = data.release();
  return self;
}

enum class Route { Judge, Japanese, English };

// Parses the str argument named `name` (and, for the routes that write Japanese, the
// keyword-only english_grade, 1 or 2, for English phrases inside Japanese text) and runs the
// chosen route on it.
PyObject* run(PyObject* self, PyObject* args, PyObject* kwargs, const char* format,
              const char* name, Route route) {
  // For Route::English the array ends right after name, so english_grade is not a known keyword;
  // its format "U:translate_english" has no slot for it either and grade keeps its default.
  const char* keywords[] = {name, route == Route::English ? nullptr : "english_grade", nullptr};
  PyObject* text = nullptr;
  // Grade 1 applies when english_grade is omitted.
  int grade = 1;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, const_cast<char**>(keywords), &text,
                                   &grade)) {
    return nullptr;
  }
  if (grade != 1 && grade != 2) {
    PyErr_Format(PyExc_ValueError, "english_grade must be 1 or 2, got %d", grade);
    return nullptr;
  }
  auto utf8 = utf8_view(text);
  if (!utf8) return nullptr;
  const TranslatorData& data = data_of(self);
  // Computed on every route, but only the Japanese and judging routes pass it on.
  const braille::ueb::EnglishTranslator* phrases =
      grade == 2 ? &data.english : &data.english_grade1;
  // The forced Japanese route, the forced English route, or translate_line, which judges the line
  // and picks one of the two translators.
  braille::BrailleOutput output =
      route == Route::Japanese ? braille::translate_line_japanese(data.japanese, *utf8, phrases)
      : route == Route::English
          ? braille::translate_line_english(data.english, *utf8)
          : braille::translate_line(data.japanese, data.english, *utf8, phrases);
  // The result type is found through the module state of this object's type.
  return new_braille_result(state_of(Py_TYPE(self))->braille_result_type, std::move(output));
}

PyObject* translate(PyObject* self, PyObject* args, PyObject* kwargs) {
  return run(self, args, kwargs, "U|$i:translate", "text", Route::Judge);
}
PyObject* translate_japanese(PyObject* self, PyObject* args, PyObject* kwargs) {
  return run(self, args, kwargs, "U|$i:translate_japanese", "kana", Route::Japanese);
}
PyObject* translate_english(PyObject* self, PyObject* args, PyObject* kwargs) {
  return run(self, args, kwargs, "U:translate_english", "text", Route::English);
}

// Deletes the translators before the instance memory is freed.
void translator_dealloc(PyObject* self) {
  delete reinterpret_cast<TranslatorObject*>(self)->data;
  free_instance(self);
}

// The text before "--" in each doc string is the signature Python shows for the method.
PyMethodDef translator_methods[] = {
    {"translate", as_cfunction(translate), METH_VARARGS | METH_KEYWORDS,
     "translate($self, text, *, english_grade=1)\n--\n\n"
     "1行を言語判定して点字に変換する（日本語=かな / 英語=UEB）。"},
    {"translate_japanese", as_cfunction(translate_japanese), METH_VARARGS | METH_KEYWORDS,
     "translate_japanese($self, kana, *, english_grade=1)\n--\n\n"
     "言語判定せず、必ず日本語として点訳する（英字は外字符 ⠰ ＋無縮約）。"},
    {"translate_english", as_cfunction(translate_english), METH_VARARGS | METH_KEYWORDS,
     "translate_english($self, text)\n--\n\n言語判定せず、必ず英語（UEB）として点訳する。"},
    {nullptr, nullptr, 0, nullptr},
};

const char translator_doc[] =
    "BrailleTranslator()\n--\n\n"
    "点訳器。行の言語を判定して日本語（かな→点字）／英語（UEB）へ振り分ける。\n\n"
    "```python\n"
    "import kotori_py\n"
    "t = kotori_py.BrailleTranslator()\n"
    "print(t.translate(\"ワガハイワネコデアル\").braille)\n"
    "print(t.translate(\"you should be here today\").braille)  # UEB grade 2\n"
    "```";

PyType_Slot translator_slots[] = {
    {Py_tp_doc, const_cast<char*>(translator_doc)},
    {Py_tp_new, reinterpret_cast<void*>(translator_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(translator_dealloc)},
    {Py_tp_methods, translator_methods},
    {0, nullptr},
};

PyType_Spec translator_spec = {
    "kotori_py.BrailleTranslator",
    sizeof(TranslatorObject),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
    translator_slots,
};

}  // namespace

PyObject* create_braille_translator_type(PyObject* module) {
  return PyType_FromModuleAndSpec(module, &translator_spec, nullptr);
}

}  // namespace kotori::python
