#!/usr/bin/python3
"""Builds the interface font faces: a Latin face and an Arabic-script face merged into one file
and renamed to the family "kxfont", so one family covers English, Arabic, Farsi and Kurdish."""
import sys
from fontTools.merge import Merger
from fontTools.ttLib import TTFont


def build(arabic, latin, out, style, weight):
    font = Merger().merge([arabic, latin])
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
    arabic, latin, out, style, weight = sys.argv[1:6]
    build(arabic, latin, out, style, int(weight))
