/*
 * Tests how a paragraph takes in loaded text, how paragraphs are deleted, unwrapped and joined,
 * and how their text is searched, parsed and compared. The fixture registers an extra line reader
 * for the life of each test, so LoadFromString can be called without a format name. Paragraphs
 * made with Par share one body, so later steps of a test see what earlier ones left.
 */
#include <gtest/gtest.h>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqTextObj.h"
#include "tests/model/loadsave_test_support.h"

namespace {

using container_test::Fill;
using container_test::Texts;

// The line reader under the name of 8-bit text, which "AUTO" falls back to.
class TAnsiLineReader : public loadsave_test::TLineReader {
public:
  using TLineReader::TLineReader;
  static const char16_t* ClassNameOfClass() { return u"TAnsiLineReader"; }
  static bool AcceptsFormatName(const UnicodeString& name) { return SameText(name, u"ANSI"); }
};

class ParagraphLoad : public loadsave_test::LineFormats {
protected:
  ParagraphLoad() { env()->RegisterReader({Ansi()}); }
  ~ParagraphLoad() override { env()->UnRegisterReader({Ansi()}); }
  static TZqReaderWriterClass Ansi() { return ZqReaderWriterClassOf<TAnsiLineReader>(); }

  TParagraph* Par(std::u16string_view text) {
    TParagraph* p = body->AppendNewPar(true);
    p->Insert(0, text, 0);
    return p;
  }
  // Collects direct children by following the sibling chain, without going down to grandchildren;
  // no child gives an empty list.
  static std::vector<UnicodeString> Children(const TParagraph* p) {
    std::vector<UnicodeString> texts;
    for (const TParagraph* c = p->ChildPar(); c != nullptr; c = c->NextPar()) {
      texts.push_back(c->WideText());
    }
    return texts;
  }
};

TEST_F(ParagraphLoad, TextChildrenAndEmptyLoads) {
  TParagraph* p = Par(u"old");
  EXPECT_TRUE(p->LoadFromString("one line", 0));
  EXPECT_EQ(p->WideText(), u"one line");
  EXPECT_EQ(p->ChildPar(), nullptr);

  // With this flag the paragraph keeps its own text and each line becomes a child, where flags of
  // 0 replaced the text.
  EXPECT_TRUE(p->LoadFromString("a\nb\nc", zqloadpar_AsChildrenPar));
  EXPECT_EQ(p->WideText(), u"one line");
  EXPECT_EQ(Children(p), (std::vector<UnicodeString>{u"a", u"b", u"c"}));

  // Several paragraphs as text: the first joins the paragraph.
  TParagraph* q = Par(u"x");
  EXPECT_TRUE(q->LoadFromString("first\nsecond", 0));
  EXPECT_EQ(q->WideText(), u"first");
  EXPECT_EQ(Children(q), (std::vector<UnicodeString>{u"second"}));

  TParagraph* r = Par(u"keep");
  r->AppendChild(nullptr)->Insert(0, u"child", 0);
  // False means that nothing was read, not that nothing changed: the old child is gone, and
  // zqloadpar_MinOneChild puts one empty child in its place.
  EXPECT_FALSE(r->LoadFromString("", zqloadpar_AsChildrenPar | zqloadpar_MinOneChild));
  ASSERT_NE(r->ChildPar(), nullptr);
  EXPECT_EQ(Children(r), (std::vector<UnicodeString>{u""}));
  EXPECT_EQ(r->WideText(), u"keep");
  EXPECT_FALSE(r->LoadFromString("", zqloadpar_AsChildrenPar));
  EXPECT_EQ(r->ChildPar(), nullptr);
  EXPECT_EQ(doc.Count(), 1);  // no loaded block stays behind
}

TEST_F(ParagraphLoad, AFirstLoadedTableLendsItsAttributesAndTabStops) {
  // The hook runs on the loaded block before the paragraph takes its content, so what it sets on
  // the first loaded paragraph can reach p.
  doc.FAfterLoadFromStream = [](TZqRTFDataCollectionBase*, TStream*, TZqCustomTextReader*, bool,
                                TZqRTFDataBlock*& loaded) {
    TParagraph* table = loaded->_FFirstPar();
    table->ASet(ZqAT_IndentLeft, 240);
    table->TabstopAdd(1000, tkRight, TTabFill(0), 0);
  };
  TParagraph* p = Par(u"old");
  // Set in order to be lost: the table's attributes and tab stops replace those of p, so the right
  // indent falls back to the default 0 and the single stop is at 1000.
  p->TabstopAdd(500, tkLeft, TTabFill(0), 0);
  p->ASet(ZqAT_IndentRight, 120);
  ASSERT_TRUE(p->LoadFromString("[a|b]", 0));
  EXPECT_EQ(p->AGetDef(ZqAT_IndentLeft, 0), 240);
  EXPECT_EQ(p->AGetDef(ZqAT_IndentRight, 0), 0);
  ASSERT_EQ(p->TabstopCount(), 1);
  int32_t position = 0;
  TTabKind kind = tkLeft;
  TTabFill fill = TTabFill(0);
  int32_t color = 0;
  p->TabstopGet(0, position, kind, fill, color);
  EXPECT_EQ(position, 1000);
  EXPECT_EQ(kind, tkRight);

  // Plain text lends nothing.
  TParagraph* q = Par(u"x");
  // The hook is still in place and adds a stop to the first loaded paragraph here too; merged with
  // the stop at 500 that would make 2.
  q->TabstopAdd(500, tkLeft, TTabFill(0), 0);
  ASSERT_TRUE(q->LoadFromString("one\ntwo", 0));
  EXPECT_EQ(q->TabstopCount(), 1);
}

TEST_F(ParagraphLoad, FailingReaderLeavesTheParagraph) {
  TParagraph* p = Par(u"stays");
  // A good line stands before the failing one, so text put into the paragraph before the whole
  // input was read would show.
  EXPECT_THROW(p->LoadFromString("x\n!fail", 0), Exception);
  EXPECT_EQ(p->WideText(), u"stays");
  EXPECT_EQ(doc.Count(), 1);
}

TEST_F(ParagraphLoad, DeletingParagraphs) {
  TParagraph* only = Par(u"only");
  EXPECT_EQ(only->DeleteParagraph(), nullptr);
  EXPECT_EQ(body->_FFirstPar(), nullptr);

  TParagraph* a = Par(u"a");
  TParagraph* b = Par(u"b");
  TParagraph* c = Par(u"c");
  // The result is the paragraph to go on with: the next one, for the last paragraph the previous
  // one, and null when none is left.
  EXPECT_EQ(b->DeleteParagraph(), c);
  EXPECT_EQ(c->DeleteParagraph(), a);

  // The children of the first paragraph of the block become its start.
  a->AppendChild(nullptr)->Insert(0, u"a1", 0);
  a->AppendChild(nullptr)->Insert(0, u"a2", 0);
  Par(u"z");
  TParagraph* first = a->DeleteParagraphKeepChildren();
  EXPECT_EQ(first->WideText(), u"a1");
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"a1", u"a2", u"z"}));
  EXPECT_EQ(body->_FFirstPar(), first);
  EXPECT_EQ(first->ParentPar(), nullptr);

  // Elsewhere they take its place after the previous sibling.
  TParagraph* mid = Par(u"mid");
  mid->AppendChild(nullptr)->Insert(0, u"m1", 0);
  Par(u"end");
  mid->DeleteParagraphKeepChildren();
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"a1", u"a2", u"z", u"m1", u"end"}));
}

TEST_F(ParagraphLoad, JoiningStopsBeforeATableAndEmptyTablesGo) {
  TParagraph* p = Par(u"text");
  TParagraph* table = body->CreateTable(p);
  TParagraph* row = table->AppendNewRow(true);
  row->AppendNewCell(true);
  EXPECT_FALSE(p->DeleteParagraphEnd());
  EXPECT_EQ(p->WideText(), u"text");

  TParagraph* emptyRow = table->AppendNewRow(true);
  (void)emptyRow;
  table->ValidateTable();
  EXPECT_EQ(table->RowCount(), 1);
  // ValidateTable drops a row without cells, and a table without rows goes with it, so table must
  // not be used after the next call.
  row->SetChildPar(nullptr);  // its cell goes
  table->ValidateTable();
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"text"}));
}

TEST_F(ParagraphLoad, QuickFindAndWildcards) {
  TParagraph* p = Par(u"xxabyycdzz");
  int32_t len = 0;
  EXPECT_EQ(p->QuickFind(u"", false, 0), -1);
  EXPECT_EQ(p->QuickFind(u"zz", false, 0), 8);  // ends at the end of the text
  EXPECT_EQ(p->QuickFind(u"ab", false, 3), -1);
  EXPECT_EQ(p->QuickFind(u"ab", false, -4), 2);
  // The wildcard has to stand between two literal parts. "ab" starts at 2 and "cd" ends at 7, so
  // len is 6; a wildcard at either end, or parts in the wrong order, finds nothing.
  EXPECT_EQ(p->QuickFind(u"ab*cd", len, u'*', 0, false), 2);
  EXPECT_EQ(len, 6);
  EXPECT_EQ(p->QuickFind(u"*cd", len, u'*', 0, false), -1);
  EXPECT_EQ(p->QuickFind(u"ab*", len, u'*', 0, false), -1);
  EXPECT_EQ(p->QuickFind(u"cd*ab", len, u'*', 0, false), -1);

  TParagraph* upper = Par(u"Hello World");
  EXPECT_EQ(upper->QuickFind(u"world", true, 0), 6);
  EXPECT_EQ(upper->QuickFind(u"world", false, 0), -1);
  EXPECT_TRUE(upper->HasTextW(u"WORLD", false, true));
  EXPECT_FALSE(upper->HasTextW(u"WORLD", false, false));
  upper->AppendChild(nullptr)->Insert(0, u"inner text", 0);
  EXPECT_TRUE(upper->HasTextW(u"inner", true, false));
  EXPECT_FALSE(upper->HasTextW(u"inner", false, false));
  // The last argument has opposite senses: true ignores case in HasTextW but demands equal case in
  // HasText. The middle one includes the children.
  EXPECT_TRUE(upper->HasText("INNER", true, false));
  EXPECT_FALSE(upper->HasText("INNER", true, true));
}

TEST_F(ParagraphLoad, StartsNumbersAndComparisons) {
  EXPECT_TRUE(Par(u"")->StartWithW(u""));
  TParagraph* spaced = Par(u"  \u00A0ab cd");
  EXPECT_TRUE(spaced->StartWithW(u"ab"));
  EXPECT_FALSE(spaced->StartWithW(u"AB"));
  EXPECT_TRUE(spaced->StartWith("AB", false));
  EXPECT_FALSE(spaced->StartWith("AB", true));

  struct NumberCase {
    const char16_t* text;
    char16_t sep;
    double value;
    bool isNumber;
  };
  // With a point as separator the comma is passed over, so "  12,5" reads as 125, and in "x-y 3.5
  // kg" the early minus still counts. IsNumber takes no separator; letters or an empty text make
  // it false.
  const NumberCase numbers[] = {
      {u"1.234,5", u',', 1234.5, true},   {u"-12", u'.', -12, true}, {u"no digits", u'.', 0, false},
      {u"  12,5", u'.', 125, true},       {u"12a", u'.', 12, false}, {u"", u'.', 0, false},
      {u"x-y 3.5 kg", u'.', -3.5, false},
  };
  for (const NumberCase& c : numbers) {
    TParagraph* p = Par(c.text);
    EXPECT_DOUBLE_EQ(p->AsNumber(c.sep), c.value) << static_cast<int>(c.text[0]);
    EXPECT_EQ(p->IsNumber(), c.isNumber);
  }

  TParagraph* ab = Par(u"ab");
  TParagraph* abc = Par(u"\tabc");
  TParagraph* empty1 = Par(u"");
  TParagraph* empty2 = Par(u"");
  TParagraph* aB = Par(u"aB");
  // The leading tab is skipped, and the text that ends first ranks behind the longer one, hence 1
  // here and -1 the other way round.
  EXPECT_EQ(ab->ComparePar(abc, false, false), 1);
  EXPECT_EQ(abc->ComparePar(ab, false, false), -1);
  EXPECT_EQ(empty1->ComparePar(empty2, false, false), 0);
  // Unequal characters give the difference of their codes, here 98 - 66 = 32.
  EXPECT_EQ(ab->ComparePar(aB, false, false), u'b' - u'B');
  EXPECT_EQ(ab->ComparePar(aB, false, true), 0);
  EXPECT_EQ(ab->ComparePar(aB, 1), 0);

  TParagraph* ten = Par(u"10");
  TParagraph* nine = Par(u"9");
  EXPECT_EQ(ten->ComparePar(nine, 0), u'1' - u'9');  // as text
  EXPECT_EQ(ten->ComparePar(nine, true, false), 1);
  // The number picks the kind of comparison: 0 text, 1 text without case, 2 numbers, 3 dates as
  // day.month.year; the unknown 7 yields 0.
  EXPECT_EQ(ten->ComparePar(nine, 2), 1);
  EXPECT_EQ(Par(u"1.2.2024")->ComparePar(Par(u"31.1.2024"), 3), 1);
  EXPECT_EQ(ten->ComparePar(nine, 7), 0);
}

}  // namespace
