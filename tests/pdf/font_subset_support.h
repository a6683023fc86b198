// Small TrueType files made here, and a check of the structure of a font
// file, for the subsetter's tests and its fuzz harness.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace font_subset_support {

using TBytes = std::vector<uint8_t>;

inline void Put16(TBytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void Put32(TBytes& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}
inline void Set16(TBytes& b, size_t at, uint32_t v) {
  b.at(at) = static_cast<uint8_t>(v >> 8);
  b.at(at + 1) = static_cast<uint8_t>(v);
}
inline void Set32(TBytes& b, size_t at, uint32_t v) {
  Set16(b, at, v >> 16);
  Set16(b, at + 2, v & 0xFFFF);
}
inline uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
inline uint32_t Get32(const uint8_t* p) { return Get16(p) << 16 | Get16(p + 2); }

inline uint32_t Sum32(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; i += 4) {
    uint8_t w[4] = {0, 0, 0, 0};
    for (size_t j = 0; j < 4 && i + j < n; ++j) w[j] = p[i + j];
    s += Get32(w);
  }
  return s;
}

// A simple glyph: one contour of Points on-curve points, with Points * 2
// bytes of coordinates (odd lengths for odd point counts), X shifts it.
inline TBytes SimpleGlyph(uint32_t Points, int32_t X = 0) {
  TBytes g;
  Put16(g, 1);
  for (int i = 0; i < 4; ++i) Put16(g, static_cast<uint32_t>(i * 100));
  Put16(g, Points - 1);
  Put16(g, 0);  // no instructions
  for (uint32_t i = 0; i < Points; ++i) g.push_back(0x01);
  for (uint32_t i = 0; i < Points; ++i) Put16(g, static_cast<uint32_t>(X + static_cast<int32_t>(i) * 10) & 0xFFFF);
  for (uint32_t i = 0; i < Points; ++i) Put16(g, i * 7);
  return g;
}

// A composite of the given glyphs; every second component has a scale.
inline TBytes CompositeGlyph(const std::vector<uint16_t>& Components) {
  TBytes g;
  Put16(g, 0xFFFF);
  for (int i = 0; i < 4; ++i) Put16(g, static_cast<uint32_t>(i * 100));
  for (size_t i = 0; i < Components.size(); ++i) {
    uint32_t flags = 0x0001 | 0x0002;  // word arguments, x and y offsets
    if (i % 2 == 1) flags |= 0x0008;   // one scale
    if (i + 1 < Components.size()) flags |= 0x0020;
    Put16(g, flags);
    Put16(g, Components[i]);
    Put16(g, static_cast<uint32_t>(i * 50));
    Put16(g, 0);
    if ((flags & 0x0008) != 0) Put16(g, 0x4000);
  }
  return g;
}

struct TTable {
  std::string Tag;
  TBytes Data;
};

// A font file of the tables in the order given, each on a 4-byte boundary,
// with zero checksums.
inline TBytes FontFile(const std::vector<TTable>& Tables) {
  TBytes f;
  Put32(f, 0x00010000);
  Put16(f, static_cast<uint32_t>(Tables.size()));
  Put16(f, 0);
  Put16(f, 0);
  Put16(f, 0);
  size_t at = 12 + 16 * Tables.size();
  TBytes body;
  for (const TTable& t : Tables) {
    for (char c : t.Tag) f.push_back(static_cast<uint8_t>(c));
    Put32(f, 0);
    Put32(f, static_cast<uint32_t>(at + body.size()));
    Put32(f, static_cast<uint32_t>(t.Data.size()));
    body.insert(body.end(), t.Data.begin(), t.Data.end());
    while (body.size() % 4 != 0) body.push_back(0);
  }
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

// A whole TrueType font of the glyphs: codes 'A' onwards map to glyphs 1
// onwards; glyph i advances 500 + i and has the left side bearing i; with
// LongMetrics below the glyph count, the later glyphs share the last
// advance. Extra tables are added after the standard ones.
inline TBytes MadeFont(const std::vector<TBytes>& Glyphs, bool LongLoca, uint32_t LongMetrics,
                       const std::vector<TTable>& Extra = {}) {
  const auto n = static_cast<uint32_t>(Glyphs.size());
  TBytes head(54, 0);
  Set32(head, 0, 0x00010000);
  Set32(head, 12, 0x5F0F3CF5);
  Set16(head, 18, 1000);
  Set16(head, 40, 900);
  Set16(head, 42, 900);
  Set16(head, 50, LongLoca ? 1 : 0);
  TBytes maxp(6, 0);
  Set32(maxp, 0, 0x00005000);
  Set16(maxp, 4, n);
  TBytes hhea(36, 0);
  Set32(hhea, 0, 0x00010000);
  Set16(hhea, 34, LongMetrics);
  TBytes hmtx;
  for (uint32_t i = 0; i < n; ++i) {
    if (i < LongMetrics) Put16(hmtx, 500 + i);
    Put16(hmtx, i);
  }
  TBytes glyf, loca;
  for (const TBytes& g : Glyphs) {
    if (LongLoca)
      Put32(loca, static_cast<uint32_t>(glyf.size()));
    else
      Put16(loca, static_cast<uint32_t>(glyf.size() / 2));
    glyf.insert(glyf.end(), g.begin(), g.end());
    if (glyf.size() % 2 != 0) glyf.push_back(0);
  }
  if (LongLoca)
    Put32(loca, static_cast<uint32_t>(glyf.size()));
  else
    Put16(loca, static_cast<uint32_t>(glyf.size() / 2));
  // cmap: one format-4 subtable, 'A'.. to glyph 1.. and the closing segment.
  TBytes cmap;
  Put16(cmap, 0);
  Put16(cmap, 1);
  Put16(cmap, 3);
  Put16(cmap, 1);
  Put32(cmap, 12);
  const uint32_t last = 'A' + (n > 1 ? n - 2 : 0);
  Put16(cmap, 4);
  Put16(cmap, 32);
  Put16(cmap, 0);
  Put16(cmap, 4);  // two segments
  Put16(cmap, 4);
  Put16(cmap, 1);
  Put16(cmap, 0);
  Put16(cmap, last);
  Put16(cmap, 0xFFFF);
  Put16(cmap, 0);
  Put16(cmap, 'A');
  Put16(cmap, 0xFFFF);
  Put16(cmap, (1 - 'A') & 0xFFFF);
  Put16(cmap, 1);
  Put16(cmap, 0);
  Put16(cmap, 0);
  std::vector<TTable> tables = {{"OS/2", TBytes(78, 0)}, {"cmap", cmap}, {"glyf", glyf},
                                {"head", head},          {"hhea", hhea}, {"hmtx", hmtx},
                                {"loca", loca},          {"maxp", maxp}};
  tables.insert(tables.end(), Extra.begin(), Extra.end());
  return FontFile(tables);
}

// The structure of a font file a strict loader insists on: a directory of
// tables sorted by tag with the search fields of its count, every table
// inside the file with its checksum, and the whole file summing to
// B1B0AFBA through head's adjustment. "" when all holds, else what fails.
inline std::string FontFileProblem(const uint8_t* f, size_t n) {
  if (n < 12) return "no offset table";
  const uint32_t tables = Get16(f + 4);
  if (12 + size_t{tables} * 16 > n) return "directory past the end";
  uint32_t power = 1, selector = 0;
  while (power * 2 <= tables) {
    power *= 2;
    ++selector;
  }
  if (Get16(f + 6) != power * 16 || Get16(f + 8) != selector ||
      Get16(f + 10) != tables * 16 - power * 16)
    return "search fields";
  bool head = false;
  for (uint32_t i = 0; i < tables; ++i) {
    const uint8_t* e = f + 12 + i * 16;
    const std::string tag(reinterpret_cast<const char*>(e), 4);
    if (i > 0 && std::string(reinterpret_cast<const char*>(e - 16), 4) >= tag)
      return "directory not sorted at " + tag;
    const uint64_t at = Get32(e + 8), len = Get32(e + 12);
    if (at % 4 != 0 || at + len > n) return "table outside the file: " + tag;
    uint32_t sum = Sum32(f + at, len);
    if (tag == "head") {
      if (len < 54) return "short head";
      head = true;
      sum -= Get32(f + at + 8);
    }
    if (sum != Get32(e + 4)) return "checksum of " + tag;
  }
  if (!head) return "no head";
  if (n % 4 != 0) return "file not padded";
  if (Sum32(f, n) != 0xB1B0AFBA) return "whole-file sum";
  return "";
}

// A python3-fonttools check of a font file: the arguments are the source
// font, the subset, the glyphs as "new:source,..." and 1 when renumbered
// (0 kept). It opens the subset with every table checksum checked, checks
// the whole-file sum, reads every table, and compares each glyph given
// with the source font's:
// its points with the components resolved, and its metrics. Glyphs not
// given must be empty or the components of given composites (the closure
// of components counts them). Prints "OK loca=<format> glyphs=<n>
// composites=<used composites>".
inline constexpr const char* kFontCheckScript = R"PY(
import sys, struct
from fontTools.ttLib import TTFont
src_path, sub_path, pairs = sys.argv[1], sys.argv[2], sys.argv[3]
renumber = sys.argv[4] == "1"
data = open(sub_path, "rb").read()
total = sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF
assert len(data) % 4 == 0 and total == 0xB1B0AFBA, "whole-file sum %08X" % total
sub = TTFont(sub_path, checkChecksums=2)
for tag in sub.keys():
    sub[tag]
sub.ensureDecompiled()
src = TTFont(src_path)
sg, ng = src["glyf"], sub["glyf"]
src_order, sub_order = src.getGlyphOrder(), sub.getGlyphOrder()
mapping = {}
for p in filter(None, pairs.split(",")):
    k, r = p.split(":")
    mapping[int(k)] = int(r)
def points(glyf, order, i):
    g = glyf[order[i]]
    coords, ends, flags = g.getCoordinates(glyf)
    return list(coords), list(ends)
composites = 0
closure = set()
def walk(i):
    g = sg[src_order[i]]
    if g.isComposite():
        for c in g.components:
            j = src.getGlyphID(c.glyphName)
            if j not in closure:
                closure.add(j)
                walk(j)
for k, r in mapping.items():
    assert points(ng, sub_order, k) == points(sg, src_order, r), "glyph %d from %d" % (k, r)
    assert sub["hmtx"][sub_order[k]] == src["hmtx"][src_order[r]], "metrics of %d" % k
    if sg[src_order[r]].isComposite():
        composites += 1
    walk(r)
drawn = [i for i in range(len(sub_order)) if ng[sub_order[i]].numberOfContours != 0]
if renumber:
    assert sub["maxp"].numGlyphs == max(mapping, default=0) + 1 + len(closure), "glyph count"
    extra = [i for i in drawn if i not in mapping]
    assert len(extra) <= len(closure), "glyphs beyond the components"
else:
    assert sub["maxp"].numGlyphs == src["maxp"].numGlyphs
    for i in drawn:
        assert i in mapping or i in closure, "glyph %d not used" % i
print("OK loca=%d glyphs=%d composites=%d" % (sub["head"].indexToLocFormat, len(drawn), composites))
)PY";

}  // namespace font_subset_support
