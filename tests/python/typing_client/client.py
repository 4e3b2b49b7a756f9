"""A client of the whole typed face of kotori_py; `mypy --strict` must accept it as it is."""

from __future__ import annotations

import kotori_py


def reading(predictor: kotori_py.Predictor, text: str) -> tuple[str, list[float], list[list[int]]]:
    result: kotori_py.PredictionResult = predictor.predict(text)
    doubtful = [c for c in result.confidences if c < 0.5]
    first: int = result.kana_to_source[0] if result.kana_to_source else -1
    return result.kana + result.segmented + result.source_segmented + result.source, doubtful, [
        [first], *result.source_to_kana
    ]


def cells(translator: kotori_py.BrailleTranslator, kana: str) -> str:
    results: list[kotori_py.BrailleResult] = [
        translator.translate(kana),
        translator.translate_japanese(kana=kana),
        translator.translate_english(text=kana),
    ]
    maps = [r.text_to_braille + r.braille_to_text for r in results]
    return "".join(r.braille + r.language + r.text for r in results) + str(maps)


def main() -> None:
    predictor = kotori_py.Predictor.from_bundled(5, numeric_threshold=1)
    own = kotori_py.Predictor("model.kbm", single_char_dict=None, numeric_threshold=0.25)
    print(reading(predictor, "吾輩は猫である"), repr(own), cells(kotori_py.BrailleTranslator(), "ア"))
    try:
        kotori_py.Predictor.from_bundled(window=6)
    except (ValueError, RuntimeError) as error:
        print(error)
