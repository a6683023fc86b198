/*
 * Checks how a paragraph finds its attributes: in its own cells, its base style, its ancestors in
 * the tree and the style of the text block. Characters carry a 32-bit entry instead, whose low
 * bits are an index into a table of attribute records and whose top byte holds flags; sweeps over
 * the text must change the one and keep the other. The rest deals with values computed from
 * attributes, namely spacing in pixels, the indents of border groups and the texts of numbered
 * paragraphs, which can depend on the paragraphs before them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "paragraph_test_support.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqInheritedMemo.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

using paragraph_test::Document;

class ParagraphAttr : public Document {
protected:
  // A paragraph style with the given cells; answers its number.
  int32_t Style(const UnicodeString& name,
                std::initializer_list<std::pair<int32_t, int32_t>> cells) {
    TZqTextStyle* style = props.ParStyles()->AddStyle(name, ZqStyleUsedByAll);
    for (const auto& [code, value] : cells) style->ASet(code, value);
    return props.ParStyles()->GetID(name);
  }
  // Folds failure into -1, which works as long as no test stores -1. AGetInherited begins with the
  // paragraph itself, so a paragraph's own value counts as an answer, too.
  static int32_t Inherited(TParagraph* par, int32_t code) {
    int32_t value = -1;
    return par->AGetInherited(code, value) ? value : -1;
  }
};

TEST_F(ParagraphAttr, InheritanceAndItsExclusions) {
  TParagraph* parent = AddTop(u"parent");
  TParagraph* child = parent->AppendChild(NewPar(u"child"));
  for (int32_t code : {ZqAT_IndentLeft, ZqAT_Alignment, ZqAT_ShadingType, ZqAT_PAR_NAME,
                       ZqAT_SpaceAfter, ZqAT_VertAlignment}) {
    parent->ASet(code, 7);
  }
  EXPECT_EQ(Inherited(child, ZqAT_IndentLeft), 7);
  EXPECT_EQ(Inherited(child, ZqAT_ShadingType), 7);
  child->ASet(ZqAT_FGColor, 3);  // own shading colours stop the pattern
  EXPECT_EQ(Inherited(child, ZqAT_ShadingType), -1);
  EXPECT_EQ(Inherited(child, ZqAT_PAR_NAME), -1);
  EXPECT_EQ(Inherited(child, ZqAT_Alignment), -1);  // only in a tree of divisions
  doc.SetFormatOptionsEx2(zqUseDIVTree);
  EXPECT_EQ(Inherited(child, ZqAT_Alignment), 7);

  int32_t value = 0;
  EXPECT_TRUE(child->AGetInheritedFromPar(ZqAT_PAR_NAME, value));  // names pass there
  // The two lookups stop at different ancestors: an XML top level paragraph ends AGetInherited but
  // not AGetInheritedFromPar, while a text box paragraph ends the latter. The type is put back
  // afterwards because the tables below hang under the same parent.
  parent->SetParagraphType(zqIsXMLTopLevel);
  EXPECT_EQ(Inherited(child, ZqAT_IndentLeft), -1);
  EXPECT_TRUE(child->AGetInheritedFromPar(ZqAT_IndentLeft, value));
  parent->SetParagraphType(zqIsTextBoxPar);
  EXPECT_FALSE(child->AGetInheritedFromPar(ZqAT_IndentLeft, value));
  parent->SetParagraphType(zqIsSTDPar);

  // Cells keep their own indents, spacing and alignment; tables their
  // alignment.
  TParagraph* table = TParagraph::CreateTable(parent);
  TParagraph* row = table->AppendNewRow(true);
  TParagraph* cell = row->AppendNewCell(true);
  TParagraph* inner = cell->AppendChild(NewPar(u"inner"));
  table->ASet(ZqAT_PaddingAll, 45);
  table->ASet(ZqAT_SpaceAfter, 99);
  row->ASet(ZqAT_VertAlignment, 1);
  EXPECT_EQ(Inherited(inner, ZqAT_PaddingAll), 45);
  EXPECT_EQ(Inherited(cell, ZqAT_SpaceAfter), -1);
  EXPECT_EQ(Inherited(cell, ZqAT_VertAlignment), -1);
  // The row's own 1 wins over the 7 that parent still holds, while the cell below it gets neither.
  EXPECT_EQ(Inherited(row, ZqAT_VertAlignment), 1);
  TParagraph* nested = TParagraph::CreateTable(cell);
  cell->ASet(ZqAT_VertAlignment, 2);
  EXPECT_EQ(Inherited(nested, ZqAT_VertAlignment), -1);
  EXPECT_EQ(Inherited(nested, ZqAT_PaddingAll), 45);
  // With this option the table's padding of 45 no longer reaches the text in the cell, and
  // AGetInheritedFromCell has nothing to give until the cell itself defines the code, here with
  // 30.
  doc.SetFormatOptions(doc.FormatOptions() | zqDontInheritCellAttr);
  EXPECT_EQ(Inherited(inner, ZqAT_PaddingAll), -1);
  EXPECT_EQ(inner->AGetInheritedFromCell(ZqAT_PaddingAll, value), false);
  cell->ASet(ZqAT_PaddingAll, 30);
  EXPECT_TRUE(inner->AGetInheritedFromCell(ZqAT_PaddingAll, value));
  EXPECT_EQ(value, 30);

  // The block style serves paragraphs without a style of their own.
  body->SetStyleNr(Style(u"Block", {{ZqAT_IndentRight, 11}}));
  TParagraph* plain = AddTop(u"plain");
  EXPECT_EQ(Inherited(plain, ZqAT_IndentRight), 11);
  // A base style of its own shuts out the block style even though it defines nothing, so the 11 is
  // gone rather than used as a fallback.
  plain->ASetBaseStyle(Style(u"Own", {}));
  EXPECT_EQ(Inherited(plain, ZqAT_IndentRight), -1);
}

// With a memo, every paragraph of a nested tree answers as without one,
// through cells, rows, tables, exclusions and the block style; the answers
// stay as they were while the memo is in use and the document unchanged.
TEST_F(ParagraphAttr, InheritedValuesThroughAMemoAreTheSame) {
  body->SetStyleNr(Style(u"Block", {{ZqAT_IndentRight, 11}}));
  TParagraph* top = AddTop(u"top");
  top->ASet(ZqAT_CharColor, 5);
  top->ASet(ZqAT_SpaceAfter, 8);
  top->ASet(ZqAT_Alignment, 2);
  std::vector<TParagraph*> all{top};
  TParagraph* at = top;
  // Each level adds a table, a row, a cell and an inner paragraph below the last one, which makes
  // 161 paragraphs with top. The values set on some levels interrupt the climb at different
  // depths: cells at levels 3, 10, 17 and so on, tables at 5, 16 and so on.
  for (int level = 0; level < 40; ++level) {
    TParagraph* table = TParagraph::CreateTable(at);
    TParagraph* row = table->AppendNewRow(true);
    TParagraph* cell = row->AppendNewCell(true);
    if (level % 7 == 3) cell->ASet(ZqAT_CharColor, level);
    if (level % 11 == 5) table->ASet(ZqAT_PaddingAll, level);
    TParagraph* inner = cell->AppendChild(NewPar(u"inner"));
    if (level == 20) inner->ASetBaseStyle(Style(u"Own", {}));
    all.insert(all.end(), {table, row, cell, inner});
    at = inner;
  }
  const std::vector<int32_t> codes{ZqAT_CharColor, ZqAT_SpaceAfter, ZqAT_Alignment,
                                   ZqAT_PaddingAll, ZqAT_IndentRight, ZqAT_VertAlignment};
  // Lists the answers paragraph by paragraph, all codes of one before the next, so the answer for
  // paragraph p and code c lies at p * codes.size() + c.
  auto answers = [&] {
    std::vector<int32_t> out;
    for (TParagraph* p : all) {
      for (const int32_t code : codes) out.push_back(Inherited(p, code));
    }
    return out;
  };
  const std::vector<int32_t> plain = answers();
  TZqInheritedMemo memo;
  {
    // The memo is in use as long as this scope lives. The inner block ends it before the last
    // check, which must see the new colour.
    const TZqInheritedMemoScope scope(memo);
    // From the innermost paragraph first, then every one again.
    for (const int32_t code : codes) Inherited(all.back(), code);
    EXPECT_EQ(answers(), plain);
    top->ASet(ZqAT_CharColor, 6);
    EXPECT_EQ(Inherited(all.back(), ZqAT_CharColor), plain[(all.size() - 1) * codes.size()]);
  }
  // Without the scope the model answers anew.
  EXPECT_EQ(Inherited(top, ZqAT_CharColor), 6);
}

TEST_F(ParagraphAttr, FlagsNeutralValuesColoursAndKeep) {
  TParagraph* parent = AddTop(u"p");
  TParagraph* child = parent->AppendChild(NewPar(u"c"));
  parent->ASet(ZqAT_ParFlags, 0x10);
  child->ASetBaseStyle(Style(u"Flags", {{ZqAT_ParFlags, 0x01}}));
  child->ASet(ZqAT_ParFlags, 0x04);
  int32_t flags = 0;
  // Flags are collected rather than overridden: 0x10 from the parent, 0x01 from the style and 0x04
  // from the paragraph combine to 0x15.
  EXPECT_TRUE(child->AGetAllInheritedFlags(ZqAT_ParFlags, flags));
  EXPECT_EQ(flags, 0x15);

  child->ASetNeutral(ZqAT_IndentLeft, 0);  // nothing to override
  EXPECT_FALSE(child->AHasAttrib(ZqAT_IndentLeft));
  parent->ASet(ZqAT_IndentLeft, 720);
  // Now the 0 has to be stored, since without it the parent's 720 would show through.
  child->ASetNeutral(ZqAT_IndentLeft, 0);
  EXPECT_EQ(child->AGetDef(ZqAT_IndentLeft, -1), 0);
  child->ASetNeutral(ZqAT_IndentLeft, 5);
  EXPECT_EQ(child->AGetDef(ZqAT_IndentLeft, -1), 5);

  int32_t fg = -1;
  int32_t bg = -1;
  EXPECT_FALSE(child->AGetFBBGCOlor(fg, bg));
  parent->ASet(ZqAT_BGColor, 4);
  EXPECT_TRUE(child->AGetFBBGCOlor(fg, bg));
  EXPECT_EQ(bg, 4);
  EXPECT_EQ(fg, 0);
  parent->SetParagraphType(zqIsReportGroup);
  EXPECT_FALSE(child->AGetFBBGCOlor(fg, bg));

  // A table keeps with the next paragraph when its first cell does.
  TParagraph* table = TParagraph::CreateTable(AddTop(u"x"));
  TParagraph* cell = table->AppendNewRow(true)->AppendNewCell(true);
  EXPECT_FALSE(table->AGetParKeep(true));
  cell->ASet(ZqAT_ParKeepN, 1);
  EXPECT_TRUE(table->AGetParKeep(true));
  EXPECT_FALSE(table->AGetParKeep(false));
}

TEST_F(ParagraphAttr, SweepsKeepFlagBytes) {
  const uint32_t bold = Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}});
  TParagraph* par = AddTop();
  par->Insert(0, u"ab", bold | 0x81000000u);
  par->SetLoadedCharAttr(bold | 0x02000000u);
  par->ASet(ZqAT_CharFontSize, 1400);

  par->ASetAttrInAllCharsAttr(ZqAT_CharColor, 5);
  EXPECT_EQ(par->CharAttr[0] & 0xFF000000u, 0x81000000u);
  EXPECT_EQ(Record(par->CharAttr[1]).Value(ZqAT_CharColor), 5);
  EXPECT_EQ(par->LoadedCharAttr() & 0xFF000000u, 0u);  // the loaded entry keeps no flags
  EXPECT_TRUE(Record(par->LoadedCharAttr()).Has(ZqAT_CharColor));
  par->ASetAttrInAllCharsAttr(ZqAT_IndentLeft, 5);     // not a character code
  // Values in an attribute record are 16 bits wide, so 70000 does not fit and the 5 from the first
  // sweep stays.
  par->ASetAttrInAllCharsAttr(ZqAT_CharColor, 70000);  // too large: left alone
  EXPECT_EQ(Record(par->CharAttr[1]).Value(ZqAT_CharColor), 5);

  // Index 0 stands for no attributes, so with the flags kept each entry is exactly 0x81000000. The
  // call also drops the paragraph's own font size of 1400.
  par->ClearCharAttributes(true);
  EXPECT_EQ(par->CharAttr[0], 0x81000000u);
  EXPECT_EQ(par->CharAttr[1], 0x81000000u);
  EXPECT_FALSE(par->AHasAttrib(ZqAT_CharFontSize));
  EXPECT_TRUE(par->prop.Contains(paprMustInit));
}

TEST_F(ParagraphAttr, RemovingWhatAStyleDefines) {
  TZqTextStyle style(&props);
  style.ASet(ZqAT_CharFontSize, 1200);
  style.ASet(ZqAT_CharColor, 3);
  style.ASet(ZqAT_CharStyleMask, 1 | 4);  // bold and underline decided
  style.ASet(ZqAT_CharStyleON, 1);        // bold on, underline off
  const uint32_t matching = Attr({{ZqAT_CharFontSize, 1200},
                                  {ZqAT_CharColor, 3},
                                  {ZqAT_CharStyleMask, 1 | 2},
                                  {ZqAT_CharStyleON, 1 | 2},
                                  {ZqAT_UnderlineMode, 2}});
  const uint32_t other = Attr({{ZqAT_CharFontSize, 1000}, {ZqAT_CharColor, 3}});

  TParagraph* a = AddTop();
  a->Insert(0, u"xx", matching | 0x01000000u);
  a->Insert(2, u"y", other);
  // With true, a size or colour goes only where its value matches the style, so the 1000 on y
  // stays; the sweep with false further down removes it despite the difference. Style bits are
  // compared one at a time: the text decides 1 and 2, the style 1 and 4, so bit 1 goes and bit 2
  // stays.
  a->ADelAllCharAttrDefinedIn(&style, true, nullptr);
  const TZqCharAttr first = Record(a->CharAttr[0]);
  EXPECT_FALSE(first.Has(ZqAT_CharFontSize));  // 12 points against 1200
  EXPECT_FALSE(first.Has(ZqAT_CharColor));
  EXPECT_FALSE(first.Has(ZqAT_UnderlineMode));    // the style decides underlining
  EXPECT_EQ(first.Value(ZqAT_CharStyleMask), 2);  // bold as in the style goes
  EXPECT_EQ(first.Value(ZqAT_CharStyleON), 2);
  EXPECT_EQ(a->CharAttr[1], a->CharAttr[0]);
  EXPECT_EQ(a->CharAttr[0] & 0xFF000000u, 0x01000000u);
  EXPECT_EQ(Record(a->CharAttr[2]).Value(ZqAT_CharFontSize), 1000);  // another size stays

  // The block remembers the last translation; the same source swept with
  // other options must not reuse it.
  TParagraph* b = AddTop();
  b->SetLoadedCharAttr(other);  // the sweep starts with the index it ended with
  b->Insert(0, u"z", other);
  b->ADelAllCharAttrDefinedIn(&style, false, nullptr);
  EXPECT_FALSE(Record(b->CharAttr[0]).Has(ZqAT_CharFontSize));

  TZqTextStyle keep(&props);
  keep.ASet(ZqAT_CharColor, 9);
  TParagraph* c = AddTop();
  c->Insert(0, u"w", other);
  // The third argument names codes to spare. keep defines the colour, so the text's 3 stays,
  // although style has the same colour and keep a different one.
  c->ADelAllCharAttrDefinedIn(&style, false, &keep);
  EXPECT_TRUE(Record(c->CharAttr[0]).Has(ZqAT_CharColor));
  EXPECT_FALSE(Record(c->CharAttr[0]).Has(ZqAT_CharFontSize));

  // Styles given with ClearCharStyles take their codes from the text.
  TParagraph* d = AddTop();
  d->Insert(0, u"v", other);
  props.ParStyles()->AddStyle(u"Big", ZqStyleUsedByAll)->ASet(ZqAT_CharFontSize, 2000);
  // Big defines just the size, so the 1000 in the text goes even though it differs from 2000,
  // while the colour stays.
  d->SetStyle(u"Big", false, true);
  EXPECT_FALSE(Record(d->CharAttr[0]).Has(ZqAT_CharFontSize));
  EXPECT_TRUE(Record(d->CharAttr[0]).Has(ZqAT_CharColor));
  EXPECT_EQ(d->BaseStyleNr(), props.ParStyles()->GetID(u"Big"));
  EXPECT_TRUE(d->prop.Contains(paprMustReformat));
}

TEST_F(ParagraphAttr, SpacingInPixels) {
  TParagraph* par = AddTop(u"x");
  par->ASetBaseStyle(Style(u"Spaced", {{ZqAT_SpaceAfter, 720}, {ZqAT_SpaceBetween, 480}}));
  par->ASet(ZqAT_SpaceBefore, 1440);
  int32_t before = 0, after = 0, minimum = 0, mult = 0;
  // Lengths are in twips, 1440 to the inch, so at 96 pixels per inch 1440 becomes 96, 720 becomes
  // 48 and 480 becomes 32. The first is the paragraph's own, the other two come from its style.
  par->AGetSpacing(96, before, after, minimum, mult);
  EXPECT_EQ(std::vector<int32_t>({before, after, minimum, mult}),
            std::vector<int32_t>({96, 48, 32, 0}));

  par->ASet(ZqAT_LineHeight, 0);
  par->ASet(ZqAT_SpaceBetween, 240);
  par->AGetSpacing(96, before, after, minimum, mult);
  EXPECT_EQ(minimum, 16);
  EXPECT_FALSE(par->AHasAttrib(ZqAT_LineHeight));  // the empty percentage went
  par->ASet(ZqAT_LineHeight, 150);
  // A line height in percent takes the place of the fixed line distance: mult becomes 150 and
  // minimum falls from 16 to 0.
  par->AGetSpacing(96, before, after, minimum, mult);
  EXPECT_EQ(mult, 150);
  EXPECT_EQ(minimum, 0);

  par->SetHidden(true);
  par->AGetSpacing(96, before, after, minimum, mult);
  EXPECT_EQ(std::vector<int32_t>({before, after, minimum, mult}),
            std::vector<int32_t>({0, 0, 0, 1}));
}

TEST_F(ParagraphAttr, CharacterTestsAndSizes) {
  TParagraph* empty = AddTop();
  EXPECT_EQ(empty->FontSizeAtPosition(0), 1100);
  empty->ASet(ZqAT_CharFontSize, 900);
  EXPECT_EQ(empty->FontSizeAtPosition(3), 900);
  TParagraph* par = AddTop();
  par->Insert(0, u"ab", Attr({{ZqAT_CharFontSize, 1600}, {ZqAT_CharStyleON, 2}}));
  EXPECT_EQ(par->FontSizeAtPosition(40), 1600);
  EXPECT_TRUE(par->IsCharStyle(1, 2));
  EXPECT_FALSE(par->IsCharStyle(1, 1));
  EXPECT_TRUE(par->IsCharStyle(9, 1));  // outside the text
}

TEST_F(ParagraphAttr, BorderGroupIndents) {
  const int32_t indents[3] = {720, 360, 1440};
  TParagraph* pars[3];
  for (int k = 0; k < 3; ++k) {
    pars[k] = AddTop(u"bordered");
    // 0x400 on the third paragraph closes the group, so the paragraph added after the loop stays
    // out although its borders are the same. Within the group the smallest left indent, 360,
    // counts for all three.
    pars[k]->ASet(ZqAT_BorderFlags, k == 2 ? 0x0F | 0x400 : 0x0F);
    pars[k]->ASet(ZqAT_IndentLeft, indents[k]);
  }
  AddTop(u"after")->ASet(ZqAT_BorderFlags, 0x0F);  // a new group
  for (TParagraph* par : pars) {
    int32_t left = 0;
    int32_t right = 0;
    EXPECT_TRUE(par->CalcBorderLeftRightIndent(left, right));
    EXPECT_EQ(left, 360);
    EXPECT_EQ(right, 0);
  }
  pars[1]->ASet(ZqAT_IndentFirst, -200);
  int32_t left = 0;
  int32_t right = 0;
  // A negative first line indent widens the group to the left: 360 - 200 = 160. It shows on
  // pars[0] although it was set on pars[1].
  pars[0]->CalcBorderLeftRightIndent(left, right);
  EXPECT_EQ(left, 160);
  EXPECT_FALSE(AddTop(u"plain")->CalcBorderLeftRightIndent(left, right));
  EXPECT_EQ(left, 0);
  EXPECT_EQ(pars[2]->ParagraphLines(), 0x0F);
  pars[2]->ASet(ZqAT_BorderFlags, 0x201);
  EXPECT_EQ(pars[2]->ParagraphLines(), 15);
}

TEST_F(ParagraphAttr, NumberTexts) {
  TZqRTFNumberStyleCollection& numbering = *props.NumberStyles();
  TZqRTFNumberingStyle* decimal = static_cast<TZqRTFNumberingStyle*>(numbering.Add(u"", ~0u));
  decimal->SetStyle(zq_1);
  decimal->SetTextB(u"(");
  decimal->SetTextA(u")");
  TParagraph* par = AddTop(u"item");
  par->ASet(ZqAT_NumberStyle, decimal->StyleID());
  par->Number = 3;
  TZqTextStyle* numberStyle = nullptr;
  EXPECT_EQ(par->GetNumberText(numberStyle, false), u"(3)");
  EXPECT_EQ(numberStyle, decimal->TextStyleVisual());
  EXPECT_EQ(par->GetText(false, true, false), u"(3) item");
  par->ASet(ZqAT_NumberFLAGS, ZqNumberFlagSkipNumber);
  EXPECT_EQ(par->GetNumberText(numberStyle, false), u"");
  EXPECT_EQ(numberStyle, nullptr);

  // Outlines: each level shows the numbers of the levels above it.
  TZqNumberGroupItems legal{};
  numbering.NewOutlineGroup(TZqNewOutlineGroupModess{zqNumLegal}, legal, 0);
  TZqNumberGroupItems plain{};
  numbering.NewOutlineGroup(TZqNewOutlineGroupModess{}, plain, 0);
  struct TItem {
    int32_t level;
    int32_t number;
    const char16_t* legalText;
    const char16_t* plainText;
  };
  // The fifth item jumps from level 1 to level 3. The missing level 2 counts as 1, so its text is
  // 2.1.4. and not 2.4. The 1.2. further up does not carry over, since a new level 1 item came in
  // between.
  const std::vector<TItem> items = {{1, 1, u"1.", u"1)"},      {2, 1, u"1.1.", u"a)"},
                                    {2, 2, u"1.2.", u"b)"},    {1, 2, u"2.", u"2)"},
                                    {3, 4, u"2.1.4.", u"iv)"}, {4, 2, u"2.1.4.2.", u"(2)"}};
  for (TZqNumberGroupItems* group : {&legal, &plain}) {
    std::vector<TParagraph*> pars;
    for (const TItem& item : items) {
      TParagraph* p = AddTop(u"x");
      p->ASet(ZqAT_NumberStyle, (*group)[static_cast<size_t>(item.level - 1)]->StyleID());
      p->ASet(ZqAT_NumberLevel, item.level);
      p->Number = item.number;
      pars.push_back(p);
    }
    for (size_t k = 0; k < items.size(); ++k) {
      EXPECT_EQ(pars[k]->GetNumberText(numberStyle, false),
                group == &legal ? items[k].legalText : items[k].plainText)
          << k;
    }
  }

  // Without a pattern, a level that uses the previous levels puts their
  // texts in front.
  TZqNumberGroupItems chained{};
  // The span covers two entries, so the rest of chained stays null and must not be used.
  numbering.AddOutlineGroup(std::span<TZqRTFNumberingStyle*>(chained.data(), 2), 0);
  for (TZqRTFNumberingStyle* s : {chained[0], chained[1]}) {
    s->SetIsAbstract(false);
    s->SetStyle(zq_1);
    s->SetTextA(u".");
  }
  chained[1]->SetUsePrev(true);
  TParagraph* top = AddTop(u"top");
  top->ASet(ZqAT_NumberStyle, chained[0]->StyleID());
  top->ASet(ZqAT_NumberLevel, 1);
  top->Number = 5;
  TParagraph* sub = AddTop(u"sub");
  sub->ASet(ZqAT_NumberStyle, chained[1]->StyleID());
  sub->ASet(ZqAT_NumberLevel, 2);
  sub->Number = 2;
  // The second argument asks for the paragraph's own part alone: 5. and 2. together against just
  // 2.
  EXPECT_EQ(sub->GetNumberText(numberStyle, false), u"5.2.");
  EXPECT_EQ(sub->GetNumberText(numberStyle, true), u"2.");
}

TEST_F(ParagraphAttr, NumberTextsControlledByStyles) {
  doc.SetFormatOptionsEx(zqfNumberingControlledByStyles);
  const int32_t h1 = Style(u"H1", {{ZqAT_NumberMode, 1}, {ZqAT_NumberLevel, 1}});
  const int32_t h2 = Style(u"H2", {{ZqAT_NumberMode, 3}, {ZqAT_NumberLevel, 2}});
  props.ParStyles()->GetTextStyle(h1)->ASetStringProp(ZqAT_NumberTEXTA, u".");
  props.ParStyles()->GetTextStyle(h2)->ASetStringProp(ZqAT_NumberTEXTA, u" ");
  TParagraph* chapter = AddTop(u"Chapter");
  chapter->ASetBaseStyle(h1);
  chapter->Number = 2;
  // A paragraph without a number between the two must not stop the search for the chapter's
  // number.
  AddTop(u"no number");
  TParagraph* section = AddTop(u"Section");
  section->ASetBaseStyle(h2);
  section->Number = 4;
  TZqTextStyle* numberStyle = nullptr;
  EXPECT_EQ(chapter->GetNumberText(numberStyle, false), u"2.");
  // Mode 3 writes the number 4 as iv. The section on level 2 gets the chapter's 2. in front and
  // ends with the space that its style sets as the text after the number.
  EXPECT_EQ(section->GetNumberText(numberStyle, false), u"2.iv ");
  EXPECT_EQ(numberStyle, props.ParStyles()->GetTextStyle(h2));
  EXPECT_EQ(section->GetNumberText(numberStyle, true), u"iv ");
}

}  // namespace
