// Generated documents saved as RTF and read back: the reloaded document
// holds the same content by value (texts, character and paragraph
// formatting, tabs, sections and what else the features ask for), and from
// the second save on the bytes stop changing.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/formats/rtf_roundtrip_support.h"

namespace {

using rtf_roundtrip::DocumentGenerator;
using rtf_roundtrip::GeneratorFeatures;

// Colour codes of paragraphs, dumped as the colour rather than the palette
// index, which differs between documents.
bool ReadbackIsParColourCode(int32_t code) {
  return code == ZqAT_BGColor || code == ZqAT_FGColor || (code >= 72 && code <= 77) || code == 80 ||
         code == 83 || code == 86 || code == ZqAT_BorderColor;
}

std::string ReadbackHex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value & 0xFFFFFFu);
  return text;
}

// The " border-right=..." part of dumped attributes, or "".
std::string ReadbackRightBorder(const std::string& attributes) {
  const size_t start = attributes.find(" border-right=");
  if (start == std::string::npos) return std::string();
  const size_t end = attributes.find(' ', start + 1);
  return attributes.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Content of a document by value, independent of attribute-cache indexes,
// palette order and font numbers: what a user sees must come back.
class ReadbackDump {
public:
  explicit ReadbackDump(TZqRTFDataCollectionBase& doc) : FDoc(doc), FProps(*doc.RTFProps()) {}

  std::string Document(bool headersAndFooters, bool styles, bool variables) {
    std::string out = "document" + Section(0) + "\n";
    if (styles) UsedStyles();
    for (int32_t i = 0; i < FDoc.Count(); ++i) {
      const TZqRTFDataBlock* block = FDoc.GetItem(i);
      if (block->Kind() != zqIsBody && !headersAndFooters) continue;
      if (block->_FFirstPar() == nullptr) continue;
      out += "block kind" + std::to_string(block->Kind()) + " range" +
             std::to_string(block->Range()) + " " + Utf8Encode(block->Name()) + "\n";
      out += Block(block);
    }
    if (styles) {
      // The styles that the text uses and those they are based on or
      // followed by: a style that nothing uses is not written.
      TZqRTFStyleCollection* sheet = FProps.ParStyles();
      for (int32_t i = 0; sheet != nullptr && i < sheet->Count(); ++i) {
        TZqRTFStyleElement* style = sheet->Items(i);
        if (FUsedStyles.count(Utf8Encode(style->Name())) == 0) continue;
        TZqTextStyle* store = style->GetTextStyle();
        out += "style " + Utf8Encode(style->Name()) + " kind" + std::to_string(style->Kind());
        if (store->BaseStyleNr() != 0) {
          out += " based-on=" + Utf8Encode(sheet->GetStyleName(store->BaseStyleNr()));
        }
        if (!style->NextStyleName().empty()) {
          out += " next=" + Utf8Encode(style->NextStyleName());
        }
        out += Attributes(store) + "\n";
      }
    }
    if (variables) {
      if (TZqRTFExtraDataCollection* vars = FDoc.RTFVariables()) {
        for (int32_t i = 0; i < vars->Count(); ++i) {
          const UnicodeString name = vars->GetItem(i)->Name();
          // The reader keeps the producer mark of the file it read; the
          // writer writes its own mark in its place, never that variable.
          if (SameText(name, u"generator")) continue;
          out += "variable " + Utf8Encode(name) + "=" + Utf8Encode(vars->GetString(name)) + "\n";
        }
      }
    }
    return out;
  }

private:
  std::string Colour(int32_t index) {
    if (index <= 0) return "auto";
    return "#" + ReadbackHex(static_cast<uint32_t>(FProps.GetColorTable(index)));
  }

  // The visible character format: style bits that are on, and the values
  // that differ from an unformatted character.
  // In a styled paragraph the bits that the character leaves open are the
  // style's: RTF restates them in every run, so a bit that the character
  // sets as the style does cannot be told from one it takes from the style.
  std::string Character(uint32_t attrIndex, TParagraph* p) {
    TZqCharAttr ca;
    FProps.Attributes()->GetCharAttr(attrIndex & 0xFFFFFF, ca);
    std::string out;
    const int32_t on = ca.Has(ZqAT_CharStyleON) ? ca.Value(ZqAT_CharStyleON) : 0;
    const int32_t mask = ca.Has(ZqAT_CharStyleMask) ? ca.Value(ZqAT_CharStyleMask) : 0xFFFF;
    // The bits a style decides, through its base styles: its mask and the
    // bits on within it. The run's own bits come first, then its
    // character style's, then its paragraph style's.
    auto styleBits = [](TZqTextStyle* style, int32_t& decided) {
      TZqCharAttr styleCA;
      if (style != nullptr) style->AGetCharProps(styleCA, true, true);
      if (!styleCA.Has(ZqAT_CharStyleON) || !styleCA.Has(ZqAT_CharStyleMask)) return 0;
      decided = styleCA.Value(ZqAT_CharStyleMask);
      return styleCA.Value(ZqAT_CharStyleON) & decided;
    };
    int32_t decided = ca.Has(ZqAT_CharStyleMask) ? mask : 0;
    int32_t visible = on & mask;
    TZqRTFStyleElement* charStyle =
        ca.Has(ZqAT_CharStyleSheet) ? FProps.ParStyles()->GetStyle(ca.Value(ZqAT_CharStyleSheet))
                                    : nullptr;
    if (charStyle != nullptr) {
      out += " cs=" + Utf8Encode(charStyle->Name());
      int32_t charDecided = 0;
      visible |= styleBits(charStyle->GetTextStyle(), charDecided) & ~decided;
      decided |= charDecided;
    }
    int32_t parDecided = 0;
    visible |= styleBits(p->BaseStyleNr() != 0 ? p->ABaseStyle() : nullptr, parDecided) & ~decided;
    if (visible != 0) out += " bits" + std::to_string(visible);
    const bool underlined = (visible & ZqStyleBit(afsUnderline)) != 0;
    if (underlined && ca.Has(ZqAT_UnderlineMode) && ca.Value(ZqAT_UnderlineMode) > 0 &&
        ca.Value(ZqAT_UnderlineMode) < 200) {
      out += " ul" + std::to_string(ca.Value(ZqAT_UnderlineMode));
    }
    if (ca.Has(ZqAT_CharFont)) {
      const UnicodeString name = FProps.GetFontName(ca.Value(ZqAT_CharFont));
      if (name != FDefaultFont) out += " font=" + Utf8Encode(name);
    }
    if (ca.Has(ZqAT_CharFontSize) && ca.Value(ZqAT_CharFontSize) != FDefaultSize) {
      out += " size" + std::to_string(ca.Value(ZqAT_CharFontSize));
    }
    // Spacing and level count down from 32768: 32768 itself is no change.
    for (const auto& [code, name] :
         {std::pair{ZqAT_CharSpacing, "spacing"}, std::pair{ZqAT_CharLevel, "level"},
          std::pair{ZqAT_CharEffect, "effect"}}) {
      if (ca.Has(code) && ca.Value(code) != 0 && ca.Value(code) != 32768) {
        out += std::string(" ") + name + std::to_string(ca.Value(code));
      }
    }
    if (ca.Has(ZqAT_CharColor) && ca.Value(ZqAT_CharColor) > 0) {
      out += " colour" + Colour(ca.Value(ZqAT_CharColor));
    }
    if (ca.Has(ZqAT_CharBGColor) && ca.Value(ZqAT_CharBGColor) != 0xFFFF &&
        ca.Value(ZqAT_CharBGColor) > 0) {
      out += " background" + Colour(ca.Value(ZqAT_CharBGColor));
    }
    return out;
  }

  std::string Paragraph(TParagraph* p) {
    std::string out = "t" + std::to_string(p->ParagraphType());
    for (const auto& [flag, name] :
         {std::pair{paprNewPage, "newpage"}, std::pair{paprNewSection, "newsection"},
          std::pair{paprIsTable, "cell"}, std::pair{paprNewColumn, "newcolumn"},
          std::pair{paprRowMerge, "rowmerge"}, std::pair{paprRowMergeFirst, "rowmergefirst"},
          std::pair{paprColMerge, "colmerge"}, std::pair{paprColMergeFirst, "colmergefirst"}}) {
      if (p->prop.Contains(flag)) out += std::string(" ") + name;
    }
    if (p->prop.Contains(paprNewSection)) out += Section(p->SectionID);
    if (!p->Name().empty()) out += " name=\"" + Utf8Encode(p->Name()) + "\"";
    if (p->BaseStyleNr() != 0) {
      out += " style=" + Utf8Encode(FProps.ParStyles()->GetStyleName(p->BaseStyleNr()));
    }
    std::string attributes = Attributes(p);
    // A cell merged into the cell before it sits at the merge's right edge,
    // where the first cell draws its right line too: the same line drawn
    // twice is one line, and a file writes a merged cell that has none with
    // the first cell's.
    if (p->prop.Contains(paprColMerge) && p->PrevPar() != nullptr &&
        !p->PrevPar()->prop.Contains(paprColMerge)) {
      const std::string right = ReadbackRightBorder(attributes);
      if (!right.empty() && right == ReadbackRightBorder(Attributes(p->PrevPar()))) {
        attributes.erase(attributes.find(right), right.size());
      }
    }
    out += Numbering(p) + attributes;
    for (int32_t i = 0; i < p->TabstopCount(); ++i) {
      int32_t position = 0;
      TTabKind kind = tkLeft;
      TTabFill fill = tkNoFill;
      int32_t colour = 0;
      p->TabstopGet(i, position, kind, fill, colour);
      out += " tab" + std::to_string(position) + "/" + std::to_string(kind) + "/" +
             std::to_string(fill) + "/" + Colour(colour);
    }
    out += " |";
    std::string current = "\x01";
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (p->IsCharObject(i)) {
        const TZqTextObj* obj = p->GetObjectRef(i);
        out += "<obj" + std::to_string(obj != nullptr ? obj->ObjType() : -1) +
               (obj != nullptr ? " " + Utf8Encode(obj->Name()) + " " + Utf8Encode(obj->Source())
                               : std::string()) +
               ">";
        continue;
      }
      const std::string format = Character(p->CharAttr[static_cast<size_t>(i)], p);
      if (format != current) {
        out += "[" + format + "]";
        current = format;
      }
      out += Utf8Encode(std::u16string(1, p->CharItem[static_cast<size_t>(i)]));
    }
    return out + "|\n";
  }

  // Paragraph attributes by code, borders as the line each side shows;
  // character codes (the end-of-paragraph format) are left to the
  // characters. Without a style a value of 0 is the same as none.
  std::string Attributes(TZqTextStyle* style) {
    std::map<int32_t, int32_t> values;
    for (int32_t i = 0; i < style->_AGetZqAT_Count(); ++i) {
      int32_t code = 0;
      int32_t value = 0;
      style->_AGetZqAT_GetValue(i, code, value);
      if (code >= 17) values[code] = value;
    }
    auto take = [&](int32_t code, int32_t fallbackCode) {
      auto it = values.find(code);
      if (it == values.end()) it = values.find(fallbackCode);
      return it == values.end() ? 0 : it->second;
    };
    std::string out;
    const int32_t flags = values.count(ZqAT_BorderFlags) != 0 ? values[ZqAT_BorderFlags] : 0;
    struct Side {
      const char* name;
      int32_t flag, type, width, colour, padding;
    };
    static constexpr Side kSides[] = {{"left", 1, 60, 66, 72, 24},
                                      {"top", 2, 61, 67, 73, 26},
                                      {"right", 4, 62, 68, 74, 25},
                                      {"bottom", 8, 63, 69, 75, 27}};
    for (const Side& side : kSides) {
      if ((flags & side.flag) == 0 && (flags & 512) == 0) continue;
      out += std::string(" border-") + side.name + "=" +
             std::to_string(take(side.type, ZqAT_BorderType)) + "/" +
             std::to_string(take(side.width, ZqAT_BorderWidth)) + "/" +
             Colour(take(side.colour, ZqAT_BorderColor)) + "/" +
             std::to_string(take(side.padding, ZqAT_PaddingAll));
    }
    const bool styled = style->BaseStyleNr() != 0;
    std::string rest;
    for (const auto& [code, value] : values) {
      if ((code >= 24 && code <= 27) || (code >= 60 && code <= 77) || (code >= 87 && code <= 91) ||
          code == ZqAT_NumberStyle || code == ZqAT_NumberLevel || code == ZqAT_NextStyleName) {
        continue;
      }
      if (!styled && value == 0 && code < 60) continue;
      rest += std::to_string(code) + "=" +
              (ReadbackIsParColourCode(code) ? Colour(value) : std::to_string(value)) + ";";
    }
    if (!rest.empty()) out += " {" + rest + "}";
    return out;
  }

  // The number a paragraph shows, by the numbering style of its level
  // rather than the style's id, which differs between documents. How the
  // number 3 looks stands for the pattern: a reader keeps texts before and
  // after the number as a pattern around it.
  std::string Numbering(TParagraph* p) {
    int32_t level = 0;
    bool skip = false;
    TZqRTFNumberingStyle* style = FProps.NumberStyles()->FindParNumberStyle(p, level, skip);
    if (style == nullptr) return std::string();
    return " number=" + std::to_string(static_cast<int>(style->Style())) + "/" +
           Utf8Encode(style->TextB()) + "/" + Utf8Encode(style->TextA()) + "/" +
           Utf8Encode(style->GetNumberString(3)) + "/" + Utf8Encode(style->Font()) + "/" +
           std::to_string(style->Size()) + "/" + std::to_string(style->Indent()) + "/" +
           (style->Group() > 0 ? "level" + std::to_string(style->LevelInGroup()) : "single") +
           (skip ? "/skip" : "");
  }

  // Names of the styles that paragraphs of the body use, with the styles
  // they are based on or followed by. A style used only in a header or
  // footer gets no entry in the written style sheet.
  void UsedStyles() {
    TZqRTFStyleCollection* sheet = FProps.ParStyles();
    if (sheet == nullptr) return;
    std::vector<TZqRTFStyleElement*> pending;
    for (int32_t i = 0; i < FDoc.Count(); ++i) {
      if (FDoc.GetItem(i)->Kind() != zqIsBody) continue;
      for (TParagraph* p = FDoc.GetItem(i)->_FFirstPar(); p != nullptr; p = p->Next()) {
        if (p->BaseStyleNr() != 0) pending.push_back(sheet->GetStyle(p->BaseStyleNr()));
      }
    }
    while (!pending.empty()) {
      TZqRTFStyleElement* style = pending.back();
      pending.pop_back();
      if (style == nullptr || !FUsedStyles.insert(Utf8Encode(style->Name())).second) continue;
      if (style->GetTextStyle()->BaseStyleNr() != 0) {
        pending.push_back(sheet->GetStyle(style->GetTextStyle()->BaseStyleNr()));
      }
      if (!style->NextStyleName().empty())
        pending.push_back(sheet->GetStyle(style->NextStyleName()));
    }
  }

  std::string Section(int32_t id) {
    TZqRTFSectionProps* section = FDoc.GetSectionProps(id);
    if (section == nullptr) return " nosection";
    return " page" + std::to_string(section->PageWidth()) + "x" +
           std::to_string(section->PageHeight()) + (section->Landscape() ? " landscape" : "") +
           " margins" + std::to_string(section->LeftMargin()) + "," +
           std::to_string(section->RightMargin()) + "," + std::to_string(section->TopMargin()) +
           "," + std::to_string(section->BottomMargin());
  }

  std::string Block(const TZqRTFDataBlock* block) {
    std::string out;
    for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
      int depth = 0;
      for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
      out += std::string(static_cast<size_t>(depth) * 2, ' ') + Paragraph(p);
    }
    return out;
  }

  TZqRTFDataCollectionBase& FDoc;
  TZqRTFProps& FProps;
  std::set<std::string> FUsedStyles;
  UnicodeString FDefaultFont = FProps.GetFontName(0);
  int32_t FDefaultSize = 1100;
};

// A document of its own for each save and load.
struct ReadbackDocument {
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};

  bool Load(const std::string& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    return doc.LoadFromStream(stream, u"RTF", false);
  }
  std::string Save(const std::u16string& options) {
    TZqRTFWriter writer(&doc);
    if (!options.empty()) writer.SetOptions(u"RTF" + options);
    TMemoryStream stream;
    EXPECT_TRUE(
        writer.WriteText(stream, doc.Get(zqIsBody, zqraOnAllPages, u""), 0, 0, nullptr, nullptr));
    return formats_test::StreamBytes(stream);
  }
  std::string Dump(const GeneratorFeatures& features) {
    return ReadbackDump(doc).Document(features.headersAndFooters, features.styles,
                                      features.variables);
  }
};

// Writes one generated document with a code page of the 1250 to 1258 range
// (or the default one) that the reader takes from the file, reads it back
// and compares; reads and saves once more: the bytes stay the same.
void ReadbackCheck(uint32_t seed, const GeneratorFeatures& features) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  ReadbackDocument original;
  DocumentGenerator(original.doc, original.props, seed, features).Build();
  const std::u16string options =
      seed % 10 == 9 ? u"" : u"-codepage" + Utf8Decode(std::to_string(1250 + seed % 10));
  const std::string first = original.Save(options);
  const std::string expected = original.Dump(features);

  ReadbackDocument second;
  ASSERT_TRUE(second.Load(first));
  EXPECT_EQ(second.Dump(features), expected) << first;
  const std::string secondSave = second.Save(options);

  ReadbackDocument third;
  ASSERT_TRUE(third.Load(secondSave));
  EXPECT_EQ(third.Dump(features), expected);
  EXPECT_EQ(third.Save(options), secondSave);
}

// What the reader reads back today: texts of every code page and CJK,
// character formatting, indents, alignment, spacing, line spacing, tabs,
// borders, shading, page breaks and sections with their page formats.
class RtfReadBack : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RtfReadBack, FormattedTextAndSectionsComeBack) {
  ReadbackCheck(GetParam(), GeneratorFeatures::TextOnly());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RtfReadBack, ::testing::Range(1u, 31u));

// The rest of what the writer writes, one switch at a time and then all
// together; each reads back whole.
struct ReadbackFeatureCase {
  const char* name;
  bool GeneratorFeatures::*feature;  // nullptr: every feature
};

void PrintTo(const ReadbackFeatureCase& c, std::ostream* out) { *out << c.name; }

class RtfReadBackFeature : public ::testing::TestWithParam<ReadbackFeatureCase> {};

TEST_P(RtfReadBackFeature, ComesBack) {
  const ReadbackFeatureCase& c = GetParam();
  GeneratorFeatures features = GeneratorFeatures::TextOnly();
  if (c.feature != nullptr) {
    features.*c.feature = true;
  } else {
    features = GeneratorFeatures::All();
  }
  for (uint32_t seed = 1; seed <= 30 && !HasFatalFailure(); ++seed) ReadbackCheck(seed, features);
}

// The seeds that the cases above run give tables of every kind the
// generator makes: merges across and down, nested tables, and a table that
// opens the document. A change of the generator that lost one would leave
// its read-back untested.
TEST(RtfReadBackTables, SeedsCoverMergesAndNestedTables) {
  GeneratorFeatures features = GeneratorFeatures::TextOnly();
  features.tables = true;
  std::map<std::string, int> found;
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    ReadbackDocument doc;
    DocumentGenerator(doc.doc, doc.props, seed, features).Build();
    const std::string dump = doc.Dump(features);
    for (const char* what : {" colmergefirst", " colmerge ", " rowmergefirst", " rowmerge ",
                             "\n      t6", "range0 \nt6"}) {
      if (dump.find(what) != std::string::npos) ++found[what];
    }
  }
  EXPECT_GT(found[" colmergefirst"], 0);
  EXPECT_GT(found[" colmerge "], 0);
  EXPECT_GT(found[" rowmergefirst"], 0);
  EXPECT_GT(found[" rowmerge "], 0);
  EXPECT_GT(found["\n      t6"], 0) << "a table nested in a cell";
  EXPECT_GT(found["range0 \nt6"], 0) << "a table that opens the document";
}

// Cells get background colours only with colours on: tables with them
// come back too, and the seeds give such cells.
TEST(RtfReadBackTables, CellColoursComeBack) {
  GeneratorFeatures features = GeneratorFeatures::TextOnly();
  features.tables = true;
  features.fontsAndColours = true;
  int coloured = 0;
  for (uint32_t seed = 1; seed <= 30 && !::testing::Test::HasFatalFailure(); ++seed) {
    ReadbackCheck(seed, features);
    ReadbackDocument doc;
    DocumentGenerator(doc.doc, doc.props, seed, features).Build();
    if (doc.Dump(features).find("50=#FFEEDD;") != std::string::npos) ++coloured;
  }
  EXPECT_GT(coloured, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Features, RtfReadBackFeature,
    ::testing::Values(ReadbackFeatureCase{"FontsAndColours", &GeneratorFeatures::fontsAndColours},
                      ReadbackFeatureCase{"Styles", &GeneratorFeatures::styles},
                      ReadbackFeatureCase{"Numbering", &GeneratorFeatures::numbering},
                      ReadbackFeatureCase{"Tables", &GeneratorFeatures::tables},
                      ReadbackFeatureCase{"Fields", &GeneratorFeatures::fields},
                      ReadbackFeatureCase{"Bookmarks", &GeneratorFeatures::bookmarks},
                      ReadbackFeatureCase{"Hyperlinks", &GeneratorFeatures::hyperlinks},
                      ReadbackFeatureCase{"HeadersAndFooters",
                                          &GeneratorFeatures::headersAndFooters},
                      ReadbackFeatureCase{"Variables", &GeneratorFeatures::variables},
                      ReadbackFeatureCase{"Everything", nullptr}),
    [](const ::testing::TestParamInfo<ReadbackFeatureCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
