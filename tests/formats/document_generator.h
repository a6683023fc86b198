// A seeded generator of documents that hold every kind of content the
// writers know: styles, runs in many scripts, lists, tables with merges and
// nesting, fields, bookmarks, links, headers, footers and variables. The same
// seed and features give the same document, so a failing seed can be rerun.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/strutils.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyle.h"
#include "tests/model/embedded_test_support.h"

namespace formats_test {

// Texts that test escaping and code pages: braces, backslashes, semicolons,
// letters of the code pages 1250 to 1258 and CJK.
inline const std::vector<std::u16string>& GeneratorTexts() {
  static const std::vector<std::u16string> texts = {
      u"plain text",
      u"braces {open} and }close{",
      u"back\\slash and semi;colon",
      u"\u0141\u00F3d\u017A \u010Ce\u0161tina",         // 1250
      u"\u041F\u0440\u0438\u0432\u0435\u0442",          // 1251
      u"caf\u00E9 \u00BD \u20AC \u00B1",                // 1252
      u"\u0391\u03B8\u03AE\u03BD\u03B1",                // 1253
      u"\u0130stanbul \u011F\u015F",                    // 1254
      u"\u05E9\u05DC\u05D5\u05DD",                      // 1255
      u"\u0645\u0631\u062D\u0628\u0627",                // 1256
      u"R\u012Bga \u0160iauliai",                       // 1257
      u"Vi\u1EC7t Nam \u0111\u1ED3ng",                  // 1258
      u"\u6F22\u5B57 \u304B\u306A \uD55C\uAD6D\uC5B4",  // CJK
      u"tab\there",
  };
  return texts;
}

// What generated documents hold besides text, character and paragraph
// formatting, tabs, borders, shading, line spacing, page breaks and
// sections. Everything is on for the writer's own checks; a read-back
// test switches off what the RTF reader cannot read back yet.
struct GeneratorFeatures {
  bool fontsAndColours = true;  // fonts of runs; text, background, shading and border colours
  bool styles = true;           // paragraph styles
  bool numbering = true;        // outline groups and simple numbering
  bool tables = true;           // tables with merged cells and nested tables
  bool fields = true;           // merge fields
  bool bookmarks = true;
  bool hyperlinks = true;
  bool headersAndFooters = true;
  bool variables = true;  // information and user properties
  // Added for the markup writers; off by default, so that the documents of
  // earlier seeds stay as they were.
  bool markupText = false;        // texts and names with '"', '<', '&' and beyond U+FFFF
  bool images = false;            // small PNG images in some paragraphs
  bool emptyMergedCells = false;  // merged cells hold no text of their own
  // Added for the DOCX writer, off by default like the ones above.
  bool footnotes = false;        // footnote objects with blocks of their own
  bool textBoxes = false;        // text boxes holding a paragraph
  bool columns = false;          // the last section in two columns
  bool allHeaderRanges = false;  // headers and footers of first and even pages too

  static GeneratorFeatures All() { return {}; }
  static GeneratorFeatures TextOnly() {
    return {false, false, false, false, false, false, false, false, false};
  }
};

// Builds a document of the content the RTF writer writes, chosen by seed
// within the features asked for. The same seed and features give the same
// document.
class DocumentGenerator {
public:
  DocumentGenerator(TZqRTFDataCollectionBase& doc, TZqRTFProps& props, uint32_t seed,
                    GeneratorFeatures features = GeneratorFeatures::All())
      : FDoc(doc), FProps(props), FRandom(seed), FFeatures(features) {}

  void Build() {
    if (FFeatures.styles || FFeatures.numbering) MakeStyles();
    if (FFeatures.variables) MakeVariables();
    TZqRTFDataBlock* body = FDoc.Get(zqIsBody, zqraOnAllPages, u"");
    const int paragraphs = 6 + Pick(8);
    for (int i = 0; i < paragraphs; ++i) {
      switch (Pick(9)) {
        case 0:
          if (FFeatures.tables) {
            Tabled(body);
          } else {
            Paragraph(body);
          }
          break;
        case 1:
          if (FFeatures.numbering) {
            Numbered(body);
          } else {
            Paragraph(body);
          }
          break;
        case 2:
          Paragraph(body)->prop.Include(paprNewPage);
          break;
        default:
          Paragraph(body);
      }
    }
    TParagraph* sectionStart = Paragraph(body);
    sectionStart->prop.Include(paprNewSection);
    sectionStart->prop.Include(paprNewPage);
    if (FFeatures.columns) {
      sectionStart->ASet(ZqAT_COLUMNS, 2);
      sectionStart->ASet(ZqAT_COLUMN_X, 360 * (1 + Pick(2)));
    }
    TZqRTFSectionProps* section = FDoc.AddSectionProps();
    sectionStart->SectionID = section->SectionID();
    PageFormat(section);
    Paragraph(body);
    if (FFeatures.headersAndFooters) HeadersAndFooters();
  }

private:
  int Pick(int n) { return static_cast<int>(FRandom() % static_cast<uint32_t>(n)); }
  const std::u16string& Text() {
    if (FFeatures.markupText) {
      static const std::vector<std::u16string> markup = {
          u"say \"quoted\" <tag> & more", u"astral \U0001F600 \U00020BB7 signs",
          u"a < b && c > d"};
      const int n = Pick(static_cast<int>(GeneratorTexts().size() + markup.size()));
      return n < static_cast<int>(GeneratorTexts().size())
                 ? GeneratorTexts()[static_cast<size_t>(n)]
                 : markup[static_cast<size_t>(n) - GeneratorTexts().size()];
    }
    return GeneratorTexts()[Pick(static_cast<int>(GeneratorTexts().size()))];
  }
  // A name, with markup characters when they are asked for.
  std::u16string Named(const std::u16string& name) const {
    return FFeatures.markupText ? name + u" \"q\" <&>" : name;
  }

  uint32_t RandomAttr() {
    TZqCharAttr record;
    const bool fonts = FFeatures.fontsAndColours;
    switch (Pick(9)) {
      case 0:
        return 0;
      case 1:
        record.Set(ZqAT_CharStyleMask, 1);
        record.Set(ZqAT_CharStyleON, 1);
        break;
      case 2:
        record.Set(ZqAT_CharStyleMask, 2 | 4);
        record.Set(ZqAT_CharStyleON, 2 | 4);
        record.Set(ZqAT_UnderlineMode, 6);
        break;
      case 3:
        if (fonts) record.Set(ZqAT_CharColor, FProps.AddColor(0x2040C0));
        record.Set(ZqAT_CharFontSize, 1400);
        break;
      case 4:
        if (fonts) record.Set(ZqAT_CharFont, FProps.AddFontName(u"Courier {New}"));
        record.Set(ZqAT_CharSpacing, 20);
        break;
      case 5:
        // Struck out, raised, small capitals.
        record.Set(ZqAT_CharStyleMask, ZqStyleBit(afsStrikeOut) | ZqStyleBit(afsSmallCaps));
        record.Set(ZqAT_CharStyleON, ZqStyleBit(afsStrikeOut) | ZqStyleBit(afsSmallCaps));
        record.Set(ZqAT_CharLevel, 32768 + 4);
        break;
      case 6:
        record.Set(ZqAT_CharStyleMask, ZqStyleBit(afsSuper) | ZqStyleBit(afsUnderline));
        record.Set(ZqAT_CharStyleON, ZqStyleBit(afsSuper) | ZqStyleBit(afsUnderline));
        record.Set(ZqAT_UnderlineMode, 17);
        record.Set(ZqAT_CharFontSize, 900);
        break;
      case 7:
        record.Set(ZqAT_CharStyleMask, 1 | 2);
        record.Set(ZqAT_CharStyleON, 1 | 2);
        record.Set(ZqAT_CharSpacing, 32768 + 10);
        break;
      default:
        if (fonts) {
          record.Set(ZqAT_CharFont, FProps.AddFontName(u"MS \u660E\u671D"));
          record.Set(ZqAT_CharBGColor, FProps.AddColor(0xE0E0E0));
        }
        record.Set(ZqAT_CharLevel, 6);
    }
    return static_cast<uint32_t>(FProps.Attributes()->GetIndex(record));
  }

  // The second section's own page (a size, margins, sometimes landscape),
  // or a landscape page of the whole document.
  void PageFormat(TZqRTFSectionProps* section) {
    const int choice = Pick(4);
    if (choice == 0) return;
    if (choice < 3) {
      TZqRTFSectionPropsSelect select;
      select.Include(zqsec_PageSize);
      select.Include(zqsec_Margins);
      section->Setselect(select);
    }
    // Without a selection of its own the section changes the document's
    // page.
    if (choice == 1) {
      section->SetLogPageWidth(11906);
      section->SetLogPageHeight(16838);
      section->SetLeftMargin(1134);
      section->SetRightMargin(1134);
      section->SetTopMargin(1417);
      section->SetBottomMargin(1134);
    } else {
      section->SetLogPageWidth(12240);
      section->SetLogPageHeight(15840);
      section->SetLandscape(true);
      section->SetLeftMargin(720);
      section->SetRightMargin(720);
    }
  }

  void MakeStyles() {
    TZqRTFStyleCollection* styles = FProps.ParStyles();
    TZqTextStyle* heading = styles->AddStyle(u"Heading {1}", ZqStyleUsedByAll);
    heading->ASet(ZqAT_SpaceBefore, 240);
    heading->ASet(ZqAT_ParIsOutline, 1);
    heading->ASetAddCharStyle(1);
    FStyles.push_back(styles->GetID(u"Heading {1}"));
    TZqTextStyle* quote = styles->AddStyle(u"Quote\\Block;x", ZqStyleUsedByAll);
    quote->ASet(ZqAT_IndentLeft, 720);
    quote->ASet(ZqAT_Alignment, 3);
    FStyles.push_back(styles->GetID(u"Quote\\Block;x"));
    // A style based on the heading, followed by the quote; the heading is
    // followed by it, so it goes with the heading even where no paragraph
    // uses it.
    TZqTextStyle* sub = styles->AddStyle(u"Sub {heading}", ZqStyleUsedByAll);
    sub->ASetBaseStyle(styles->GetID(u"Heading {1}"));
    sub->ASet(ZqAT_IndentLeft, 360);
    styles->GetStyle(u"Sub {heading}")->SetNextStyleName(u"Quote\\Block;x");
    styles->GetStyle(u"Heading {1}")->SetNextStyleName(u"Sub {heading}");
    FStyles.push_back(styles->GetID(u"Sub {heading}"));
    // A character style that some runs take.
    styles->AddStyle(u"Strong {x}", ZqStyleUsedByAll)->ASetAddCharStyle(ZqStyleBit(afsItalic));
    styles->GetStyle(u"Strong {x}")->SetKind(zqIsCharStyle);
    FCharStyle = styles->GetID(u"Strong {x}");
    TZqNumberGroupItems items{};
    FGroupStyle = FProps.NumberStyles()->NewOutlineGroup({}, items, 0) > 0 && items[0] != nullptr
                      ? items[0]->Number()
                      : 0;
    FSingleStyle =
        FProps.NumberStyles()->AddNumberStyle(zq_1, u"{", u"}\\", u"Arial", 360, 0, false, 0, 0);
  }

  void MakeVariables() {
    TZqRTFExtraDataCollection* vars = FDoc.RTFVariables();
    if (vars == nullptr) return;
    vars->AddString(u"Title", u"A {title}; with \\ escapes", false);
    vars->AddString(u"MyProperty", u"value \u00E9", false);
  }

  // Single, thick, shadowed and double lines. Type 1 (no line of its own)
  // is written as \brdrnil, which readers take as no word at all.
  static constexpr int32_t kLineTypes[] = {0, 2, 3, 4};

  void Decorate(TParagraph* par) {
    switch (Pick(9)) {
      case 0:
        par->ASet(ZqAT_IndentLeft, 360 * (1 + Pick(3)));
        par->ASet(ZqAT_IndentFirst, -180);
        break;
      case 1:
        par->TabstopAdd(1440, tkRight, tkDots, 0);
        par->TabstopAdd(2880, tkDecimal, tkNoFill, 0);
        break;
      case 2:
        par->ASet(ZqAT_BorderFlags, 15);
        par->ASet(ZqAT_BorderType, kLineTypes[Pick(4)]);
        par->ASet(ZqAT_BorderWidth, 15);
        break;
      case 3:
        if (FFeatures.fontsAndColours) par->ASet(ZqAT_BGColor, FProps.AddColor(0xCCFFCC));
        par->ASet(ZqAT_ShadingValue, 20);
        break;
      case 4:
        if (FFeatures.styles) {
          par->ASetBaseStyle(FStyles[static_cast<size_t>(Pick(static_cast<int>(FStyles.size())))]);
        } else {
          par->ASet(ZqAT_IndentRight, 567);
        }
        break;
      case 5:
        par->ASet(ZqAT_Alignment, 1 + Pick(3));
        par->ASet(ZqAT_SpaceBefore, 120);
        par->ASet(ZqAT_SpaceAfter, 60 * (1 + Pick(3)));
        break;
      case 6:
        // Bottom border only, of its own type and width.
        par->ASet(ZqAT_BorderFlags, 8);
        par->ASet(ZqAT_BorderTypeB, 4);
        par->ASet(ZqAT_BorderWidthB, 30);
        break;
      case 7:
        par->ASet(ZqAT_SpaceBetween, 360);
        break;
      default:
        par->ASet(ZqAT_LineHeight, 150);
    }
  }

  // The closing half of the pair that ends the paragraph carries the
  // opening half's name and source, as the document's object list keeps
  // them: a field or bookmark is written once, by its name, so a closing
  // half of other (or no) name and source cannot be stored apart.
  static void NameClosingHalf(TParagraph* par) {
    TZqTextObj* closing = par->GetObjectRef(par->CharCount - 1);
    const TZqTextObj* opening = closing != nullptr ? closing->StartTag() : nullptr;
    if (opening == nullptr) return;
    closing->SetName(opening->Name());
    closing->SetSource(opening->Source());
  }

  void Objects(TParagraph* par) {
    switch (Pick(5)) {
      case 0: {
        if (!FFeatures.fields) break;
        TZqTextObj* field = par->AppendNewObjectPair(zqobjMergeField, u"result", 0);
        field->SetName(Named(u"Last {Name}"));
        field->SetSource(u"\\* MERGEFORMAT");
        NameClosingHalf(par);
        break;
      }
      case 1: {
        if (!FFeatures.bookmarks) break;
        TZqTextObj* mark = par->AppendNewObjectPair(zqobjBookmark, u"marked", 0);
        mark->SetName(
            Named(u"Mark_" + std::u16string(1, static_cast<char16_t>(u'A' + Pick(26)))));
        NameClosingHalf(par);
        break;
      }
      case 2: {
        if (!FFeatures.hyperlinks) break;
        TZqTextObj* link = par->AppendNewObjectPair(zqobjHyperlink, u"a link", 0);
        link->SetSource(FFeatures.markupText ? u"https://example.org/a?b=1&c=\"d\"<e>"
                                             : u"https://example.org/a?b={c}");
        NameClosingHalf(par);
        break;
      }
      default:
        break;
    }
  }

  TParagraph* Paragraph(TZqRTFDataBlock* block) {
    TParagraph* par = block->AppendNewPar(true);
    const int runs = 1 + Pick(3);
    for (int r = 0; r < runs; ++r) par->Insert(par->CharCount, Text(), RandomAttr());
    // Every third paragraph ends in a run of the character style; by count,
    // so the random choices of the other features stay as they are.
    if (FFeatures.styles && ++FParagraphs % 3 == 0) {
      TZqCharAttr record;
      record.Set(ZqAT_CharStyleSheet, FCharStyle);
      par->Insert(par->CharCount, u" strong {text}",
                  static_cast<uint32_t>(FProps.Attributes()->GetIndex(record)));
    }
    Decorate(par);
    Objects(par);
    if (FFeatures.images && Pick(4) == 0) {
      TZqTextObj* image = par->AppendNewObject(zqobjImage, 0);
      TMemoryStream png;
      embedded_test::Fill(png, embedded_test::PngBytes());
      image->LoadObjFromStream(u"PNG", &png, &FDoc);
    }
    if (FFeatures.footnotes && Pick(4) == 0) {
      const UnicodeString name = u"FOOT_" + IntToStr(++FFootnotes);
      TZqTextObj* note = par->AppendNewObject(zqobjFootnote, 0);
      note->SetName(name);
      FDoc.Append(zqIsFootnote, zqraOnAllPages, name)->FirstPar()->Insert(0, u"note " + Text(), 0);
    }
    if (FFeatures.textBoxes && Pick(5) == 0) {
      TZqTextObj* holder = par->AppendNewObject(zqobjImage, 0);
      auto box = std::make_unique<TZqORTFTextBox>(&FDoc);
      box->MakeUniqueName();
      const UnicodeString name = box->objname();
      holder->SetObjRef(box.release());
      holder->SetWidth(2880);
      holder->SetHeight(720);
      FDoc.Get(zqIsOwnerSelected, zqraNamed, name)->FirstPar()->Insert(0, u"boxed " + Text(), 0);
    }
    return par;
  }

  void Numbered(TZqRTFDataBlock* block) {
    for (int level = 1; level <= 3; ++level) {
      TParagraph* par = block->AppendNewPar(true);
      par->Insert(0, Text(), 0);
      if (FGroupStyle != 0 && Pick(2) == 0) {
        par->ASet(ZqAT_NumberStyle, FGroupStyle);
        par->ASet(ZqAT_NumberLevel, level);
      } else {
        par->ASet(ZqAT_NumberStyle, FSingleStyle);
      }
    }
  }

  void Tabled(TZqRTFDataBlock* block) {
    // A table may open the document: it then takes the place of the
    // block's first paragraph.
    if (block->LastPar() == nullptr) block->AppendNewPar(true);
    TParagraph* table = block->CreateTable();
    table->SetName(u"Table {" + std::u16string(1, static_cast<char16_t>(u'0' + Pick(10))) + u"}");
    const int rows = 2 + Pick(2);
    for (int r = 0; r < rows; ++r) {
      TParagraph* row = table->AppendNewRow(true);
      if (Pick(2) == 0) row->ASet(ZqAT_BoxMinHeight, 300);
      for (int c = 0; c < 3; ++c) {
        TParagraph* cell = row->AppendNewCell(true);
        cell->Insert(0, Text(), RandomAttr());
        cell->ASet(ZqAT_COLWIDTH, 1200 + 100 * c);
        if (Pick(4) == 0) {
          cell->ASet(ZqAT_BorderFlags, 15);
          if (FFeatures.fontsAndColours) cell->ASet(ZqAT_BGColor, FProps.AddColor(0xFFEEDD));
        }
      }
      TParagraph* first = row->ChildPar();
      if (r == 1 && Pick(2) == 0) {
        table->ChildPar()->ChildPar()->prop.Include(paprRowMergeFirst);
        first->prop.Include(paprRowMerge);
        if (FFeatures.emptyMergedCells) first->SetWideText(u"");
      }
      if (r == 0 && Pick(2) == 0) {
        first->prop.Include(paprColMergeFirst);
        first->NextPar()->prop.Include(paprColMerge);
        if (FFeatures.emptyMergedCells) first->NextPar()->SetWideText(u"");
      }
      if (r > 0 && Pick(3) == 0) {
        // A nested table in the last cell.
        TParagraph* cell = row->ChildPar()->NextPar()->NextPar();
        TParagraph* inner = cell->AppendNewTable(true);
        TParagraph* innerRow = inner->AppendNewRow(true);
        innerRow->AppendNewCell(true)->Insert(0, Text(), 0);
        innerRow->AppendNewCell(true)->Insert(0, u"{n}", 0);
      }
    }
  }

  void HeadersAndFooters() {
    TZqRTFDataBlock* header = FDoc.Get(zqIsHeader, zqraOnAllPages, u"");
    header->AppendNewPar(true)->Insert(0, u"Header {x} \\ " + Text(), 0);
    TZqRTFDataBlock* footer = FDoc.Get(zqIsFooter, zqraNotOnLastPage, u"Foot;er {1}");
    footer->AppendNewPar(true)->Insert(0, u"Footer " + Text(), RandomAttr());
    if (FFeatures.allHeaderRanges) {
      FDoc.Get(zqIsHeader, zqraOnFirstPage, u"")->AppendNewPar(true)->Insert(0, u"First " + Text(), 0);
      FDoc.Get(zqIsFooter, zqraOnEvenPages, u"")->AppendNewPar(true)->Insert(0, u"Even " + Text(), 0);
    }
  }

  TZqRTFDataCollectionBase& FDoc;
  TZqRTFProps& FProps;
  std::mt19937 FRandom;
  GeneratorFeatures FFeatures;
  std::vector<int32_t> FStyles;
  int32_t FGroupStyle = 0;
  int32_t FSingleStyle = 0;
  int32_t FCharStyle = 0;
  int FParagraphs = 0;
  int FFootnotes = 0;
};

}  // namespace formats_test
