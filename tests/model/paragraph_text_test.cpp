/*
 * Drives the character storage of a paragraph: text in CharItem, one attribute entry for each
 * character in CharAttr, optional positions in CharPos, and text objects tied to their characters.
 * An entry joins an index into the attribute cache with flag bits above it, so tests either mask
 * the flags off or check them on purpose. Edits have to keep these arrays in step and request a
 * new layout through paprMustInit. The later tests cover what rests on that storage: line breaks,
 * reading and comparing text, lines, deletion marks, objects, cell selection and the reformat
 * hook.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "paragraph_test_support.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

using paragraph_test::Document;
using paragraph_test::MessageOf;

// The members are public because the case table calls Lettered through a ParagraphText reference.
// A test body belongs to a derived class, and C++ refuses it protected access through a reference
// to the base.
class ParagraphText : public Document {
public:
  // CharItem can be longer than the text, since it holds spare capacity, so only the first
  // CharCount characters are taken.
  static std::u16string Text(const TParagraph* par) {
    return std::u16string(par->CharItem.data(), static_cast<size_t>(par->CharCount));
  }
  // The entries come back with their flag bits; a caller that wants only cache indexes must mask
  // them.
  static std::vector<uint32_t> Entries(const TParagraph* par) {
    std::vector<uint32_t> entries;
    for (int32_t i = 0; i < par->CharCount; ++i) entries.push_back(par->CharAttr[i]);
    return entries;
  }
  // A paragraph whose characters carry entries A, B, C, ... (1, 2, 3, ...).
  TParagraph* Lettered(std::u16string_view text) {
    // The characters are inserted one at a time so that each gets a different entry: "abc" carries
    // 1, 2, 3. After an edit the entries then show where every character came from.
    TParagraph* par = AddTop();
    for (size_t i = 0; i < text.size(); ++i) {
      par->Insert(static_cast<int32_t>(i), text.substr(i, 1), static_cast<uint32_t>(i + 1));
    }
    return par;
  }
};

// The flag bits that an edit clears on the characters around it.
constexpr uint32_t kEditFlags = ZqCharFlagsAroundEdit;

TEST_F(ParagraphText, InsertionsOverwritesAndReplacements) {
  struct TCase {
    const char* name;
    std::function<int32_t(ParagraphText&, TParagraph*)> op;
    std::u16string text;
    std::vector<uint32_t> entries;
    int32_t result;
  };
  // For insertions, Overwrite and Append the result is the index behind the new text, after the
  // start has been cut to the valid range: inserting two characters at 99 into "abc" starts at 3
  // and answers 5. When a paragraph is inserted into itself, the characters are those it had
  // before the call.
  const std::vector<TCase> cases = {
      {"insert past the end appends",
       [](ParagraphText&, TParagraph* p) { return p->Insert(99, u"xy", 9); },
       u"abcxy",
       {1, 2, 3, 9, 9},
       5},
      {"insert before the start inserts at 0",
       [](ParagraphText&, TParagraph* p) { return p->Insert(-4, u"x", 9); },
       u"xabc",
       {9, 1, 2, 3},
       1},
      {"overwrite runs past the end",
       [](ParagraphText&, TParagraph* p) { return p->Overwrite(2, u"XYZ", 9); },
       u"abXYZ",
       {1, 2, 9, 9, 9},
       5},
      {"replace of equal length overwrites in place",
       [](ParagraphText&, TParagraph* p) {
         // The new character keeps entry 2 of the one it replaces. Replace gives no result that is
         // used here, so the operation returns 0 to fit the table.
         p->Replace(1, 1, u"B");
         return 0;
       },
       u"aBc",
       {1, 2, 3},
       0},
      {"replace of other length takes the first replaced entry",
       [](ParagraphText&, TParagraph* p) {
         // "b" and "c" carried entries 2 and 3; all three new characters take the 2 of the first
         // replaced one.
         p->Replace(1, 2, u"xyz");
         return 0;
       },
       u"axyz",
       {1, 2, 2, 2},
       0},
      {"replace beyond the text is cut to it",
       [](ParagraphText&, TParagraph* p) {
         p->ReplaceW(2, 50, u"Q");
         return 0;
       },
       u"abQ",
       {1, 2, 3},
       0},
      {"append takes the last entry",
       [](ParagraphText&, TParagraph* p) { return p->Append(u"de"); },
       u"abcde",
       {1, 2, 3, 3, 3},
       5},
      {"append char",
       [](ParagraphText&, TParagraph* p) {
         p->AppendChar(u'!', 7);
         // This case checks the capacity rather than an index: the arrays hold room for 9 after
         // the fourth character is added.
         return p->CharMax;
       },
       u"abc!",
       {1, 2, 3, 7},
       9},
      {"insert of another paragraph's characters",
       [](ParagraphText& t, TParagraph* p) { return p->Insert(1, t.Lettered(u"XYZ"), 2); },
       u"aXYbc",
       {1, 1, 2, 2, 3},
       3},
      {"insert of its own characters",
       [](ParagraphText&, TParagraph* p) { return p->Insert(1, p, 3); },
       u"aabcbc",
       {1, 1, 2, 3, 2, 3},
       4},
  };
  for (const TCase& c : cases) {
    TParagraph* par = Lettered(u"abc");
    // Inserting the letters may already have set the flag. It is cleared so that the check at the
    // end of the loop proves the operation set it.
    par->prop.Exclude(paprMustInit);
    const int32_t result = c.op(*this, par);
    EXPECT_EQ(Text(par), c.text) << c.name;
    std::vector<uint32_t> entries = Entries(par);
    // This table compares cache indexes only; the flag bits have a test of their own.
    for (uint32_t& e : entries) e &= ZqCharAttrIndexMask;
    EXPECT_EQ(entries, c.entries) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_TRUE(par->prop.Contains(paprMustInit)) << c.name;
  }
}

// A run appended at once holds what appending its characters one by one
// gives, also past the capacity of the arrays and with positions in use.
TEST_F(ParagraphText, AppendedRunEqualsCharacterByCharacter) {
  const std::u16string run(300, u'x');
  TParagraph* single = Lettered(u"abc");
  TParagraph* whole = Lettered(u"abc");
  for (TParagraph* par : {single, whole}) {
    // Giving CharPos its full length puts the positions in use, so growing the text must also grow
    // this array; otherwise it would end before the characters do.
    par->CharPos.resize(static_cast<size_t>(par->CharMax));
    par->prop.Exclude(paprMustInit);
    par->prop.Exclude(paprMustReformat);
  }
  for (const char16_t c : run) single->AppendChar(c, 9);
  whole->AppendChars(run, 9);
  // An empty run adds nothing, and its different entry 4 must not show up anywhere.
  whole->AppendChars(u"", 4);
  EXPECT_EQ(Text(whole), Text(single));
  EXPECT_EQ(Entries(whole), Entries(single));
  EXPECT_EQ(whole->CharCount, 303);
  EXPECT_GE(whole->CharPos.size(), static_cast<size_t>(whole->CharCount));
  EXPECT_TRUE(whole->prop.Contains(paprMustInit));
  EXPECT_TRUE(whole->prop.Contains(paprMustReformat));
}

TEST_F(ParagraphText, FlagBitsAroundEdits) {
  TParagraph* par = AddTop();
  par->Insert(0, u"abcd", kEditFlags | 5);
  par->Insert(2, u"X", 6);  // clears bits 25-27 of the neighbours
  // Of "abcd" only "a" keeps its flags. "b" before the insertion loses them, and so do both "c"
  // and "d" behind it.
  EXPECT_EQ(Entries(par), (std::vector<uint32_t>{kEditFlags | 5, 5, 6, 5, 5}));
  // The flags go back on the last character so that the two ways of replacing can be compared:
  // ReplaceW keeps them, Replace clears them. The second argument is an end index that is not
  // included, so 4, 5 means index 4 alone.
  par->AddFlagAttr(4, 5, kEditFlags);
  par->ReplaceW(4, 1, u"Y");  // leaves the entries as they are
  EXPECT_EQ(par->CharAttr[4], kEditFlags | 5);
  par->Replace(4, 1, u"Z");
  EXPECT_EQ(par->CharAttr[4], 5u);

  // Text taken over from a character marked for deletion must not vanish
  // with it.
  TParagraph* marked = AddTop();
  marked->Insert(0, u"ab", ZqCharFlagDeleteMark | 5);
  marked->Append(u"c");
  EXPECT_EQ(marked->CharAttr[2], 5u);
  // The new text takes the old entry 5 without the deletion mark, so DeleteMarkedChar finds
  // nothing to remove and answers false.
  marked->SetText(u"new");
  EXPECT_FALSE(marked->DeleteMarkedChar(false));
  EXPECT_EQ(Text(marked), u"new");
  EXPECT_EQ(marked->CharAttr[0], 5u);

  // The mask has bit 0 set as well, but only its flag part is applied: entry 6 becomes 0x40000006,
  // not 0x40000007, which would point to another cache record.
  par->AddFlagAttr(1, 3, 0x40000001u);
  EXPECT_EQ(par->CharAttr[1], 0x40000005u);
  EXPECT_EQ(par->CharAttr[2], 0x40000006u);
  par->DelFlagAttr(0, 99, 0x40000000u);
  EXPECT_EQ(par->CharAttr[1], 5u);
}

TEST_F(ParagraphText, LineBreaksMakeParagraphs) {
  TParagraph* par = AddTop();
  int32_t index = 0;
  // The carriage return and line feed count as one break. The call answers the paragraph in which
  // the text ends and moves index to the position behind the inserted text there.
  TParagraph* end = par->InsertEx(index, u"ab\r\nc", 4);
  EXPECT_EQ(Text(par), u"ab");
  ASSERT_EQ(par->NextPar(), end);
  EXPECT_EQ(Text(end), u"c");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(end->CharAttr[0], 4u);

  TParagraph* middle = AddTop(u"1234");
  index = 2;
  // The tail "34" moves to the new paragraph behind "y\nz", and index becomes 3, just before that
  // tail.
  end = middle->InsertEx(index, u"x\ry\nz", 0);  // a lone line feed stays in the text
  EXPECT_EQ(Text(middle), u"12x");
  EXPECT_EQ(Text(end), u"y\nz34");
  EXPECT_EQ(index, 3);

  TParagraph* all = AddTop(u"old");
  all->AppendChild(NewPar(u"old child"));
  all->SetLoadedCharAttr(7);
  // The first line stays in the paragraph and each further line becomes a child, replacing the old
  // child. A carriage return without a line feed is dropped, so "tw\ro" reads "two". With -1 the
  // new text takes the loaded entry 7.
  all->SetAllText(u"one\r\ntw\ro\r\nthree\nfour", -1);
  EXPECT_EQ(Text(all), u"one");
  ASSERT_EQ(all->ChildrenCount(), 2);
  EXPECT_EQ(Text(all->ChildPar()), u"two");
  EXPECT_EQ(Text(all->ChildPar()->NextPar()), u"three\nfour");
  EXPECT_EQ(all->ChildPar()->LoadedCharAttr(), 7u);
  EXPECT_EQ(all->CharMax, all->CharCount + 1);  // finished paragraphs are optimised
  EXPECT_EQ(all->ChildPar()->CharAttr[0], 7u);
  paragraph_test::ExpectTreeInvariants(body);

  TParagraph* set = AddTop(u"abc");
  // Unlike InsertEx, SetText makes no paragraphs: carriage returns are simply left out.
  set->SetText(u"x\ry\r");
  EXPECT_EQ(Text(set), u"xy");
  EXPECT_EQ(set->CharMax, 4);
  set->SetText(u"pq", Attr({{ZqAT_CharColor, 2}}));
  EXPECT_EQ(set->CharMax, 3);
  EXPECT_TRUE(Record(set->CharAttr[1]).Has(ZqAT_CharColor));
}

TEST_F(ParagraphText, ChangingOneCodeInARun) {
  const uint32_t big = Attr({{ZqAT_CharFontSize, 1200}, {ZqAT_CharStyleON, 5}});
  struct TCase {
    int32_t code;
    int32_t value;
    TZqCharAttrModifyMode mode;
    bool has;
    int32_t result;
  };
  // Starting values are size 1200 and style bits 5. Subtracting 2000 stops at 0 and keeps the
  // attribute present, whereas zqDelete removes it. The style cases work on bits: 5 with 2 added
  // is 7, and 5 without 4 is 1.
  const std::vector<TCase> cases = {
      {ZqAT_CharFontSize, 1000, zqSetValue, true, 1000},
      {ZqAT_CharFontSize, 0, zqDelete, false, 0},
      {ZqAT_CharFontSize, 200, zqAddValue, true, 1400},
      {ZqAT_CharFontSize, 2000, zqSubtractValue, true, 0},
      {ZqAT_CharFontSize, 65000, zqAddValue, true, 1200},  // too large: unchanged
      {ZqAT_CharStyleON, 2, zqOrValue, true, 7},
      {ZqAT_CharStyleON, 4, zqAndNotValue, true, 1},
  };
  for (const TCase& c : cases) {
    TParagraph* par = AddTop();
    // The flag bit on every character must survive, although the change moves the run to a
    // different cache record.
    par->Insert(0, u"abcd", big | 0x01000000u);
    par->prop.Exclude(paprMustInit);
    // Here the last two arguments are a start and a length, unlike the start and end of
    // AddFlagAttr; characters 1 and 2 change.
    par->CharAttrModify(c.code, c.value, c.mode, 1, 2);
    const TZqCharAttr changed = Record(par->CharAttr[1]);
    EXPECT_EQ(changed.Has(c.code), c.has) << c.mode;
    if (c.has) {
      EXPECT_EQ(changed.Value(c.code), c.result) << c.mode;
    }
    EXPECT_EQ(par->CharAttr[2], par->CharAttr[1]) << c.mode;
    EXPECT_EQ(par->CharAttr[0], big | 0x01000000u) << c.mode;  // outside the run
    EXPECT_EQ(par->CharAttr[3], big | 0x01000000u) << c.mode;
    EXPECT_EQ(par->CharAttr[1] & 0xFF000000u, 0x01000000u) << c.mode;
    // Among these cases only the font size asks for a new layout; a change of style bits does not.
    EXPECT_EQ(par->prop.Contains(paprMustInit), c.code == ZqAT_CharFontSize) << c.mode;
  }
  TParagraph* par = AddTop();
  par->Insert(0, u"ab", big);
  // An indent is a paragraph attribute, so a run of characters ignores it and keeps its entry.
  par->CharAttrModify(ZqAT_IndentLeft, 5, zqSetValue, 0, 2);
  EXPECT_EQ(par->CharAttr[0], big);
  // The range is cut to the text. The colour value is stored as an index into the colour table,
  // which is why it is read back through GetColorTable.
  par->CharAttrModify(ZqAT_CharColor, 0x0000FF, zqSetColorValue, -3, 99);
  EXPECT_EQ(props.GetColorTable(Record(par->CharAttr[1]).Value(ZqAT_CharColor)), 0x0000FF);
}

TEST_F(ParagraphText, ReadingText) {
  const uint32_t bold = Attr({{ZqAT_CharStyleMask, 1}, {ZqAT_CharStyleON, 1}});
  const uint32_t boldItalicSup = Attr({{ZqAT_CharStyleON, 1 | 2 | 16}});
  TParagraph* par = AddTop();
  par->Insert(0, u"a<b", 0);
  TZqTextObj* link = AddObject(par, zqobjHyperlink, u"l", {zqobjUsedPairwise, zqobjIsOpening});
  link->SetSource(u"http://x");
  par->Insert(par->CharCount, u"B", bold);
  par->Insert(par->CharCount, u"I", boldItalicSup);
  AddObject(par, zqobjHyperlink, u"l", {zqobjUsedPairwise, zqobjIsClosing});
  AddObject(par, zqobjImage, u"pic");
  par->Insert(par->CharCount, u"&", 0);
  EXPECT_EQ(par->GetText(false, false, false), u"a<bBI&");
  // With the first argument set, each object character shows as an image tag, even the two ends of
  // the link.
  EXPECT_EQ(par->GetText(true, false, false), u"a<b<img/>BI<img/><img/>&");
  // In the third form the link objects become an anchor element, the style bits become nested
  // tags, and reserved characters are escaped. The image object leaves no trace.
  EXPECT_EQ(par->GetText(false, false, true),
            u"a&lt;b<a href=\"http://x\"><b>B</b><sup><i><b>I</b></i></sup></a>&amp;");

  TParagraph* parent = AddTop(u"P");
  parent->AppendChild(NewPar(u"c1"))->AppendChild(NewPar(u"g"));
  parent->AppendChild(NewPar(u"c2"));
  // Children follow their parent depth first, one per line. GetTextOfChildren leaves out the
  // parent's own text and reaches the grandchild "g" only when its third argument is set.
  EXPECT_EQ(parent->GetAllText(false, false), u"P\r\nc1\r\ng\r\nc2");
  EXPECT_EQ(parent->GetTextOfChildren(false, false, false, true), u"c1<br/>c2");
  EXPECT_EQ(parent->GetTextOfChildren(false, false, true, false), u"c1gc2");

  TParagraph* plain = AddTop(u"\x01xy\x02z");
  EXPECT_EQ(plain->GetSubText(0, 5, false), u"\x01xy\x02z");
  EXPECT_EQ(plain->GetSubText(0, 50, true), u"xyz");
  EXPECT_EQ(plain->GetSubText(5, 1, false), u"");
  // A negative start uses up part of the length: three characters from -1 end before index 2,
  // which leaves two.
  EXPECT_EQ(plain->GetSubText(-1, 3, false), u"\x01x");
  EXPECT_EQ(AddTop(u"\x00E9t\x20AC")->GetMultibyteText(1252), "\xE9t\x80");
  EXPECT_EQ(AddTop()->GetMultibyteText(1252), "");

  // The literal is split because a hex escape takes in every hex digit that follows, and "e" is
  // one. The same holds for the split literals below.
  TParagraph* compared = AddTop(
      u"Stra\x00DF"
      u"e");
  EXPECT_TRUE(compared->Compare(0, u"STRA", false));
  EXPECT_FALSE(compared->Compare(0, u"STRA", true));
  EXPECT_TRUE(compared->CompareW(4,
                                 u"\x00DF"
                                 u"E",
                                 false));
  EXPECT_FALSE(compared->Compare(4,
                                 u"\x00DF"
                                 u"ee",
                                 true));  // runs past the text
  // An empty search text never counts as a match, even at a valid position.
  EXPECT_FALSE(compared->CompareW(0, u"", false));
}

TEST_F(ParagraphText, LineText) {
  TParagraph* par = AddTop(u"hello world");
  TLine line;
  line.CharStart = 6;
  line.CharPLen = 5;
  par->MakeLine(0, TLine());
  par->MakeLine(1, line);
  EXPECT_EQ(par->GetLineText(1), u"world");
  EXPECT_EQ(par->GetLineText(0), u"");  // a line without characters
  EXPECT_EQ(par->GetLineText(5), u"");
  try {
    par->GetLineText(-1);
    FAIL() << "a negative line number passed";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Text(), "linenr<0 in Par.GetLineText");
  }
  // The line starts at 6 in a text of 11 characters, so a length of 9 runs past the end. The call
  // raises an assertion and also corrects the stored length to 11 - 6 = 5.
  par->Lines[1].CharPLen = 9;
  try {
    par->GetLineText(1);
    FAIL() << "a line past the text passed";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Text(), "CharPLen incorrect, lin=1");
  }
  EXPECT_EQ(par->Lines[1].CharPLen, 5);
}

TEST_F(ParagraphText, EntriesAtPositions) {
  const uint32_t bold = Attr({{ZqAT_CharStyleON, 1}});
  TParagraph* empty = AddTop();
  // An empty paragraph has no character 3, yet it keeps the entry and answers it for position 0.
  empty->SetCharAttr(3, 12);
  EXPECT_EQ(empty->GetCharAttr(0), 12u);

  TParagraph* objects = AddTop();
  AddObject(objects, zqobjBookmark, u"a", {}, 1);
  AddObject(objects, zqobjBookmark, u"b", {}, 2);
  EXPECT_EQ(objects->GetFirstCharAttr(), 2u);

  TParagraph* par = AddTop();
  const uint32_t italic = Attr({{ZqAT_CharStyleON, 2}});
  par->Insert(0, u"word", bold);
  par->Insert(4, u" next", italic);
  // Position 4 is the blank, which itself carries the italic entry; the answer comes from the word
  // before it.
  EXPECT_EQ(par->GetCharAttrIndexAt(4), bold);  // the blank after a bold word
  EXPECT_EQ(par->GetCharAttrIndexAt(6), italic);
  EXPECT_EQ(par->GetCharAttrIndexAt(0), bold);
  // Protected characters are skipped forwards, then backwards.
  TZqInternalCheckProtect protect = [](TParagraph*, int32_t pos, bool) {
    return pos < 5 ? TZqProtectedMode{zqNoOverwrite} : TZqProtectedMode{};
  };
  // Positions 0 to 4 are protected, so the search from 2 moves forward to 5, the first free
  // character, which is italic.
  EXPECT_EQ(par->GetCharAttrIndexAt(2, protect), italic);
  TZqInternalCheckProtect all = [](TParagraph*, int32_t, bool) {
    return TZqProtectedMode{zqNoInsertChar};
  };
  TParagraph* after = AddTop();
  EXPECT_EQ(after->GetCharAttrIndexAt(0), italic);  // empty: the end of the one before
  after->Insert(0, u"p", 3);
  AddTop()->Insert(0, u"z", 4);
  // Wholly protected text: the start of the next paragraph.
  EXPECT_EQ(after->GetCharAttrIndexAt(0, all), 4u);
  TZqCharAttr ca;
  par->GetCharAttrAt(1, ca);
  EXPECT_TRUE(ca.Has(ZqAT_CharStyleON));
  std::unique_ptr<TZqStoredCharAttrInterface> attrs = par->GetCharAttrInterface(1);
  EXPECT_EQ(attrs->GetCharAttr(), bold);

  EXPECT_EQ(body->FirstPar(), empty);
  // The entry 12 stored on the empty paragraph is not used here. The answer is the first entry of
  // the paragraph behind it.
  EXPECT_EQ(empty->GetCharAttrIndexAt(0), 1u);  // nothing before: the next paragraph

  // Text kept without attributes shows the document's plain attributes.
  TZqRTFProps plainProps;
  // The switch is set before any text exists, so no entries are stored and CharAttr stays empty
  // after the insertion.
  plainProps.NoAttrUse = true;
  TZqRTFDataCollectionBase plainDoc(&plainProps);
  TZqRTFDataBlock* plainBody = plainDoc.Append(zqIsBody, zqraOnAllPages, u"");
  TParagraph* noAttr = plainBody->FirstPar();
  noAttr->Insert(0, u"t", 5);
  EXPECT_TRUE(noAttr->CharAttr.empty());
  plainDoc.ANSITextAttr()->WriteValue(ZqAT_CharFontSize, 1000);
  noAttr->GetCharAttrAt(0, ca);
  EXPECT_EQ(ca.Value(ZqAT_CharFontSize), 1000);
}

TEST_F(ParagraphText, MarkedCharactersGo) {
  TParagraph* par = AddTop(u"ab cd");
  EXPECT_FALSE(par->DeleteMarkedChar(false));
  EXPECT_EQ(Text(par), u"ab cd");

  TParagraph* marked = AddTop();
  marked->Insert(0, u"abc", 1);
  AddObject(marked, zqobjBookmark, u"gone", {}, ZqCharFlagDeleteMark);
  marked->Insert(marked->CharCount, u"de", 1);
  // With the end index excluded this marks only "b". The object at index 3 is marked too, so two
  // of the six characters will go.
  marked->AddFlagAttr(1, 2, ZqCharFlagDeleteMark);
  TParagraph* child = marked->AppendChild(NewPar(u"xy"));
  child->AddFlagAttr(0, 1, ZqCharFlagDeleteMark);
  marked->MakeLine(0, TLine{0, 3});
  marked->MakeLine(1, TLine{3, 3});
  // The marker stands before "e". Both marked characters lie in front of it, so it has to move
  // from 5 to 3.
  const int32_t id = doc.Cursor()->DropMarkerAt(marked, 5);
  // The flag is set by hand so that its absence afterwards shows that the deletion clears it.
  marked->prop.Include(paprHasMarkedChar);

  // With true the children are cleaned as well. Each line loses one character, and the second line
  // also starts one earlier, at 2.
  EXPECT_TRUE(marked->DeleteMarkedChar(true));
  EXPECT_EQ(Text(marked), u"acde");
  EXPECT_EQ(marked->ObjectTableCount(), 0);  // the object went with its character
  EXPECT_EQ(Text(child), u"y");
  EXPECT_EQ(marked->Lines[0].CharPLen, 2);
  EXPECT_EQ(marked->Lines[1].CharStart, 2);
  EXPECT_EQ(marked->Lines[1].CharPLen, 2);
  EXPECT_EQ(doc.Cursor()->Marker(id)->posinpar, 3);
  EXPECT_FALSE(marked->prop.Contains(paprHasMarkedChar));
}

TEST_F(ParagraphText, TextObjects) {
  TParagraph* par = AddTop(u"a");
  TZqTextObj* opening = par->AppendNewObjectPair(zqobjHyperlink, u"link", 3);
  // One character of text, the opening object, the four letters of "link" and the closing object
  // make 7, so the closing object sits at index 6.
  ASSERT_EQ(par->CharCount, 7);
  TZqTextObj* closing = par->GetObjectRef(6);
  ASSERT_NE(closing, nullptr);
  EXPECT_TRUE(opening->Mode().Contains(zqobjIsOpening));
  EXPECT_TRUE(closing->Mode().Contains(zqobjIsClosing));
  EXPECT_NE(opening->Tag(), 0);
  EXPECT_EQ(closing->Tag(), opening->Tag());
  EXPECT_EQ(opening->EmbeddedText(), u"link");

  TZqTextObj* inserted = par->InsertNewObject(0, zqobjBookmark, false, false, 0);
  EXPECT_EQ(par->GetObjectRef(0), inserted);
  EXPECT_FALSE(inserted->Mode().Contains(zqobjUsedPairwise));

  // Overwriting an object character frees the object.
  par->Overwrite(0, u"Z", 0);
  EXPECT_EQ(par->GetObjectRef(0), nullptr);
  EXPECT_EQ(par->PositionOfObject(opening), 2);

  // The field takes the place of the whole content: text and earlier objects give way to a single
  // object character.
  TZqTextObj* field = par->SetTextObject(u"DATE", u"dd.mm", 4, TZqTextObjTextRenderMode{});
  EXPECT_EQ(par->CharCount, 1);
  EXPECT_EQ(par->GetObjectRef(0), field);
  EXPECT_EQ(field->ObjType(), zqobjTextObject);
  EXPECT_EQ(field->Params(), u"dd.mm");
  EXPECT_EQ(field->Name(), u"DATE");
}

TEST_F(ParagraphText, CellsArraysAndLineBreaking) {
  TParagraph* table = TParagraph::CreateTable(AddTop(u"x"));
  TParagraph* row = table->AppendNewRow(true);
  TParagraph* a = row->AppendNewCell(true);
  TParagraph* b = row->AppendNewCell(true);
  TZqRTFDataCursor* cursor = doc.Cursor();
  a->CellSelectionAdd();
  // Adding a selected cell again must not raise the count. Adding the table afterwards selects its
  // cells, and only the second one is new.
  a->CellSelectionAdd();
  EXPECT_EQ(cursor->parblock_count, 1);
  EXPECT_EQ(cursor->block_s_par, a);
  table->CellSelectionAdd();
  EXPECT_EQ(cursor->parblock_count, 2);
  EXPECT_EQ(cursor->block_e_par, b);
  EXPECT_TRUE(b->prop.Contains(paprCellIsSelected));
  row->CellSelectionRemove();
  b->CellSelectionRemove();
  EXPECT_EQ(cursor->parblock_count, 0);
  // The cell was not deselected by a call of its own; the removal through its row reached it.
  EXPECT_FALSE(a->prop.Contains(paprIsSelected));

  a->prop.Exclude(paprIsTable);
  // The row gives the table flag back to its cell and answers true. Asked of the table, the same
  // call answers false.
  EXPECT_TRUE(row->AdjustTableRow());
  EXPECT_TRUE(a->prop.Contains(paprIsTable));
  EXPECT_FALSE(table->AdjustTableRow());

  TParagraph* par = AddTop(u"abc");
  EXPECT_EQ(par->Reformat(true, 100, 0), -1);
  int32_t calls = 0;
  // The hook is global and its lambda refers to the local counter, so it has to be reset before
  // this test ends; otherwise a later call would write to a variable that no longer exists.
  ZqReformatParagraph = [&calls](TParagraph* p, bool always, int32_t maxw, int32_t options) {
    ++calls;
    p->MakeLine(0, TLine{0, p->CharCount});
    return always && maxw == 100 && options == 2 ? 0 : 1;
  };
  EXPECT_EQ(par->Reformat(true, 100, 2), 0);
  par->SetHidden(true);
  // A hidden paragraph is turned away before the hook runs, which the call count of 1 confirms.
  EXPECT_EQ(par->Reformat(true, 100, 2), -1);
  ZqReformatParagraph = nullptr;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(par->LineCount(), 1);

  par->SetSpaceBetween(120);
  EXPECT_EQ(par->AGetDef(ZqAT_LineHeight, 0), 120);
  EXPECT_EQ(par->spacebetween(), 120);
  par->SetAlign(paralRight);
  EXPECT_EQ(par->align(), paralRight);
  par->ClearProps();
  EXPECT_EQ(par->_AGetZqAT_Count(), 0);

  par->NeedCharPos();
  EXPECT_EQ(static_cast<int32_t>(par->CharPos.size()), par->CharMax);
  par->CharPos.SetMember(0, &TZqCharPos::Width, 4);
  // The position data moves with its character: the width of 4 set at index 0 is found at index 2
  // after the swap.
  par->Exchange(0, 2);
  EXPECT_EQ(Text(par), u"cba");
  EXPECT_EQ(par->CharPos[2].Width, 4);
  par->Exchange(0, 3);  // outside: nothing
  EXPECT_EQ(Text(par), u"cba");

  par->Insert(0, u"q", 5);
  par->AppendChild(NewPar(u"c", 6));
  // Clearing entries reaches the children too, like the recursive attribute calls that follow.
  par->ClearCharAttr(false);
  EXPECT_EQ(par->CharAttr[0], 0u);
  EXPECT_EQ(par->ChildPar()->CharAttr[0], 0u);
  par->ASetRecursive(ZqAT_ParID, 8);
  EXPECT_EQ(par->ChildPar()->id(), 8);
  par->ADelRecursive(ZqAT_ParID);
  EXPECT_EQ(par->ChildPar()->id(), 0);
}

}  // namespace
