#!/usr/bin/python3
"""Adds (or updates) one translation key in all four catalogues at once.

usage: scripts/i18n_add.py CONTEXT KEY ENGLISH ARABIC FARSI KURDI
An empty translation ("") leaves that catalogue without the key (the key itself is then shown).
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


def put(tree, context, key, text):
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
    msg.find("translation").text = text


def main(argv):
    if len(argv) != 7:
        sys.exit(__doc__)
    context, key = argv[1], argv[2]
    for lang, text in zip(["English", "Arabic", "Farsi", "Kurdi"], argv[3:7]):
        path, tree = load(lang)
        put(tree, context, key, text)
        ET.indent(tree)
        with open(path, "wb") as f:
            f.write(b'<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
            tree.write(f, encoding="utf-8")
            f.write(b"\n")


if __name__ == "__main__":
    main(sys.argv)
