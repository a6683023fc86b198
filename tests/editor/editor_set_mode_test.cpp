// The attribute facade over a plain editor: reading with and without a
// selection, the paragraph, numbering and character properties, the
// palette, and the border operations on paragraphs and table cells.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "tests/editor/editor_table_fixture.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_table_fixture;

namespace editor_set_mode {

// Exercises the attribute facade by placing the cursor or a selection, writing through the facade,
// and reading back both through it and from the raw attribute codes of the paragraphs. The raw
// reading tells an attribute that was removed from one stored as 0, which the facade's own getters
// often do not. Each test first opens its text or table, because the cursor and block pointers
// used by the helpers are set there. Where undo matters, a dump of the document before the change
// is compared with one after a single undo.
std::string Narrow(const UnicodeString& s) {
  std::string out;
  // Characters outside ASCII turn into '?', so they still count in a comparison instead of
  // silently dropping out.
  for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

// A facade over the fixture's editor; the table helpers come along.
class SetMode : public TableTest {
protected:
  // Paragraphs of text in the fixture's editor.
  void OpenText(const std::vector<std::string>& texts, const std::string& head = "") {
    ASSERT_TRUE(editor_test::ShowLoaded(editor, editor_test::Paragraphs(texts, head), 700, 500));
    // At, Par and Select work on these pointers, so they are refreshed after each load and must
    // not be used before it.
    cursor = editor.TextCursor();
    block = editor.Memo()->Body();
  }
  // Counts from 0 along the top-level paragraphs and returns null when the text has fewer.
  TParagraph* Par(int n) {
    TParagraph* p = block->FirstPar();
    while (p != nullptr && n-- > 0) p = p->NextPar();
    return p;
  }
  // Positions are places between characters: 0 to 5 in "alpha beta" covers "alpha". The start is
  // set by moving the cursor, the end by extending from there, so the order of the two calls
  // matters.
  void Select(TParagraph* from, int32_t fromPos, TParagraph* to, int32_t toPos) {
    At(from, fromPos);
    cursor->SelectToHere(to, toPos);
    ASSERT_TRUE(cursor->IsSelected(false));
  }
  // Reads the paragraph's own attribute, with -1 meaning that it has none. A value of 0 therefore
  // counts as present.
  int32_t Code(TParagraph* p, int code) { return p->AGetDef(code, -1); }

  // Holds the address of the fixture's editor. That editor belongs to the base class, so it is
  // constructed before this member and destroyed after it.
  TZqSetModeControl attr{&editor};
};

// ============================================================== defaults

TEST_F(SetMode, AnEmptyDocumentReadsTheDefaultFontAndSize) {
  editor.SetBounds(0, 0, 400, 300);
  editor.HandleNeeded();
  ASSERT_TRUE(editor.CheckHasBody());
  // Nothing anywhere: no typing attributes and no document defaults.
  editor.DefaultAttr()->Clear();
  // Both sets have to be empty for the built-in font and size to show; a value left in either
  // would be found first.
  editor.WritingAttr()->Clear();
  EXPECT_FLOAT_EQ(attr.Size(), 11.0f);
  EXPECT_EQ(Narrow(attr.FontName()), "Arial");
  // The two readings differ on purpose: Color gives 0 for nothing found, GetColorEx gives -1 and
  // so keeps "none" apart from colour number 0.
  EXPECT_EQ(attr.Color(), 0);
  EXPECT_EQ(attr.GetColorEx(ZqAT_CharColor), -1) << "nothing found reads -1";
  EXPECT_TRUE(attr.Style().Empty());
  EXPECT_EQ(attr.GetOwner(), static_cast<TPersistent*>(&editor));

  // What the document's defaults say comes before the built-in defaults.
  editor.DefaultAttr()->SetFontName(u"Courier New");
  editor.DefaultAttr()->SetFontSize(14.0f);
  editor.DefaultAttr()->IncludeStyle(afsItalic);
  EXPECT_EQ(Narrow(attr.FontName()), "Courier New");
  EXPECT_FLOAT_EQ(attr.Size(), 14.0f);
  EXPECT_EQ(attr.Style(), TOneWrtStyles{afsItalic});
}

TEST_F(SetMode, MixedFontsAndSizesReadEmpty) {
  OpenText({"{\\f0\\fs24 Arial}{\\f1\\fs32 Courier}"},
           "{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}");
  TParagraph* p = Par(0);
  // "Arial" fills positions 0 to 4 and "Courier" starts at 5, so 0 to 11 takes in both runs. RTF
  // counts font sizes in half points: \fs24 is 12 and \fs32 is 16.
  Select(p, 0, p, 11);
  EXPECT_EQ(Narrow(attr.FontName()), "") << "two fonts have no common name";
  EXPECT_FLOAT_EQ(attr.Size(), 0.0f);
  // One run alone reads its own values.
  Select(p, 0, p, 5);
  EXPECT_EQ(Narrow(attr.FontName()), "Arial");
  EXPECT_FLOAT_EQ(attr.Size(), 12.0f);
  Select(p, 6, p, 11);
  EXPECT_EQ(Narrow(attr.FontName()), "Courier New");
  EXPECT_FLOAT_EQ(attr.Size(), 16.0f);
}

TEST_F(SetMode, ReadingWithoutSelectionFallsBackToTheParagraph) {
  OpenText({"\\li720 indented", "plain"});
  At(Par(0), 2);
  EXPECT_EQ(attr.IndentLeft(), 720);
  int32_t v = 0;
  EXPECT_TRUE(attr.AGet(ZqAT_IndentLeft, v));
  // The fallback comes back only when no value is found; -7 is a number that no real spacing here
  // could be mistaken for.
  EXPECT_EQ(attr.AGetDefault(ZqAT_SpaceAfter, -7), -7);
  At(Par(1), 0);
  EXPECT_EQ(attr.IndentLeft(), 0);
}

// ============================================================ paragraphs

TEST_F(SetMode, LineHeightAndSpaceBetweenExcludeEachOther) {
  OpenText({"one", "two", "three"});
  At(Par(0), 1);
  attr.SetLineHeight(150);
  EXPECT_EQ(Code(Par(0), ZqAT_LineHeight), 150);
  attr.SetSpaceBetween(240);
  // Setting one kind of spacing removes the other attribute altogether. The raw code reads -1,
  // while the facade's getter reports the missing line height as 0.
  EXPECT_EQ(Code(Par(0), ZqAT_LineHeight), -1);
  EXPECT_EQ(Code(Par(0), ZqAT_SpaceBetween), 240);
  EXPECT_EQ(attr.LineHeight(), 0);
  EXPECT_EQ(attr.SpaceBetween(), 240);
  attr.SetLineHeight(200);
  EXPECT_EQ(Code(Par(0), ZqAT_SpaceBetween), -1);
  EXPECT_EQ(Code(Par(0), ZqAT_LineHeight), 200);

  // Over a selection every selected paragraph follows.
  Select(Par(1), 0, Par(2), 2);
  // Space between goes in first so that the line height set next has something to remove in both
  // paragraphs.
  attr.SetSpaceBetween(300);
  attr.SetLineHeight(120);
  for (int n : {1, 2}) {
    EXPECT_EQ(Code(Par(n), ZqAT_LineHeight), 120) << n;
    EXPECT_EQ(Code(Par(n), ZqAT_SpaceBetween), -1) << n;
  }
  EXPECT_EQ(attr.LineHeight(), 120);
}

TEST_F(SetMode, ShadingAndParagraphColour) {
  OpenText({"one"});
  At(Par(0), 1);
  const struct {
    int32_t set;
    // Only 30 and 45 are stored. Both ends, 0 and 100, and the values outside them take the
    // attribute away. 100 and 0 each follow a stored value, so the removal itself is seen.
    int32_t stored;  // -1: no attribute
  } shading[] = {{30, 30}, {100, -1}, {45, 45}, {0, -1}, {-5, -1}, {150, -1}};
  for (const auto& c : shading) {
    attr.SetParShading(c.set);
    EXPECT_EQ(Code(Par(0), ZqAT_ShadingValue), c.stored) << c.set;
  }

  // A pattern is put there first, since SetParColor has to remove it as well as write both
  // colours.
  Par(0)->ASet(ZqAT_ShadingType, 2);
  attr.SetParColor(5);
  EXPECT_EQ(Code(Par(0), ZqAT_FGColor), 5);
  EXPECT_EQ(Code(Par(0), ZqAT_BGColor), 5);
  EXPECT_EQ(Code(Par(0), ZqAT_ShadingType), -1) << "a plain colour has no pattern";
  EXPECT_EQ(attr.ParColor(), 5);
  // A paragraph that shades nothing shows its background colour.
  Par(0)->ASet(ZqAT_FGColor, 3);
  Par(0)->ASet(ZqAT_ShadingValue, 0);
  EXPECT_EQ(attr.ParColor(), 5);
  Par(0)->ADel(ZqAT_ShadingValue);
  EXPECT_EQ(attr.ParColor(), 3);
  // Colour 0 stands for no colour: both attributes are removed, not set to 0.
  attr.SetParColor(0);
  EXPECT_EQ(Code(Par(0), ZqAT_FGColor), -1);
  EXPECT_EQ(Code(Par(0), ZqAT_BGColor), -1);
}

TEST_F(SetMode, FlagsNamesAndHiddenParagraphs) {
  OpenText({"one", "two"});
  At(Par(0), 1);
  attr.SetParKeep(true);
  attr.SetParProtect(true);
  EXPECT_TRUE(attr.ParKeep());
  EXPECT_TRUE(attr.ParProtect());
  EXPECT_FALSE(attr.ParKeepNext());
  attr.HidePar(true);
  attr.SetNoWordWrapInPar(true);
  EXPECT_EQ(Code(Par(0), ZqAT_Visibility) & 1, 1);
  EXPECT_EQ(Code(Par(0), ZqAT_CELLFlags) & 1, 1);
  attr.HidePar(false);
  // A missing attribute would read -1, whose lowest bit is set. This therefore passes only when
  // the attribute is still there with the bit cleared.
  EXPECT_EQ(Code(Par(0), ZqAT_Visibility) & 1, 0);

  attr.SetCellName(u"Total");
  attr.SetCellCommand(u"SUM(A1:A3)");
  EXPECT_EQ(Narrow(attr.CellName()), "Total");
  EXPECT_EQ(Narrow(attr.CellCommand()), "SUM(A1:A3)");
  // The paragraph holds a number in place of the name; the document's properties turn it back into
  // the string.
  EXPECT_EQ(Narrow(block->RTFProps()->ANumberToString(Code(Par(0), ZqAT_PAR_NAME))), "Total");
  attr.SetCellName(u"");
  EXPECT_EQ(Code(Par(0), ZqAT_PAR_NAME), -1);
  At(Par(1), 0);
  EXPECT_EQ(Narrow(attr.CellCommand()), "");
}

TEST_F(SetMode, AssignCopiesTheListedValuesFromAnotherEditor) {
  OpenText({"one", "two"});
  editor_test::TLoggedEditor other;
  ASSERT_TRUE(editor_test::ShowLoaded(other, editor_test::Paragraphs({"source"}), 400, 300));
  TZqSetModeControl source(&other);
  other.TextCursor()->MoveTo(other.Memo()->Body()->FirstPar(), 1, false);
  source.SetIndentLeft(360);
  source.SetSpaceAfter(120);
  source.SetSpaceBetween(280);
  source.SetAlignment(paralCenter);
  source.SetParId(17);
  // Palette numbers differ between the documents; the colours travel.
  ASSERT_NE(other.RTFData()->RTFProps(), block->RTFProps());
  // Two extra colours in the target's palette shift its numbering, so the number that the source
  // uses for its shade cannot be the right one here by chance.
  attr.ColorToNr(0x00FFFE, true);
  attr.ColorToNr(0x00FFFD, true);
  const int32_t shade = source.ColorToNr(0x123456, true);
  source.SetColor(shade);
  source.SetParColor(shade);

  At(Par(0), 1);
  // Values that Assign has to overcome: the right indent 99 must become the source's 0, and the
  // line height must go because the source has a space between instead.
  attr.SetLineHeight(150);
  attr.SetIndentRight(99);
  attr.Assign(&source);
  EXPECT_EQ(Code(Par(0), ZqAT_IndentLeft), 360);
  EXPECT_EQ(Code(Par(0), ZqAT_SpaceAfter), 120);
  EXPECT_EQ(Code(Par(0), ZqAT_Alignment), paralCenter);
  EXPECT_EQ(Code(Par(0), ZqAT_ParID), 17);
  EXPECT_EQ(Code(Par(0), ZqAT_IndentRight), 0) << "the source's values, also when 0";
  EXPECT_EQ(Code(Par(0), ZqAT_SpaceBetween), 280);
  EXPECT_EQ(Code(Par(0), ZqAT_LineHeight), -1) << "the source has no line height";
  EXPECT_EQ(Code(Par(1), ZqAT_IndentLeft), -1);
  // The number changed on the way while the colour behind it did not, so Assign translates through
  // the palettes and does not copy the number.
  EXPECT_NE(attr.Color(), shade);
  EXPECT_EQ(attr.NrToColor(attr.Color()), 0x123456);
  EXPECT_EQ(attr.NrToColor(attr.ParColor()), 0x123456);
  EXPECT_THROW(attr.Assign(nullptr), Exception) << "not a facade";
}

TEST_F(SetMode, StyleNameGoesThroughTheEditor) {
  OpenText({"one", "two"});
  At(Par(0), 1);
  EXPECT_EQ(Narrow(attr.StyleName()), "");
  attr.SetStyleName(u"Heading");
  EXPECT_EQ(Narrow(attr.StyleName()), "Heading");
  // The facade and the editor report the same style for the cursor paragraph.
  EXPECT_EQ(Narrow(editor.ActiveStyleName()), "Heading");
  At(Par(1), 1);
  EXPECT_EQ(Narrow(attr.StyleName()), "");
}

// ================================================================ tables

TEST_F(SetMode, TableMarginsAndName) {
  Open(Row({"a1", "b1"}) + Row({"a2", "b2"}));
  At(Par(0), 1);  // "before": no table
  // Started at 7 to show that the call writes 0 into both even when it returns false.
  int32_t l = 7, r = 7;
  EXPECT_FALSE(attr.GetTableLeftRight(l, r));
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(attr.CurrentTable(), nullptr);
  // Outside a table both setters return without effect and without an exception.
  attr.SetTableLeftRight(100, 200);  // nothing to change
  attr.SetTableName(u"T");
  EXPECT_EQ(Narrow(attr.TableName()), "");

  At(Cell(1, 1));
  ASSERT_EQ(attr.CurrentTable(), TableNr());
  TableNr()->ASet(ZqAT_BoxMarginLeft, 100);
  TableNr()->ASet(ZqAT_BoxMarginRight, 200);
  // -1000 means "leave this side". Other negative values are real margins, as the -50 below shows.
  attr.SetTableLeftRight(-1000, 500);
  ASSERT_TRUE(attr.GetTableLeftRight(l, r));
  EXPECT_EQ(l, 100) << "-1000 leaves the left margin";
  EXPECT_EQ(r, 500);
  attr.SetTableLeftRight(-50, -1000);
  ASSERT_TRUE(attr.GetTableLeftRight(l, r));
  EXPECT_EQ(l, -50);
  EXPECT_EQ(r, 500);

  attr.SetTableName(u"Prices");
  EXPECT_EQ(Narrow(TableNr()->Name()), "Prices");
  EXPECT_EQ(Narrow(attr.TableName()), "Prices");
}

// ============================================================= numbering

TEST_F(SetMode, ABulletOutlineStyleMakesOneWingdingsStyle) {
  OpenText({"one", "two"});
  TZqRTFNumberStyleCollection* styles = editor.NumberStyles();
  ASSERT_NE(styles, nullptr);
  // Without existing styles there is no outline level to pick from, so SetOutlineStyle has to
  // create the bullet style itself. That the group is empty is asserted first, as the rest of the
  // test builds on it.
  styles->ClearStyles();
  TZqNumberGroupItems group{};
  ASSERT_EQ(styles->InitGroupArray(1, group), 0) << "no outline styles to start with";
  const int32_t before = styles->Count();

  At(Par(0), 1);
  EXPECT_EQ(attr.OutlineStyle(), zq_none);
  attr.SetOutlineStyle(zq_bullet);
  // Counted against the number taken beforehand, so exactly one style was added.
  ASSERT_EQ(styles->Count(), before + 1);
  TZqRTFNumberingStyle* bullet = attr.GetNumberStyle(attr.NumberStyle());
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(bullet->Style(), zq_bullet);
  EXPECT_EQ(Narrow(bullet->Font()), "Wingdings");
  EXPECT_EQ(Narrow(bullet->TextB()), "l");
  EXPECT_EQ(bullet->Indent(), editor.DefaultNumberIndent());
  EXPECT_EQ(attr.OutlineStyle(), zq_bullet);

  // The next paragraph takes the same style, no second one.
  At(Par(1), 1);
  attr.SetOutlineStyle(zq_bullet);
  EXPECT_EQ(styles->Count(), before + 1);
  // The existing bullet style is found and used again; the unchanged count and the same number
  // show it together.
  EXPECT_EQ(attr.NumberStyle(), bullet->Number());
  // Another kind without an outline level of its kind changes nothing.
  attr.SetOutlineStyle(zq_lg_i);
  EXPECT_EQ(attr.NumberStyle(), bullet->Number());
  attr.SetOutlineStyle(zq_none);
  EXPECT_EQ(attr.NumberStyle(), 0);
  EXPECT_EQ(attr.OutlineStyle(), zq_none);
}

TEST_F(SetMode, OutlineLevelsAndNumberStyles) {
  OpenText({"one", "two"});
  TZqRTFNumberStyleCollection* styles = editor.NumberStyles();
  styles->ClearStyles();
  At(Par(0), 1);
  // The collection was just cleared, so the level asked for here has to be supplied as a style of
  // group 1 before the paragraph can refer to it.
  attr.SetOutlineLevel(2);
  TZqRTFNumberingStyle* level2 = attr.GetOutlineStyles(2);
  ASSERT_NE(level2, nullptr);
  EXPECT_EQ(level2->Group(), 1);
  EXPECT_EQ(level2->LevelInGroup(), 2);
  EXPECT_EQ(attr.NumberStyle(), level2->Number());
  EXPECT_EQ(attr.OutlineLevel(), 2);
  // Levels run from 1 to 9: 42 is read as 9 and -3 as 1.
  EXPECT_EQ(attr.GetOutlineStyles(42), attr.GetOutlineStyles(9)) << "levels are clamped";
  EXPECT_EQ(attr.GetOutlineStyles(-3), attr.GetOutlineStyles(1));

  // From level 2 up to 3, then three steps down to 0, which is the level of a paragraph outside
  // the outline.
  attr.IncOutlineLevel();
  EXPECT_EQ(attr.OutlineLevel(), 3);
  attr.DecOutlineLevel();
  attr.DecOutlineLevel();
  attr.DecOutlineLevel();
  EXPECT_EQ(attr.OutlineLevel(), 0) << "never below 0";

  // Number 0 removes the style and the level together; a level left behind would belong to no
  // style.
  attr.SetNumberStyle(0);
  EXPECT_EQ(Code(Par(0), ZqAT_NumberStyle), -1);
  EXPECT_EQ(Code(Par(0), ZqAT_NumberLevel), -1);

  // This overload describes a style and returns the number of the one that now fits, which is also
  // applied to the paragraph.
  const int32_t nr = attr.SetNumberStyle(u"(", u")", u"", zq_1, 0);
  ASSERT_GT(nr, 0);
  EXPECT_EQ(attr.NumberStyle(), nr);
  EXPECT_EQ(attr.GetNumberStyle(nr)->Indent(), 360) << "indent 0 takes the default";
  // An unknown number gives null, so callers have to check before they use the result.
  EXPECT_EQ(attr.GetNumberStyle(987654), nullptr);

  // -1 reports that no start value is set. Setting 0 returns to that state by removing the
  // attribute.
  EXPECT_EQ(attr.NumberStart(), -1);
  attr.SetNumberStart(5);
  EXPECT_EQ(attr.NumberStart(), 5);
  attr.SetNumberStart(0);
  EXPECT_EQ(Code(Par(0), ZqAT_Number_STARTAT), -1);

  attr.SetOutlineMode(true);
  EXPECT_EQ(Code(Par(0), ZqAT_ParIsOutline), 1);
  // Switching off removes the attribute; no 0 is stored in its place.
  attr.SetOutlineMode(false);
  EXPECT_EQ(Code(Par(0), ZqAT_ParIsOutline), -1);

  // A numbering style of a group puts number and level, and indents.
  TZqRTFNumberingStyle* level3 = attr.GetOutlineStyles(3);
  // A positive indent is set on the style first, because applying the style is expected to give
  // the paragraph a left indent.
  level3->SetIndent(300);
  attr.SetExNumberStyle(level3);
  EXPECT_EQ(attr.NumberStyle(), level3->Number());
  EXPECT_EQ(attr.OutlineLevel(), 3);
  EXPECT_EQ(attr.ExNumberStyle(), level3);
  EXPECT_GT(Code(Par(0), ZqAT_IndentLeft), 0);
  // Null takes the numbering away again, and reading it back gives null too.
  attr.SetExNumberStyle(nullptr);
  EXPECT_EQ(attr.NumberStyle(), 0);
  EXPECT_EQ(attr.ExNumberStyle(), nullptr);
}

// ============================================================ characters

TEST_F(SetMode, CharacterPropertiesOfASelection) {
  OpenText({"alpha beta"});
  TParagraph* p = Par(0);
  Select(p, 0, p, 5);
  attr.SetFontName(u"Courier New");
  attr.SetSize(18.0f);
  attr.AddStyle({afsBold, afsUnderline});
  // The range is selected afresh before each reading, so the values always come from the same five
  // characters, whatever the change did to the selection.
  Select(p, 0, p, 5);
  EXPECT_EQ(Narrow(attr.FontName()), "Courier New");
  EXPECT_FLOAT_EQ(attr.Size(), 18.0f);
  EXPECT_TRUE(attr.Style().Contains(afsBold));
  EXPECT_TRUE(attr.Style().Contains(afsUnderline));

  attr.DeleteStyle({afsUnderline});
  attr.IncSize(2.0f);
  Select(p, 0, p, 5);
  EXPECT_FALSE(attr.Style().Contains(afsUnderline));
  EXPECT_FLOAT_EQ(attr.Size(), 20.0f);
  // 18 plus 2 gave 20; 20 minus 50 would be -30 and is raised to 1.
  attr.DecSize(50.0f);
  Select(p, 0, p, 5);
  EXPECT_FLOAT_EQ(attr.Size(), 1.0f) << "never below one point";

  // The font list's separator is no font.
  attr.SetFontName(UnicodeString(6, u'\u00A0'));
  Select(p, 0, p, 5);
  EXPECT_EQ(Narrow(attr.FontName()), "Courier New");

  // The rest of the text is untouched.
  Select(p, 6, p, 10);
  EXPECT_EQ(Narrow(attr.FontName()), "Arial");
  EXPECT_FALSE(attr.Style().Contains(afsBold));
}

TEST_F(SetMode, ToggleCharsetUnderlineAndFontNumber) {
  OpenText({"alpha beta"});
  TParagraph* p = Par(0);
  Select(p, 0, p, 5);
  attr.ToggleStyle(afsItalic);
  Select(p, 0, p, 5);
  EXPECT_TRUE(attr.Style().Contains(afsItalic));
  // The second toggle starts from the state left by the first, so the pair ends where it began.
  attr.ToggleStyle(afsItalic);
  Select(p, 0, p, 5);
  EXPECT_FALSE(attr.Style().Contains(afsItalic));
  attr.SetFontCharset(u"Times New Roman", 238);
  attr.SetUnderlineMode(3);
  Select(p, 0, p, 5);
  EXPECT_EQ(Narrow(attr.FontName()), "Times New Roman");
  EXPECT_EQ(attr.CharSet(), 238);
  EXPECT_EQ(attr.UnderlineMode(), 3);
  // The font number leads back to the same name through the editor, so facade and editor share one
  // font table.
  EXPECT_EQ(Narrow(editor.GetFontName(attr.FontNr())), "Times New Roman");
  const int32_t arial = editor.GetFontNr(u"Arial");
  attr.SetFontNr(arial);
  Select(p, 0, p, 5);
  EXPECT_EQ(Narrow(attr.FontName()), "Arial");
}

TEST_F(SetMode, ColoursAndTheWritingAttributes) {
  OpenText({"alpha"});
  // The cursor stands behind the last letter with nothing selected, so the colours go to the
  // attributes for text typed next and not to existing characters.
  At(Par(0), 5);
  const int32_t red = attr.ColorToNr(0x0000FF, true);
  ASSERT_GT(red, 0);
  EXPECT_EQ(attr.NrToColor(red), 0x0000FF);
  attr.SetColor(red);
  attr.SetBKColor(red);
  EXPECT_EQ(attr.Color(), red);
  EXPECT_EQ(attr.BKColor(), red);
  EXPECT_EQ(attr.GetColorEx(ZqAT_CharColor), red);
  attr.SetBKColor(0);
  int32_t nr = 0;
  // Background 0 removes the entry from the typing attributes: the getter returns false, it does
  // not return true with a 0.
  EXPECT_FALSE(editor.WritingAttr()->GetBGColorNr(nr)) << "0 is no background";

  // A tab stop's fill takes the text colour, whatever was asked.
  attr.AddTab(1440, tkRight, tkDots, 9);
  ASSERT_EQ(attr.TabCount(), 1);
  EXPECT_EQ(attr.GetTabPosition(0), 1440);
  EXPECT_EQ(attr.GetTabKind(0), tkRight);
  EXPECT_EQ(attr.GetTabFill(0), tkDots);
  int32_t pos = 0, fill = 0;
  TTabFill mode = tkNoFill;
  TTabKind kind = tkLeft;
  attr.Chosen()->TabstopGet(0, pos, fill, mode, kind);
  EXPECT_EQ(fill, red);
  attr.AddTab(2880, tkLeft, tkNoFill);
  // A tab stop is deleted by its position, not by its index; the one at 2880 then moves to index
  // 0.
  attr.DeleteTab(1440);
  ASSERT_EQ(attr.TabCount(), 1);
  EXPECT_EQ(attr.GetTabPosition(0), 2880);
  attr.ClearAllTabs();
  EXPECT_EQ(attr.TabCount(), 0);
  EXPECT_EQ(attr.GetTabPosition(5), 0) << "out of range reads nothing";
}

TEST_F(SetMode, ColorToNrLooksUpAddsAndKnowsAFullPalette) {
  OpenText({"alpha"});
  TZqRTFProps* props = block->RTFProps();
  // No colour is number 0 and needs no palette entry, even when adding is allowed.
  EXPECT_EQ(attr.ColorToNr(clNone, true), 0);
  const int32_t size = props->ColorTableCount();
  // With false the palette is only searched: an unknown colour gives 0 and the table keeps its
  // size.
  EXPECT_EQ(attr.ColorToNr(0x123456, false), 0) << "only looked up";
  EXPECT_EQ(props->ColorTableCount(), size);
  const int32_t nr = attr.ColorToNr(0x123456, true);
  EXPECT_GT(nr, 0);
  EXPECT_EQ(attr.ColorToNr(0x123456, false), nr);
  // Adding a colour that is already there returns its number and makes no second entry.
  EXPECT_EQ(attr.ColorToNr(0x123456, true), nr);

  // A palette that has reached the highest number a colour attribute can
  // hold: the free entries still take colours, then the next colour has
  // no number left.
  props->NumPaletteEntries = TZqSetModeControl::kMaxColorNr;
  int32_t added = 0;
  std::string message;
  // Each round asks for a different colour, 0x010007, then 0x020007 and so on, so none is answered
  // by an earlier entry of the loop. The loop ends with the first exception, and the limit of 1000
  // keeps it finite if none comes.
  for (int32_t c = 1; c < 1000 && message.empty(); ++c) {
    try {
      const int32_t n = attr.ColorToNr(0x010000 * c + 7, true);
      EXPECT_LE(n, TZqSetModeControl::kMaxColorNr);
      ++added;
    } catch (const Exception& e) {
      message = e.what();
    }
  }
  EXPECT_EQ(message, "All colors in palette in use");
  // At least one colour must have found a free entry before the palette was full; otherwise an
  // immediate refusal would pass as well.
  EXPECT_GT(added, 0);
}

TEST_F(SetMode, StyleWithoutSelectionCollectsTheLevels) {
  OpenText({"plain"});
  At(Par(0), 2);
  editor.DefaultAttr()->Clear();
  editor.WritingAttr()->Clear();
  // The paragraph says bold; its style says not bold and underlined; the
  // document's defaults (which the typing attributes show) say italic.
  TZqTextStyle* quote = editor.ParStyles()->AddStyle(u"Quote", 0);
  ASSERT_NE(quote, nullptr);
  // Says "not bold" explicitly, which is different from saying nothing: it is there to be
  // overruled by the paragraph.
  quote->ASetCharStyle(tsFALSE, ZqStyleBit(afsBold));
  quote->ASetCharStyle(tsTRUE, ZqStyleBit(afsUnderline));
  Par(0)->ASetBaseStyle(editor.GetStyleNrForName(u"Quote"));
  Par(0)->ASetCharStyle(tsTRUE, ZqStyleBit(afsBold));
  editor.DefaultAttr()->IncludeStyle(afsItalic);
  // Bold comes from the paragraph against its style, underline from the style, italic from the
  // defaults. Styles that different levels decide are added up into one set.
  EXPECT_EQ(attr.Style(), (TOneWrtStyles{afsBold, afsItalic, afsUnderline}));
  // The nearest level that decides a style wins.
  editor.DefaultAttr()->ExcludeStyle(afsUnderline);
  EXPECT_EQ(attr.Style(), (TOneWrtStyles{afsBold, afsItalic}));
  // SetFontStyle decides the basic styles as a whole: those not in the set are switched off, so
  // the paragraph's bold no longer shows.
  attr.SetFontStyle(TFontStyles{fsUnderline});
  EXPECT_TRUE(attr.Style().Contains(afsUnderline));
  EXPECT_FALSE(attr.Style().Contains(afsBold)) << "switched off by the font style";
}

// =============================================================== borders

TEST_F(SetMode, SetBordersPutsEachColourOnItsOwnSide) {
  OpenText({"one", "two"});
  At(Par(0), 1);
  // The colours are passed as left, right, top, bottom, unlike the order of the lines in the set.
  // Four different numbers make a swap of two sides visible.
  attr.SetBorders(TBorderType{BlEnabled, BlLeft, BlTop, BlRight, BLBottom}, 1, 20, 1, 2, 3, 4, 60,
                  false);
  TParagraph* p = Par(0);
  // Left 1, top 2, right 4 and bottom 8 add up to 15; "enabled" adds no bit of its own.
  EXPECT_EQ(Code(p, ZqAT_BorderFlags), 15);
  EXPECT_EQ(Code(p, ZqAT_BorderType), 1);
  EXPECT_EQ(Code(p, ZqAT_BorderWidth), 20);
  EXPECT_EQ(Code(p, ZqAT_BorderColorL), 1);
  EXPECT_EQ(Code(p, ZqAT_BorderColorR), 2);
  EXPECT_EQ(Code(p, ZqAT_BorderColorT), 3);
  EXPECT_EQ(Code(p, ZqAT_BorderColorB), 4);
  for (int code : {ZqAT_PaddingLeft, ZqAT_PaddingTop, ZqAT_PaddingRight, ZqAT_PaddingBottom}) {
    EXPECT_EQ(Code(p, code), 60) << code;
  }
  EXPECT_EQ(attr.GetLineColor(brdRight), 2);
  EXPECT_EQ(attr.GetLineColor(brdTop), 3);
  EXPECT_TRUE(attr.GetLineVisible(brdBottom));
  EXPECT_FALSE(attr.GetLineVisible(brdInsideH));

  // Negative values are left alone, or taken away on request.
  attr.SetBorders(TBorderType{BlEnabled, BlTop}, -1, -1, -1, -1, -1, -1, -1, false);
  // The lines are replaced even when the numbers are negative: 15 becomes 2, top alone, while the
  // width stays at 20.
  EXPECT_EQ(Code(p, ZqAT_BorderFlags), 2);
  EXPECT_EQ(Code(p, ZqAT_BorderWidth), 20);
  attr.SetBorders(TBorderType{BlEnabled, BlTop}, -1, -1, -1, -1, -1, -1, -1, true);
  EXPECT_EQ(Code(p, ZqAT_BorderWidth), -1);
  EXPECT_EQ(Code(p, ZqAT_BorderColorR), -1);
  EXPECT_EQ(Code(p, ZqAT_PaddingTop), -1);
  EXPECT_EQ(Code(p, ZqAT_BorderFlags), 2);

  // Lines without "enabled" take every border attribute away.
  attr.SetLineWidth(brdLeft, 30);
  attr.SetLineColor(brdBar, 6);
  EXPECT_EQ(attr.GetLineWidth(brdLeft), 30);
  // The common width was removed above and the top has none of its own, so nothing is left to
  // report.
  EXPECT_EQ(attr.GetLineWidth(brdTop), 0);
  attr.SetBorders(TBorderType{BlLeft, BlTop}, 1, 20, 1, 2, 3, 4, 60, false);
  // Goes through the attribute codes by number, from the first border type to the flags, and so
  // relies on the border codes lying in one run.
  for (int code = ZqAT_BorderTypeL; code <= ZqAT_BorderFlags; ++code) {
    EXPECT_EQ(Code(p, code), -1) << code;
  }
  EXPECT_EQ(Code(Par(1), ZqAT_BorderFlags), -1) << "the next paragraph is untouched";
}

TEST_F(SetMode, CellBordersOfParagraphsCloseTheBox) {
  OpenText({"one", "two", "three"});
  // The first paragraph starts with bits that must not survive: 8 goes because bottom is switched
  // off, and 1024 may stand only on the last paragraph of the selection.
  Par(0)->ASet(ZqAT_BorderFlags, 1024 | 8);
  // The selection ends at the start of the third paragraph: two take part.
  Select(Par(0), 1, Par(2), 0);
  // The arguments are left, top, right, bottom and inner. True sets a line, false removes it, and
  // ignore leaves it as it is.
  attr.SetCellBorders(tsTRUE, tsTRUE, tsIgnore, tsFALSE, tsTRUE);
  EXPECT_EQ(Code(Par(0), ZqAT_BorderFlags), 1 | 2);
  EXPECT_EQ(Code(Par(1), ZqAT_BorderFlags), 1 | 2 | 1024);
  EXPECT_EQ(Code(Par(2), ZqAT_BorderFlags), -1);
  // Without a selection the cursor paragraph alone.
  At(Par(2), 1);
  attr.SetCellBorders(tsIgnore, tsIgnore, tsTRUE, tsIgnore, tsIgnore);
  // Right alone gives 4. A single paragraph is also the last one, so it carries 1024 too.
  EXPECT_EQ(Code(Par(2), ZqAT_BorderFlags), 4 | 1024);
}

class SetModeCells : public SetMode {
protected:
  // A fresh table of three rows and three columns; one test calls this again for each of its
  // cases.
  void SetUp() override {
    Open(Row({"a1", "b1", "c1"}) + Row({"a2", "b2", "c2"}) + Row({"a3", "b3", "c3"}));
  }
  void SelectCells(std::initializer_list<std::pair<int, int>> cells) {
    bool first = true;
    for (auto [r, c] : cells) {
      // The second argument is false for the first cell, which starts a new selection, and true
      // for the others, which join it.
      cursor->SelectCell(Cell(r, c), !first, false);
      first = false;
    }
    ASSERT_TRUE(cursor->SelectionContents().Contains(zqSelTableCells));
  }
  std::vector<std::vector<int>> Flags() {
    std::vector<std::vector<int>> grid;
    for (int r = 0; r < 3; ++r) {
      std::vector<int> row;
      // The mask keeps left 1, top 2, right 4 and bottom 8, and a cell without the attribute
      // counts as 0. The grids in the tests are sums of these bits.
      for (int c = 0; c < 3; ++c) row.push_back(Cell(r, c)->AGetDef(ZqAT_BorderFlags, 0) & 15);
      grid.push_back(row);
    }
    return grid;
  }
};

TEST_F(SetModeCells, OneCellTakesTheTopLineOnly) {
  At(Cell(1, 1));
  SelectCells({{1, 1}});
  attr.SetCellBorders(tsIgnore, tsTRUE, tsIgnore, tsIgnore, tsIgnore);
  // The middle cell has its top bit and nothing else changed; the cell above does not get a
  // matching bottom line.
  EXPECT_EQ(Flags(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 2, 0}, {0, 0, 0}}));
}

TEST_F(SetModeCells, ABlockOfCellsAllOn) {
  At(Cell(0, 1));
  SelectCells({{0, 1}, {0, 2}, {1, 1}, {1, 2}});
  attr.SetCellBorders(tsTRUE, tsTRUE, tsTRUE, tsTRUE, tsTRUE);
  // b1: top, left; c1: top, left (inner), right; b2: top (inner), left,
  // bottom; c2: all four. The cells left of the block draw its left line
  // with their right one, as inner says.
  EXPECT_EQ(Flags(), (std::vector<std::vector<int>>{{4, 3, 7}, {4, 11, 15}, {0, 0, 0}}));

  // Off again: only the lines of the block itself go.
  attr.SetCellBorders(tsFALSE, tsFALSE, tsFALSE, tsFALSE, tsFALSE);
  EXPECT_EQ(Flags(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

TEST_F(SetModeCells, TheRightLineOfASelectionBeforeTheRowEnd) {
  // a1 b1 selected; c1 is the right neighbour. b1's own left line and the
  // neighbour's bits decide what is drawn between b1 and c1.
  const struct {
    const char* name;
    TThreeState right;
    int neighbourLeft;  // c1's left bit afterwards
    int lastOwn;        // b1's edge bits afterwards
  } cases[] = {
      {"on: the neighbour draws it", tsTRUE, 1, 1 | 4},
      {"off: neither draws it", tsFALSE, 0, 1},
      {"ignored: both as they were", tsIgnore, 1, 1 | 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds the table so that no case starts with the bits left by the one before.
    SetUp();
    // Both cells claim the line between them, b1 with its right bit and c1 with its left. The
    // bottom bit of c1 is there to show that unrelated bits survive.
    Cell(0, 1)->ASet(ZqAT_BorderFlags, 1 | 4);
    Cell(0, 2)->ASet(ZqAT_BorderFlags, 1 | 8);
    At(Cell(0, 0));
    SelectCells({{0, 0}, {0, 1}});
    attr.SetCellBorders(tsIgnore, tsIgnore, c.right, tsIgnore, tsIgnore);
    EXPECT_EQ(Cell(0, 2)->AGetDef(ZqAT_BorderFlags, 0) & 1, c.neighbourLeft);
    EXPECT_EQ(Cell(0, 2)->AGetDef(ZqAT_BorderFlags, 0) & 8, 8) << "other bits stay";
    // The last selected cell keeps its left line (inner is ignored).
    const int own = Cell(0, 1)->AGetDef(ZqAT_BorderFlags, 0) & 15;
    EXPECT_EQ(own & 1, 1);
    // Switched off, the line must go from both sides: b1 loses its right bit here and c1 its left
    // bit above. If either stayed, the line would still be drawn.
    if (c.right == tsFALSE) {
      EXPECT_EQ(own & 4, 0);
    }
    if (c.right == tsIgnore) {
      EXPECT_EQ(own, c.lastOwn);
    }
  }
}

TEST_F(SetModeCells, OneUndoGivesTheCellBordersBack) {
  // Undo is switched on before the dump is taken, so the border change is the step that Undo takes
  // back.
  UndoOn();
  const std::string before = Dump();
  At(Cell(0, 0));
  SelectCells({{0, 0}, {0, 1}, {1, 0}, {1, 1}});
  attr.SetCellBorders(tsTRUE, tsTRUE, tsTRUE, tsTRUE, tsTRUE);
  // Makes sure that something changed; otherwise the comparison after the undo would prove
  // nothing.
  ASSERT_NE(Dump(), before);
  // One call has to bring back four cells, so their changes must be recorded as a single step.
  editor.Undo();
  EXPECT_EQ(Dump(), before);
}

// ============================================================== clearing

TEST_F(SetMode, ClearAttrOfTheCursorParagraphIsOneUndoStep) {
  OpenText({"\\li720\\qc {\\b bold} text", "\\li360 other"});
  UndoOn();
  const std::string before = Dump();
  At(Par(0), 2);
  // The first flag clears the paragraph's attributes, the second those of its characters.
  attr.ClearAttr(true, true);
  EXPECT_EQ(Code(Par(0), ZqAT_IndentLeft), -1);
  EXPECT_EQ(Code(Par(0), ZqAT_Alignment), -1);
  for (int32_t i = 0; i < Par(0)->CharCount; ++i) {
    // Only the bits holding the attribute number are compared, as a character's entry can carry
    // others. 0 means no attributes of its own.
    EXPECT_EQ(Par(0)->GetCharAttr(i) & ZqCharAttrIndexMask, 0u) << i;
  }
  EXPECT_EQ(Code(Par(1), ZqAT_IndentLeft), 360) << "other paragraphs keep theirs";
  editor.Undo();
  EXPECT_EQ(Dump(), before);

  // With a selection the selected paragraphs alone, characters kept.
  Select(Par(1), 1, Par(1), 3);
  attr.ClearAttr(true, false);
  EXPECT_EQ(Code(Par(1), ZqAT_IndentLeft), -1);
  EXPECT_EQ(Code(Par(0), ZqAT_IndentLeft), 720);
}

TEST_F(SetMode, ClearAttributesByStyle) {
  OpenText({"\\li720 {\\b one}", "\\li360 two"});
  editor.ParStyles()->AddStyle(u"Quote", 0);
  const int32_t quote = editor.GetStyleNrForName(u"Quote");
  ASSERT_GT(quote, 0);
  Par(1)->ASetBaseStyle(quote);
  // The cursor stands in the other paragraph on purpose: the style number decides what is cleared,
  // not the cursor.
  At(Par(0), 0);
  attr.ClearAttributes(quote);
  EXPECT_EQ(Code(Par(0), ZqAT_IndentLeft), 720) << "another style is left alone";
  EXPECT_EQ(Code(Par(1), ZqAT_IndentLeft), -1);
  // -1 puts no condition on the style, so the paragraph spared before is cleared too, along with
  // the bold of its characters.
  attr.ClearAttributes(-1);
  EXPECT_EQ(Code(Par(0), ZqAT_IndentLeft), -1);
  EXPECT_EQ(Par(0)->GetCharAttr(0) & ZqCharAttrIndexMask, 0u);
}

}  // namespace editor_set_mode
