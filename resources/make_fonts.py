#!/usr/bin/python3
"""Builds the interface font faces: a Latin face and an Arabic-script face merged into one file
and renamed to the family "kxfont", so one family covers English, Arabic, Farsi and Kurdish. The
icons the exam screen writes as text (U+E000 .. U+E004) are copied into it from a symbol face."""
import sys
from fontTools.merge import Merger
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

# Private-use code point: the symbol it shows (time limit, prerequisite, pass mark, retake, passed).
ICONS = {0xE000: 0x25F7, 0xE001: 0x2691, 0xE002: 0x2605, 0xE003: 0x21BB, 0xE004: 0x2714}


def add_icons(font, symbols_path):
    symbols = TTFont(symbols_path)
    scale = font["head"].unitsPerEm / symbols["head"].unitsPerEm
    source = symbols.getGlyphSet()
    source_cmap = symbols.getBestCmap()
    order = font.getGlyphOrder()
    for code, symbol in ICONS.items():
        name = "icon%04X" % code
        pen = TTGlyphPen(None)
        source[source_cmap[symbol]].draw(TransformPen(pen, (scale, 0, 0, scale, 0, 0)))
        glyph = pen.glyph()
        font["glyf"][name] = glyph
        glyph.recalcBounds(font["glyf"])
        width = round(symbols["hmtx"][source_cmap[symbol]][0] * scale)
        font["hmtx"][name] = (width, getattr(glyph, "xMin", 0))
        order.append(name)
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[code] = name
    font.setGlyphOrder(order)


def build(arabic, latin, symbols, out, style, weight):
    font = Merger().merge([arabic, latin])
    add_icons(font, symbols)
    names = font["name"]
    family = "kxfont"
    for rec in list(names.names):
        if rec.nameID in (1, 16):
            names.setName(family, rec.nameID, rec.platformID, rec.platEncID, rec.langID)
        elif rec.nameID in (2, 17):
            names.setName(style, rec.nameID, rec.platformID, rec.platEncID, rec.langID)
        elif rec.nameID == 4:
            names.setName(f"{family} {style}", 4, rec.platformID, rec.platEncID, rec.langID)
        elif rec.nameID == 6:
            names.setName(f"{family}-{style}", 6, rec.platformID, rec.platEncID, rec.langID)
    font["OS/2"].usWeightClass = weight
    font.save(out)


if __name__ == "__main__":
    arabic, latin, symbols, out, style, weight = sys.argv[1:7]
    build(arabic, latin, symbols, out, style, int(weight))
