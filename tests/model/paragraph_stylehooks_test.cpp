// Base styles named in the context of a paragraph's kind, and what a
// paragraph does when its base style or numbering level changes.
#include <gtest/gtest.h>

#include "platform/rtl/utf.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "tests/model/cursor_test_support.h"

namespace {

class ParagraphStyleHooks : public cursor_test::CursorDocument {
protected:
  int32_t StyleNr(const char16_t* name) {
    return props.ParStyles()->AddStyle(name, ZqStyleUsedByAll) != nullptr
               ? props.ParStyles()->GetID(UnicodeString(name))
               : 0;
  }
};

TEST_F(ParagraphStyleHooks, BaseStyleNamesAreFoundInTheParagraphsContext) {
  auto pars = Pars({u"text", u"after"});
  TParagraph* table = AddTable(pars[0], 1, 1);
  TParagraph* cell = table->GetCell(0, 0);
  TParagraph* row = cell->ParentPar();
  const int32_t quote = StyleNr(u"Quote");
  const int32_t cellQuote = StyleNr(u"td.Quote");
  StyleNr(u"table.Quote");  // loses to the plain name on a table
  const int32_t intro = StyleNr(u"Intro");
  const int32_t parIntro = StyleNr(u"p.Intro");
  const int32_t grid = StyleNr(u"table.Grid");
  const int32_t band = StyleNr(u"tr.Band");
  struct Case {
    TParagraph* par;
    const char16_t* name;
    int32_t expected;
  };
  const Case cases[] = {
      {cell, u"Quote", cellQuote},   // the cell's context first
      {cell, u"Intro", intro},       // no "td.Intro": the plain name
      {pars[0], u"Intro", parIntro}, // a paragraph outside tables: "p"
      {pars[0], u"Quote", quote},    // no "p.Quote": the plain name
      {table, u"Grid", grid},        // tables: the plain name, then "table"
      {table, u"Quote", quote},      // a plain name wins on a table
      {row, u"Band", band},          // rows: the plain name, then "tr"
      {row, u"Missing", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.name));
    c.par->ASetBaseStyle(0);
    c.par->SetABaseStyleName(c.name);
    EXPECT_EQ(c.par->BaseStyleNr(), c.expected);
    // The same through the base style item of a style string.
    c.par->ASetBaseStyle(0);
    c.par->ASetZqSS(std::string_view("Style:'" + Utf8Encode(c.name) + "';"), false, false, false);
    EXPECT_EQ(c.par->BaseStyleNr(), c.expected);
  }
}

TEST_F(ParagraphStyleHooks, ChangingTheBaseStyleAsksForReinitialisation) {
  auto pars = Pars({u"text"});
  TParagraph* par = pars[0];
  const int32_t body = StyleNr(u"Body");
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    par->prop.Exclude(paprMustInit);
    if (way == 0) {
      par->SetABaseStyleName(u"Body");
    } else {
      par->SetABaseStyle(props.ParStyles()->GetTextStyle(body));
    }
    EXPECT_EQ(par->BaseStyleNr(), body);
    EXPECT_TRUE(par->prop.Contains(paprMustInit));
  }
}

TEST_F(ParagraphStyleHooks, ANumberingLevelBringsTheOutlineIndents) {
  auto pars = Pars({u"one", u"two"});
  TParagraph* par = pars[0];
  par->ASet(ZqAT_IndentLeft, 50);
  par->prop.Exclude(paprMustInit);
  par->SetNumberingLevel(2);
  TZqRTFNumberingStyle* level2 = props.NumberStyles()->AddOutlineStyle(1, 2);
  ASSERT_NE(level2, nullptr);
  EXPECT_EQ(par->AGetDef(ZqAT_NumberStyle, 0), level2->StyleID());
  EXPECT_EQ(par->AGetDef(ZqAT_NumberLevel, 0), 2);
  // Levels 1 and 2 of the default outline step 360 twips each.
  EXPECT_EQ(par->AGetDef(ZqAT_IndentLeft, 0), 720);
  EXPECT_EQ(par->AGetDef(ZqAT_IndentFirst, 0), -360);
  EXPECT_TRUE(par->prop.Contains(paprMustInit));

  // A later level keeps the group and takes that level's indents.
  par->prop.Exclude(paprMustInit);
  par->SetNumberingLevel(3);
  EXPECT_EQ(par->AGetDef(ZqAT_IndentLeft, 0), 1080);
  EXPECT_TRUE(par->prop.Contains(paprMustInit));

  // Without any numbering style in reach the indents stay.
  props.NumberStyles()->ClearStyles();
  pars[1]->ASet(ZqAT_IndentLeft, 50);
  pars[1]->SetNumberingLevel(1);
  EXPECT_EQ(pars[1]->AGetDef(ZqAT_IndentLeft, 0), 50);
  EXPECT_TRUE(pars[1]->prop.Contains(paprMustInit));
}

TEST_F(ParagraphStyleHooks, TheEngineCanKeepNumberingAwayFromIndents) {
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled);
    engine.optionsEx = disabled ? TZqEditOptionsEx{zqDontUseNumberIndents} : TZqEditOptionsEx{};
    auto pars = Pars({u"item"});
    TParagraph* par = pars[0];
    par->SetNumberingLevel(1);
    ASSERT_EQ(par->AGetDef(ZqAT_IndentFirst, 0), -360);
    // One level up leaves the outline; with numbering indents the hanging
    // first line goes too.
    TZqTextStyleApplyRec rec;
    rec.Op = zqStyleAInc;
    rec.AValue = -1;
    rec.BValue = ZqAT_NumberLevel;
    par->AApplyRecs(std::span(&rec, 1), -1);
    EXPECT_FALSE(par->AHasAttrib(ZqAT_NumberStyle));
    EXPECT_EQ(par->AHasAttrib(ZqAT_IndentFirst), disabled);
  }
}

}  // namespace
