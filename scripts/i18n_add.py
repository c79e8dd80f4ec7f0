#!/usr/bin/python3
"""Adds (or updates) one translation key in all four catalogues at once.

usage: scripts/i18n_add.py [--plural] CONTEXT KEY ENGLISH ARABIC FARSI KURDI
An empty translation ("") leaves that catalogue without the key (the key itself is then shown).
With --plural the key counts something (tr(key, nullptr, n), %n in the key): each translation is
its language's plural forms in Qt's order, joined by "|" (English 2, Arabic 6, Farsi and Kurdi 1).
"""
import os
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "i18n")
LANGS = {"English": "en", "Arabic": "ar", "Farsi": "fa", "Kurdi": "ckb"}


def load(lang):
    path = os.path.join(ROOT, lang + ".ts")
    if os.path.exists(path):
        return path, ET.parse(path)
    root = ET.Element("TS", version="2.1", language=LANGS[lang])
    return path, ET.ElementTree(root)


def put(tree, context, key, text, plural=False):
    root = tree.getroot()
    ctx = next((c for c in root.findall("context") if c.findtext("name") == context), None)
    if ctx is None:
        ctx = ET.SubElement(root, "context")
        ET.SubElement(ctx, "name").text = context
    msg = next((m for m in ctx.findall("message") if m.findtext("source") == key), None)
    if not text:
        if msg is not None:
            ctx.remove(msg)
        return
    if msg is None:
        msg = ET.SubElement(ctx, "message")
        ET.SubElement(msg, "source").text = key
        ET.SubElement(msg, "translation")
    translation = msg.find("translation")
    for form in list(translation):
        translation.remove(form)
    if plural:
        msg.set("numerus", "yes")
        translation.text = None
        for form in text.split("|"):
            ET.SubElement(translation, "numerusform").text = form
    else:
        msg.attrib.pop("numerus", None)
        translation.text = text


def main(argv):
    plural = len(argv) > 1 and argv[1] == "--plural"
    if plural:
        argv = argv[:1] + argv[2:]
    if len(argv) != 7:
        sys.exit(__doc__)
    context, key = argv[1], argv[2]
    for lang, text in zip(["English", "Arabic", "Farsi", "Kurdi"], argv[3:7]):
        path, tree = load(lang)
        put(tree, context, key, text, plural)
        ET.indent(tree)
        with open(path, "wb") as f:
            f.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
            tree.write(f, encoding="utf-8")
            f.write(b"\n")


if __name__ == "__main__":
    main(sys.argv)
