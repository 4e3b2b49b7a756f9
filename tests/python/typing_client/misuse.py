"""Mistakes `mypy --strict` must report, one per line marked with `# error`."""

import kotori_py

p = kotori_py.Predictor.from_bundled()
p.predict(b"bytes")  # error
p.predict("a", "b")  # error
kotori_py.Predictor("m.kbm", "dict.tsv")  # error
kotori_py.Predictor.from_bundled(window="7")  # error
kotori_py.BrailleTranslator("table")  # error
length: int = p.predict("猫").kana  # error
p.predict("猫").kana = "ネコ"  # error
first: str = kotori_py.BrailleTranslator().translate("a").text_to_braille[0]  # error
kotori_py.BrailleTranslator().translate_japanese(text="ア")  # error
