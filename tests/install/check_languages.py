#!/usr/bin/python3
"""The installed desktop entry and AppStream description speak the interface's other languages.

Usage: check_languages.py DESKTOP_FILE METAINFO_FILE

A desktop reads the entry through GLib's own lookup for its locale; each of Arabic, Farsi and
Kurdish (Sorani, "ckb") must find its own name, generic name, comment and keywords there, in
Arabic script, not the English fallback. The AppStream description must carry, in each of them,
the name, the summary, a paragraph and as many list items as the English one.
"""
import sys
import xml.etree.ElementTree as ET

import gi

gi.require_version("GLib", "2.0")
from gi.repository import GLib  # noqa: E402

LANGUAGES = ("ar", "fa", "ckb")
KEYS = ("Name", "GenericName", "Comment", "Keywords")
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
failures = []


def arabic_script(text):
    return any("\u0600" <= c <= "\u06ff" for c in text)


def check_entry(path):
    entry = GLib.KeyFile()
    entry.load_from_file(path, GLib.KeyFileFlags.KEEP_TRANSLATIONS)
    for key in KEYS:
        english = entry.get_locale_string("Desktop Entry", key, "en")
        for lang in LANGUAGES:
            value = entry.get_locale_string("Desktop Entry", key, lang)
            if value == english or not arabic_script(value):
                failures.append(f"desktop entry {key} in {lang}: {value!r}")


def check_metainfo(path):
    component = ET.parse(path).getroot()

    def texts(tag, lang):
        return [e for e in component.iter(tag) if e.get(XML_LANG) == lang]

    english_items = len(texts("li", None))
    for lang in LANGUAGES:
        for tag in ("name", "summary", "p"):
            found = texts(tag, lang)
            if not found or not all(arabic_script(e.text or "") for e in found):
                failures.append(f"AppStream {tag} in {lang}: {len(found)} found")
        items = texts("li", lang)
        if len(items) != english_items:
            failures.append(f"AppStream list in {lang}: {len(items)} items, English has {english_items}")


check_entry(sys.argv[1])
check_metainfo(sys.argv[2])
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
