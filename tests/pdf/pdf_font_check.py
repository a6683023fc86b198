#!/usr/bin/env python3
"""Checks the fonts of PDF files: every font a resource dictionary lists is
selected (Tf) by a content stream that uses that dictionary, and every font
but a Type3 one carries its program. Prints one line per problem; exit 1
when there is any, 2 when a file cannot be read."""
import re
import sys

from pypdf import PdfReader
from pypdf.generic import IndirectObject

TF = re.compile(rb"/([^\s/\[\]()<>{}%]+)\s+[-+0-9.]+\s+Tf\b")


def key(obj, fallback):
    return (obj.idnum, obj.generation) if isinstance(obj, IndirectObject) else fallback


def content_bytes(stream_or_array):
    obj = stream_or_array.get_object() if stream_or_array is not None else None
    if obj is None:
        return b""
    if isinstance(obj, list):
        return b"\n".join(content_bytes(part) for part in obj)
    return obj.get_data()


def embedded(font):
    subtype = font.get("/Subtype")
    if subtype == "/Type3":
        return True
    if subtype == "/Type0":
        font = font["/DescendantFonts"][0].get_object()
    desc = font.get("/FontDescriptor")
    if desc is None:
        return False
    desc = desc.get_object()
    return any(k in desc for k in ("/FontFile", "/FontFile2", "/FontFile3"))


def check(path):
    problems = []
    listed = {}  # resource dictionary -> {name: font}
    used = {}  # resource dictionary -> names selected by content using it

    def visit(resources_ref, data, fallback):
        res = resources_ref.get_object() if resources_ref is not None else None
        if res is None:
            return
        rkey = key(resources_ref, fallback)
        fonts = res.get("/Font")
        if fonts is not None:
            listed.setdefault(rkey, {}).update(
                {str(n)[1:]: f.get_object() for n, f in fonts.get_object().items()})
        used.setdefault(rkey, set()).update(m.decode("latin-1") for m in TF.findall(data))
        xobjects = res.get("/XObject")
        if xobjects is not None:
            for name, ref in xobjects.get_object().items():
                x = ref.get_object()
                if x.get("/Subtype") != "/Form":
                    continue
                inner = x.get("/Resources", resources_ref)
                visit(inner, x.get_data(), ("form", key(ref, name)))

    reader = PdfReader(path)
    for number, page in enumerate(reader.pages, 1):
        visit(page.get("/Resources"), content_bytes(page.get("/Contents")), ("page", number))
    for rkey, fonts in listed.items():
        for name, font in fonts.items():
            if name not in used.get(rkey, set()):
                problems.append(f"{path}: font {name} ({font.get('/BaseFont')}) is listed but no text selects it")
            if not embedded(font):
                problems.append(f"{path}: font {name} ({font.get('/BaseFont')}) is not embedded")
    return problems


def main():
    problems = []
    for path in sys.argv[1:]:
        try:
            problems += check(path)
        except Exception as e:  # a file that cannot be read is a problem too
            print(f"{path}: cannot be read: {e}")
            return 2
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
