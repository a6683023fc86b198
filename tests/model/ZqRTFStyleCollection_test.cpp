/*
 * Checks style collections end to end: finding styles, copying them between property objects, and
 * writing and reading them as style sheet text, CSS and files. Base styles and paragraphs refer to
 * a style by number, but numbers change when a sheet is loaded or a style is copied, so much of
 * the work is relinking by name. The fixture supplies a new TZqRTFProps for a test, and a second
 * one serves as target where numbers, fonts and colours must be translated. Numbering starts at
 * 101, which several expectations rely on.
 */
#include "source/model/ZqRTFStyleCollection.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextStyle.h"

namespace {

// The bar after each entry lets one comparison check count, order and text together.
std::string Lines(const TStrings& list) {
  std::string out;
  for (int32_t i = 0; i < list.Count(); ++i) out += Utf8Encode(list.Strings(i)) + "|";
  return out;
}

// A file in the temporary directory, removed afterwards.
class TempFile {
public:
  // The process number keeps test runs going on side by side apart. Nothing is created here, so
  // Write or a SaveToFile has to come before Read.
  explicit TempFile(const char* name)
      : FPath("/tmp/zq_styles_" + std::to_string(getpid()) + "_" + name) {}
  ~TempFile() { std::remove(FPath.c_str()); }
  UnicodeString Name() const { return Utf8Decode(FPath); }
  void Write(std::string_view bytes) const {
    // The stream closes at the end of the scope, so the bytes are in place before a collection
    // opens the file by name.
    TFileStream f(Name(), fmCreate);
    f.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  std::string Read() const {
    TFileStream f(Name(), fmOpenRead);
    std::string bytes(static_cast<size_t>(f.Size()), '\0');
    // An empty file has no bytes to fetch and simply reads as "".
    if (!bytes.empty()) f.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
  }

private:
  std::string FPath;
};

class StyleCollections : public ::testing::Test {
protected:
  TZqRTFProps props;
  // Has to stay below props: members are initialized in the order of declaration, and this
  // reference is taken from it.
  TZqRTFStyleCollection& styles = *props.ParStyles();

  TZqRTFStyleElement* Add(const char16_t* name) { return styles.Add(name, ZqStyleUsedByAll); }
};

// The second argument can be the element in front, so "note" with "p" finds "p.note", or the class
// behind, so "h1" with "WARN" finds "h1 warn". A class after a blank is kept in capitals and the
// argument is compared as given, which is why "warn" misses; there is no plain h1 to fall back on.
TEST_F(StyleCollections, FindWithContextAndClass) {
  TZqRTFStyleElement* p = Add(u"p");
  TZqRTFStyleElement* note = Add(u"note");
  TZqRTFStyleElement* pNote = Add(u"p.note");
  TZqRTFStyleElement* quote = Add(u"Quote x");
  TZqRTFStyleElement* tdBody = Add(u"td.body");
  TZqRTFStyleElement* h1Warn = Add(u"h1 warn");
  struct Case {
    const char16_t* name;
    const char16_t* cls;
    TZqRTFStyleElement* found;
  } cases[] = {
      {u"p", u"", p},           {u".note", u"", note},
      {u"NOTE", u"", note},     {u"note", u"p", pNote},
      {u"quote X", u"", quote}, {u"body", u"td", tdBody},
      {u"h1", u"WARN", h1Warn}, {u"h1", u"warn", nullptr},
      {u"", u"", nullptr},      {u"nothing", u"", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(styles.FindStyle(c.name, c.cls, ZqStyleUsedByAll), c.found)
        << Utf8Encode(c.name) << "&" << Utf8Encode(c.cls);
  }
  EXPECT_EQ(quote->LowercaseName(), u"quote");
  EXPECT_EQ(quote->CSSClassName(), u"X");
  EXPECT_EQ(styles.FindTextStyle(u"p", u"", ZqStyleUsedByAll), p->GetTextStyle());
  // A search leaves the number of its hit in CurrID, and a miss sets it to 0, so read it before
  // the next search.
  EXPECT_EQ(styles.CurrID(), p->StyleID());
  styles.FindStyle(u"nothing", u"", ZqStyleUsedByAll);
  EXPECT_EQ(styles.CurrID(), 0);

  // Styles of other users do not take part.
  TZqRTFStyleElement* mine = styles.Add(u"mine", 2);
  // Two user masks match when they share a bit: 2 & 1 is 0, while 2 & 3 is 2.
  EXPECT_EQ(styles.FindStyle(u"mine", u"", 1), nullptr);
  EXPECT_EQ(styles.FindStyle(u"mine", u"", 3), mine);
}

TEST_F(StyleCollections, OptimizedSearchRemembersMissesUntilAStyleIsAdded) {
  styles.Set_OptimizedSearch(true);
  EXPECT_EQ(styles.FindStyle(u"Late", u"", ZqStyleUsedByAll), nullptr);
  // A miss is stored as name, "&" and class. Adding a style has to empty this list, or the new
  // "Late" would go on being reported as missing.
  EXPECT_EQ(Lines(styles.NotAvailableStyles()), "Late&|");
  TZqRTFStyleElement* late = Add(u"Late");
  EXPECT_EQ(styles.NotAvailableStyles().Count(), 0);
  EXPECT_EQ(styles.FindStyle(u"Late", u"", ZqStyleUsedByAll), late);
  styles.FindStyle(u"Gone", u"", ZqStyleUsedByAll);
  styles.Set_OptimizedSearch(false);
  EXPECT_EQ(styles.NotAvailableStyles().Count(), 0);
}

TEST_F(StyleCollections, ElementProperties) {
  TZqRTFStyleElement* e = Add(u"Block Quote");
  EXPECT_EQ(e->NameNoSpace(), u"Block_Quote");
  e->SetNextStyleName(u"Body");
  EXPECT_EQ(e->NextStyleName(), u"Body");
  // An empty name removes the attribute and does not store an empty text.
  e->SetNextStyleName(u"");
  EXPECT_FALSE(e->GetTextStyle()->AHasAttrib(ZqAT_NextStyleName));
  // The description is kept as the ParCaption attribute, which is why it appears in the display
  // name below.
  e->SetDescription(u"Quoted text");
  EXPECT_EQ(e->Description(), u"Quoted text");
  e->GetTextStyle()->ASet(ZqAT_IndentLeft, 5);
  EXPECT_EQ(e->DisplayName(), u"Block Quote=ParCaption:'Quoted text';IndentLeft:5;");
  EXPECT_FALSE(e->IsDefault());
  // The default is one number held by the collection, with -1 for none; the element only sets or
  // clears it.
  e->SetIsDefault(true);
  EXPECT_EQ(styles.DefaultID(), e->StyleID());
  e->SetIsDefault(false);
  EXPECT_EQ(styles.DefaultID(), -1);

  TZqTextStyle scratch(&props);
  scratch.SetName(u"Scratch");
  scratch.ASet(ZqAT_IndentRight, 9);
  scratch.TabstopAdd(100, tkLeft, tkNoFill, 0);
  // Attributes and tab stops come over from the scratch style, but the element keeps its own name,
  // so lookups by name still find it.
  e->SetTextStyle(&scratch);
  EXPECT_EQ(e->Name(), u"Block Quote");
  EXPECT_EQ(e->GetTextStyle()->AGetDef(ZqAT_IndentRight, 0), 9);
  EXPECT_EQ(e->GetTextStyle()->TabstopCount(), 1);

  // The element is gone after this call, so e must not be used again; the selection is empty too
  // and does not point at it.
  styles.DeleteItem(e);
  EXPECT_EQ(styles.SelectedStyle(), nullptr);
  EXPECT_EQ(styles.Count(), 0);
}

// The first argument is the style that wants a base, the second the number of the proposed base. B
// already builds on A, so A on top of B closes a ring, while C on top of B gives the plain chain
// C, B, A.
TEST_F(StyleCollections, IntegrityOfBaseChains) {
  TZqRTFStyleElement* a = Add(u"A");
  TZqRTFStyleElement* b = Add(u"B");
  TZqRTFStyleElement* c = Add(u"C");
  b->GetTextStyle()->ASetBaseStyle(a->StyleID());
  EXPECT_EQ(styles.CheckStyleIntegrity(a->GetTextStyle(), 0), zqStyleOk);
  EXPECT_EQ(styles.CheckStyleIntegrity(a->GetTextStyle(), 999), zqStyleUnknown);
  EXPECT_EQ(styles.CheckStyleIntegrity(a->GetTextStyle(), b->StyleID()), zqStyleCircularReference);
  EXPECT_EQ(styles.CheckStyleIntegrity(c->GetTextStyle(), b->StyleID()), zqStyleOk);
  // A chain that loops without the asking store is found too.
  a->GetTextStyle()->ASetBaseStyle(b->StyleID());
  // ASetBaseStyle has accepted the ring, so a caller has to ask before setting. The walk from B
  // goes to A and back to B without meeting C, and it must stop there all the same.
  EXPECT_EQ(styles.CheckStyleIntegrity(c->GetTextStyle(), b->StyleID()), zqStyleCircularReference);
}

TEST_F(StyleCollections, ClearingRespectsLocks) {
  TZqRTFStyleElement* kept = Add(u"Kept");
  kept->SetLock(TZqRTFStyleElementLock{zqClearDoesNotDelete});
  styles.Add(u"Reader", 4)->SetIsDefault(true);
  styles.Add(u"Dialog", 8);
  // Removes the styles whose mask contains 4. Reader was the default, so the default number has to
  // go with it.
  styles.ClearStyles(4);
  EXPECT_EQ(styles.GetStyle(u"Reader"), nullptr);
  EXPECT_NE(styles.GetStyle(u"Dialog"), nullptr);
  EXPECT_EQ(styles.DefaultID(), -1);
  styles.ClearStyles(ZqStyleUsedByAll);
  EXPECT_EQ(styles.Count(), 1);

  styles.SetLockMode(TZqRTFStyleCollectionLockMode{zqNeverClearStyles});
  // The lock mode of the collection blocks both ways of clearing.
  styles.Clear();
  styles.ClearStyles(ZqStyleUsedByAll);
  EXPECT_EQ(styles.Count(), 1);
  styles.SetLockMode(TZqRTFStyleCollectionLockMode());
  // Clear removes "Kept" as well: the lock on an element holds against ClearStyles but not against
  // Clear.
  styles.Clear();
  EXPECT_EQ(styles.Count(), 0);
  EXPECT_EQ(Add(u"Fresh")->StyleID(), 101);
}

TEST_F(StyleCollections, CopiesAcrossCollections) {
  TZqRTFProps target;
  // A different first font makes the font numbers of the two objects disagree, so a copied number
  // without translation would name the wrong font.
  target.Init(u"Times New Roman", false);
  TZqRTFStyleElement* base = Add(u"Base");
  base->GetTextStyle()->ASetFontName(u"Courier New");
  TZqRTFStyleElement* derived = Add(u"Derived");
  derived->GetTextStyle()->ASetBaseStyle(base->StyleID());
  derived->GetTextStyle()->ASetColor(ZqAT_CharColor, 0x123456);
  derived->SetLock(TZqRTFStyleElementLock{zqLoadDoesNotOverride});
  derived->SetIsDefault(true);
  TZqRTFStyleCollection& into = *target.ParStyles();
  // Takes number 101, which is Base in the source, so a base number copied as it stands would
  // point at the wrong style.
  into.Add(u"Other", ZqStyleUsedByAll);

  // The base style is copied along, which makes three styles in the end: Other, Base and Derived.
  const int32_t number = into.AddCopy(derived);
  TZqRTFStyleElement* copy = into.GetStyle(number);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), u"Derived");
  EXPECT_EQ(copy->GetTextStyle()->ABaseStyleName(), u"Base");
  EXPECT_EQ(copy->GetTextStyle()->AGetFontName(), u"Courier New");  // inherited from the copy
  EXPECT_EQ(copy->GetTextStyle()->AGetColor(ZqAT_CharColor), 0x123456);
  EXPECT_TRUE(copy->Lock().Contains(zqLoadDoesNotOverride));
  EXPECT_TRUE(copy->IsDefault());
  EXPECT_EQ(into.AddCopy(derived), number);  // existing names answer
  // A style that already belongs to the collection answers with its own number.
  EXPECT_EQ(into.AddCopy(copy), number);
  EXPECT_EQ(into.AddCopy(nullptr), 0);
  EXPECT_EQ(into.Count(), 3);
}

TEST_F(StyleCollections, AssignCopiesNumbersAndRelinks) {
  TZqRTFStyleElement* a = Add(u"A");
  TZqRTFStyleElement* b = Add(u"B");
  b->GetTextStyle()->ASetBaseStyle(a->StyleID());
  b->SetNextStyleName(u"A");
  b->GetTextStyle()->ASet(ZqAT_IndentLeft, 40);
  TZqRTFProps target;
  TZqRTFStyleCollection& into = *target.ParStyles();
  into.Add(u"Dropped", ZqStyleUsedByAll);
  // Unlike AddCopy, this replaces the contents and keeps the source numbers 101 and 102, so the
  // next style gets 103.
  into.Assign(&styles);
  ASSERT_EQ(into.Count(), 2);
  EXPECT_EQ(into.GetStyle(u"B")->StyleID(), b->StyleID());
  EXPECT_EQ(into.GetStyle(u"B")->GetTextStyle()->ABaseStyleName(), u"A");
  EXPECT_EQ(into.GetStyle(u"B")->NextStyleName(), u"A");
  EXPECT_EQ(into.GetStyle(u"B")->GetTextStyle()->AGetDef(ZqAT_IndentLeft, 0), 40);
  EXPECT_EQ(into.Add(u"New", ZqStyleUsedByAll)->StyleID(), 103);
}

TEST_F(StyleCollections, ListsAndSearches) {
  Add(u"zeta");
  Add(u"Alpha")->GetTextStyle()->ASet(ZqAT_IndentLeft, 1);
  TZqRTFStyleElement* twin = Add(u"Twin");
  twin->GetTextStyle()->ASet(ZqAT_IndentLeft, 1);
  TStringList list;
  EXPECT_EQ(styles.GetStringList(list, false, u"ALPHA"), 0);
  EXPECT_EQ(Lines(list), "Alpha|Twin|zeta|");
  // With the flag set, three special entries precede the sorted names. An empty name selects the
  // first of them, and zeta moves from 2 to 3 + 2 = 5.
  EXPECT_EQ(styles.GetStringList(list, true, u""), 0);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Strings(0), GetVCLString(meUndefinedStyle));
  EXPECT_EQ(styles.GetStringList(list, true, u"zeta"), 5);
  EXPECT_EQ(styles.GetStringList(list, false, u"none"), -1);
  styles.AssignNamesTo(list);
  EXPECT_EQ(Lines(list), "zeta|Alpha|Twin|");
  // Equal means equal attributes: the differing names do not count, and the style passed in is not
  // its own answer.
  EXPECT_EQ(styles.FindEqual(twin, 0), styles.GetStyle(u"Alpha"));
  EXPECT_EQ(styles.FindEqual(styles.GetStyle(u"zeta"), 1000), nullptr);
}

TEST_F(StyleCollections, OutlineLevelsAndGroups) {
  TZqRTFStyleElement* h1 = Add(u"H1");
  h1->GetTextStyle()->ASet(ZqAT_NumberLevel, 1);
  TZqRTFStyleElement* h2 = Add(u"H2");
  h2->GetTextStyle()->ASet(ZqAT_NumberLevel, 2);
  h2->GetTextStyle()->ASet(ZqAT_Number_Group, 4);
  Add(u"Other H1")->GetTextStyle()->ASet(ZqAT_NumberLevel, 1);
  Add(u"Deep")->GetTextStyle()->ASet(ZqAT_NumberLevel, 12);
  // The array is left unset because the call fills it, with null for levels without a style. Its
  // index is the level, so the style with level 12 has to be skipped.
  TZqRTFStyleElement* levels[10];
  styles.GetOutlineLevelStyles(0, levels);
  // Two styles have level 1, and the one added first wins.
  EXPECT_EQ(levels[1], h1);
  EXPECT_EQ(levels[2], h2);
  EXPECT_EQ(levels[3], nullptr);
  // Group 0 above accepted styles of any group; a specific group drops H1, which has none.
  styles.GetOutlineLevelStyles(4, levels);
  EXPECT_EQ(levels[1], nullptr);
  EXPECT_EQ(levels[2], h2);

  h1->SetGroup(3);
  h1->SetLevelInGroup(1);
  h2->SetGroup(3);
  h2->SetLevelInGroup(2);
  EXPECT_EQ(styles.GetTextStyleGroup(h1->StyleID(), 2), h2->GetTextStyle());
  // A level missing from the group answers with the style asked about, and only an unknown number
  // gives null.
  EXPECT_EQ(styles.GetTextStyleGroup(h1->StyleID(), 7), h1->GetTextStyle());
  EXPECT_EQ(styles.GetTextStyleGroup(999, 1), nullptr);
}

TEST_F(StyleCollections, StyleSheetText) {
  TZqRTFStyleElement* body = Add(u"Body");
  body->SetIsDefault(true);
  body->GetTextStyle()->ASet(ZqAT_SpaceAfter, 120);
  EXPECT_EQ(styles.GetZqCSS(), u"Body=Default:1;SpaceAfter:120;");

  TZqRTFStyleElement* heading = Add(u"Heading 1");
  heading->GetTextStyle()->ASetBaseStyle(body->StyleID());
  heading->SetNextStyleName(u"Body");
  heading->SetLock(TZqRTFStyleElementLock{zqClearDoesNotDelete, zqLoadDoesNotOverride});
  heading->GetTextStyle()->ASetCharStyle(tsTRUE, 1);
  heading->GetTextStyle()->TabstopAdd(720, tkRight, tkNoFill, 0);
  Add(u"");  // styles without a name have no line
  const UnicodeString sheet = styles.GetZqCSS();
  EXPECT_EQ(sheet,
            u"Body=Default:1;SpaceAfter:120;\r\n"
            u"Heading 1=NoClear:1;NoOverride:1;Style:'Body';Next:'Body';"
            u"CharStyleMask:1;CharStyleON:1;TabR:720;");

  TZqRTFProps target;
  TZqRTFStyleCollection& read = *target.ParStyles();
  // The flag false replaces the contents. The text that comes back has to be identical, which
  // covers order, locks, default mark and tab stops at once.
  read.SetZqCSS(sheet, false, ZqStyleUsedByAll);
  EXPECT_EQ(read.GetZqCSS(), sheet);
  EXPECT_TRUE(read.GetStyle(u"Body")->IsDefault());
  EXPECT_EQ(read.GetStyle(u"Heading 1")->Lock(), heading->Lock());

  // Merging replaces the styles read and keeps the others.
  read.Add(u"Extra", 1);
  // Lines may end in a plain line feed, and a line without "=" is passed over. The last argument
  // becomes the user mask of the styles read.
  read.SetZqCSS(u"Body=SpaceAfter:60;\nNew=IndentLeft:5;\nno line here", true, 2);
  EXPECT_NE(read.GetStyle(u"Extra"), nullptr);
  EXPECT_EQ(read.GetStyle(u"Body")->GetTextStyle()->AGetDef(ZqAT_SpaceAfter, 0), 60);
  EXPECT_EQ(read.GetStyle(u"New")->UsedBy(), 2u);
}

TEST_F(StyleCollections, ReloadingKeepsTheStylesOfParagraphs) {
  Add(u"Body");
  Add(u"Heading");
  Add(u"Gone");
  TZqRTFDataCollectionBase document(&props);
  TZqRTFDataBlock* body = document.Append(zqIsBody, zqraOnAllPages, u"");
  TParagraph* first = body->FirstPar();
  TParagraph* second = first->AppendNewPar(true);
  TParagraph* third = second->AppendNewPar(true);
  TParagraph* plain = third->AppendNewPar(true);
  // Paragraphs store numbers, here 102 for Heading, 101 for Body and 103 for Gone.
  first->ASetBaseStyle(styles.GetID(u"Heading"));
  second->ASetBaseStyle(styles.GetID(u"Body"));
  third->ASetBaseStyle(styles.GetID(u"Gone"));
  document.NeedReformat(false);

  // The new sheet lists Heading first, so Heading becomes 101 and Body 102. Without relinking by
  // name the first two paragraphs would swap styles; the third loses its style because the name is
  // gone.
  styles.SetZqCSS(u"Heading=IndentLeft:1;\r\nBody=IndentLeft:2;", false, ZqStyleUsedByAll);
  EXPECT_EQ(first->BaseStyleNr(), styles.GetID(u"Heading"));
  EXPECT_EQ(styles.GetID(u"Heading"), 101);
  EXPECT_EQ(second->ABaseStyleName(), u"Body");
  EXPECT_EQ(third->BaseStyleNr(), 0);
  EXPECT_EQ(plain->BaseStyleNr(), 0);
  EXPECT_TRUE(document.NeedsReformat());
}

// Child is read before Parent has a number, so the name is noted first and linked once the sheet
// is complete. The marker attribute must be gone by then, and the indent of 7 shows that
// inheritance works.
TEST_F(StyleCollections, BaseStylesNamedBeforeTheyExist) {
  styles.SetZqCSS(u"Child=Style:'Parent';IndentLeft:5;\r\nParent=IndentRight:7;", false,
                  ZqStyleUsedByAll);
  TZqTextStyle* child = styles.GetStyle(u"Child")->GetTextStyle();
  EXPECT_EQ(child->ABaseStyleName(), u"Parent");
  EXPECT_FALSE(child->AHasAttrib(ZqAT_MissingBaseStyle));
  EXPECT_EQ(child->AGetDefInherited(ZqAT_IndentRight, 0), 7);
}

// Covers a pair, a ring of three and a style based on itself. Loading has to cut such rings, since
// following base styles would otherwise go round forever.
TEST_F(StyleCollections, CyclicStyleSheetsAreBroken) {
  const char16_t* sheets[] = {
      u"A=Style:'B';IndentLeft:1;\r\nB=Style:'A';IndentLeft:2;",
      u"A=Style:'C';\r\nB=Style:'A';\r\nC=Style:'B';",
      u"Self=Style:'Self';IndentLeft:3;",
  };
  for (const char16_t* sheet : sheets) {
    TZqRTFProps p;
    TZqRTFStyleCollection& s = *p.ParStyles();
    s.SetZqCSS(sheet, false, ZqStyleUsedByAll);
    for (int32_t i = 0; i < s.Count(); ++i) {
      TZqTextStyle* style = s.Items(i)->GetTextStyle();
      EXPECT_EQ(s.CheckStyleIntegrity(nullptr, style->BaseStyleNr()), zqStyleOk)
          << Utf8Encode(sheet);
      int32_t value;
      // The values do not matter here; the calls follow the base chain in different ways, and
      // coming back from them is the check.
      style->AGetInherited(ZqAT_IndentRight, value);
      style->AGetDefOrStyle(ZqAT_IndentRight, 0);
      TZqCharAttr attr;
      style->AGetStyleCharAttr(attr, true, true);
    }
    EXPECT_FALSE(s.GetZqCSS().empty());
  }
}

TEST_F(StyleCollections, FilesRoundTripWithAnyEncoding) {
  TZqRTFStyleElement* latin = Add(u"\u00dcberschrift");
  latin->GetTextStyle()->ASetStringProp(ZqAT_ParCaption, u"caf\u00e9");
  Add(u"\u0417\u0430\u0433\u043e\u043b\u043e\u0432\u043e\u043a")
      ->GetTextStyle()
      ->ASetStringProp(ZqAT_ParCaption, u"\u4e2d\u6587");
  TempFile file("sheet");
  styles.SaveToFile(file.Name());
  // The file mixes encodings line by line and has no byte order mark, so the reader has to decide
  // for each name how to decode it. In the check below "\xDC" stands in a literal of its own
  // because the b and e of "ber" would count as further hex digits.
  const std::string bytes = file.Read();
  // A name the system code page holds is written in it, others in UTF-8;
  // style strings are UTF-8.
  EXPECT_EQ(bytes.substr(0, 4),
            "\xDC"
            "ber");
  EXPECT_NE(bytes.find("caf\xC3\xA9"), std::string::npos);
  EXPECT_EQ(bytes.find("\xEF\xBB\xBF"), std::string::npos);

  TZqRTFProps target;
  target.ParStyles()->LoadFromFile(file.Name(), false, ZqStyleUsedByAll);
  EXPECT_EQ(target.ParStyles()->GetZqCSS(), styles.GetZqCSS());

  const std::string text = Utf8Encode(styles.GetZqCSS());
  TempFile utf8("utf8");
  utf8.Write("\xEF\xBB\xBF" + text);
  TZqRTFProps fromUtf8;
  fromUtf8.ParStyles()->LoadFromFile(utf8.Name(), false, ZqStyleUsedByAll);
  EXPECT_EQ(fromUtf8.ParStyles()->GetZqCSS(), styles.GetZqCSS());

  TempFile utf16("utf16");
  const UnicodeString wide = styles.GetZqCSS();
  std::string le = "\xFF\xFE";
  // Writes the low byte first, matching the mark FF FE: U+4E2D becomes 2D 4E.
  for (char16_t c : wide) {
    le += static_cast<char>(c & 0xFF);
    le += static_cast<char>(c >> 8);
  }
  utf16.Write(le);
  TZqRTFProps fromUtf16;
  fromUtf16.ParStyles()->LoadFromFile(utf16.Name(), false, ZqStyleUsedByAll);
  EXPECT_EQ(fromUtf16.ParStyles()->GetZqCSS(), styles.GetZqCSS());

  TZqRTFProps empty;
  TempFile nothing("empty");
  empty.ParStyles()->SaveToFile(nothing.Name());
  EXPECT_EQ(nothing.Read(), "");
  EXPECT_THROW(empty.ParStyles()->LoadFromFile(u"/nonexistent/dir/x.sty", false, 1), EStreamError);
}

// The names carry the data: "NumSty_105" gives number 105 without a group, and "OutSty3_107" gives
// group 3 and number 107. Numbers are taken from the text and not given out afresh, so the next
// free one must lie above 107.
TEST_F(StyleCollections, NumberingStyleSheets) {
  TZqRTFNumberStyleCollection& numbering = *props.NumberStyles();
  numbering.SetZqCSS(u"NumSty_105=NumberMode:1;\r\nOutSty3_107=LevelInGroup:2;NumberMode:4;", false,
                     ZqStyleUsedByAll);
  ASSERT_EQ(numbering.Count(), 2);
  EXPECT_EQ(numbering.Items(0)->StyleID(), 105);
  EXPECT_EQ(numbering.Items(0)->Group(), 0);
  EXPECT_EQ(numbering.Items(1)->StyleID(), 107);
  EXPECT_EQ(numbering.Items(1)->Group(), 3);
  EXPECT_EQ(numbering.Items(1)->LevelInGroup(), 2);
  EXPECT_EQ(numbering.GetZqCSS(),
            u"NumSty_105=NumberMode:1;\r\nOutSty3_107=LevelInGroup:2;NumberMode:4;");
  EXPECT_GT(numbering.Add(u"", ZqStyleUsedByAll)->StyleID(), 107);
  // FAIL leaves the test by returning, so the handler sees only what SetZqCSS throws.
  try {
    numbering.SetZqCSS(u"Bullets=NumberMode:24;", true, ZqStyleUsedByAll);
    FAIL() << "accepted a name without number";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Numberstyle name does not start with NumSty_");
  }
}

TEST_F(StyleCollections, CssForms) {
  TZqRTFStyleElement* e = Add(u"Block Quote");
  e->GetTextStyle()->ASet(ZqAT_Alignment, 1);
  e->GetTextStyle()->ASet(ZqAT_IndentLeft, 720);
  Add(u"Plain");
  // The blank in the name becomes an underscore, and a style without attributes still gets an
  // empty block. Alignment 1 is written as center, while the left indent leaves no trace in this
  // form.
  EXPECT_EQ(styles.GetCSS(), u"Block_Quote{text-align:center;}\r\nPlain{}");
  // Reading CSS is left to a hook, and without one the call throws.
  EXPECT_THROW(styles.SetCSS(u"p{}", false, 1), Exception);
  TZqRTFProps* seen = nullptr;
  ZqCSSStyleSheetHook = [&seen](bool clearFirst, TZqRTFProps* p, const UnicodeString&) {
    seen = p;
    return clearFirst ? 1 : 2;
  };
  // The flag asks for merging and the hook for clearing, so true arrives as clearFirst false and
  // the result is 2.
  EXPECT_EQ(styles.SetCSS(u"p{}", true, 1), 2);
  EXPECT_EQ(seen, &props);
  // The hook is global and refers to the local variable seen, so it has to be taken out before the
  // test returns.
  ZqCSSStyleSheetHook = nullptr;
}

}  // namespace
