// The mail merge of a block: plain, code-page, wide and formatted values
// (by text and by stream), conditions, trims, hyperlinks, images, check
// boxes, read-only enumeration, abort, field deletion, the environment's
// handler, and the merged document written out and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/graphic.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/engine/ZqRTFEngineMerge.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"
#include "tests/merge/merge_test_support.h"

namespace merge_text {

using namespace editor_test;
using namespace merge_test;

using Fill = std::function<void(TZqMMInsertTextContents*)>;

// ================================================================ values

struct ValueCase {
  const char* label;
  Fill fill;
  const char* shown;
  // What Merge is to return: true once the field's content was replaced, false when the callback
  // gave nothing or took its value back.
  bool changed;
};

// Each case rebuilds the same paragraph, A<old>B, so a wrong result cannot carry over. The letters
// outside the tags also show that the merge replaces what lies between them and nothing beyond.
TEST_F(MergeBlock, PlainValuesReplaceTheContent) {
  const std::vector<ValueCase> cases = {
      {"8-bit, code page 0", [](auto* c) { c->SetStringValue("\xE9t\xE9"); },
       "A<\xC3\xA9t\xC3\xA9>B", true},
      {"8-bit, code page 1251",
       [](auto* c) {
         // In code page 1251 the bytes CF F0 E8 are three Cyrillic letters, and D0 9F D1 80 D0 B8
         // is the same text in UTF-8. The case above reads E9 as an accented e with code page 0.
         c->SetCodePage(1251);
         c->SetStringValue("\xCF\xF0\xE8");
       },
       "A<\xD0\x9F\xD1\x80\xD0\xB8>B", true},
      {"wide", [](auto* c) { c->SetWideStringValue(u"\u03A9mega"); }, "A<\xCE\xA9mega>B", true},
      {"currency", [](auto* c) { c->SetCurrencyValue(1234.5); }, "A<1234.50>B", true},
      {"trim",
       [](auto* c) {
         // Blanks, tabs and line ends are cut at both ends: the five characters around the x all
         // go.
         c->Options.Include(mmMergeTrim);
         c->SetWideStringValue(u" \t x \r\n");
       },
       "A<x>B", true},
      {"trim spaces",
       [](auto* c) {
         // A run of blanks and tabs inside the text shrinks to one blank: the two blanks, the tab
         // and the blank between a and b become a single one.
         c->Options.Include(mmMergeTrimSpaces);
         c->SetWideStringValue(u"a  \t b");
       },
       "A<a b>B", true},
      {"both trims",
       [](auto* c) {
         // With both options no single blank may remain at the ends, as shrinking the runs alone
         // would leave " a ".
         c->Options.Include(mmMergeTrim);
         c->Options.Include(mmMergeTrimSpaces);
         c->SetWideStringValue(u"  a  ");
       },
       "A<a>B", true},
      {"null suppresses a value",
       [](auto* c) {
         // The order matters to the case: the value is set first and the null state after it, so
         // the null has to win over a value already given.
         c->SetWideStringValue(u"v");
         c->SetIsNull(zqFieldIsNull);
       },
       "A<old>B", false},
      {"no value", [](auto*) {}, "A<old>B", false},
  };
  // The system separator is made a comma to show that a currency value does not follow it: 1234.5
  // must still come out as 1234.50. The variable is global, so it is put back after the loop for
  // the tests that run later.
  const char16_t savedSeparator = ZqSystemDecimalSeparator;
  ZqSystemDecimalSeparator = u',';
  for (const ValueCase& test : cases) {
    SCOPED_TRACE(test.label);
    Show({""});
    AddField(Par(0), u"A", u"F", u"old");
    Par(0)->Append(u"B");
    EXPECT_EQ(
        Merge([&](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) { test.fill(c); }),
        test.changed);
    EXPECT_EQ(Shown(Par(0)), test.shown);
  }
  ZqSystemDecimalSeparator = savedSeparator;
}

// The callback reads the contents and sets nothing, so Merge has to return false. The name ends in
// two blanks on purpose: the event's name keeps them while Name() is trimmed, and the two parts
// are split at the point and turned to upper case.
TEST_F(MergeBlock, ContentsDescribeTheField) {
  Show({""});
  TZqTextObj* field = AddField(Par(0), u"", u"orders.total  ", u"a\rb");
  // These three come back under other names: the source as Command(), the parameter number as
  // Format() and the first character of the params as c().
  field->SetSource(u"cmd");
  field->SetIParam(7);
  field->SetParams(u"#");
  std::vector<std::string> seen;
  EXPECT_FALSE(Merge([&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    seen.push_back(U8(name) + "|" + U8(c->Name()) + "|" + U8(c->FieldnamePart()) + "|" +
                   U8(c->DatasetnamePart()) + "|" + U8(c->Command()) + "|" +
                   std::to_string(c->Format()) + "|" + U8(UnicodeString(1, c->c())) + "|" +
                   U8(c->OldText()) + "|" + (c->OldIsPlain() ? "plain" : "mixed"));
    // The field's name has the dataset in lower case, so a match with ORDERS does not depend on
    // case.
    EXPECT_TRUE(c->DatasetIs(u"ORDERS"));
    EXPECT_EQ(c->StartInspObject(), field);
    EXPECT_NE(c->EndInspObject(), nullptr);
    EXPECT_EQ(c->MergePar(), Par(0));
    EXPECT_NE(c->OldFormattedText().find("{\\rtf"), std::string::npos);
    // No value was set, so StringValue falls back on the old text, with the carriage return of the
    // field's content given as a line feed.
    EXPECT_EQ(c->StringValue(), "a\nb");
    EXPECT_TRUE(c->ObjType() == zqobjMergeField);
  }));
  // One entry in the list also proves that the single field raised a single event.
  EXPECT_EQ(
      seen,
      (std::vector<std::string>{"orders.total  |orders.total|TOTAL|ORDERS|cmd|7|#|a\nb|plain"}));
}

// ============================================================ formatted

TEST_F(MergeBlock, FormattedValuesByTextAndStream) {
  // The RTF brings its own paper size, margins and header, so a value that leaked its page into
  // the document would be caught by the checks after the merge.
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw5000\\paperh6000\\margl100\\margr100"
      "\\margt100\\margb100 {\\header Head\\par}\\pard\\li720 \\b Heavy\\b0  text}";
  const std::string html = "<HTML><body><p>Hi <b>there</b></p></body></HTML>";
  // The third format is written by a second editor rather than spelled out here. The bytes are
  // copied into a string because the stream and that editor end with the scope.
  std::string qvx;
  {
    TZqCustomRtfEdit other{nullptr};
    ASSERT_TRUE(ShowLoaded(other, Paragraphs({"Quorvex words"}), 300, 200));
    TMemoryStream out;
    ASSERT_TRUE(other.SaveToStream(out, u"QVX"));
    qvx.assign(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
  }
  struct Case {
    const char* label;
    std::string value;
    // mmStopNow stands for "no option" in this table: the callback includes the option for other
    // values and skips it for this one.
    TZqMailMergeContinueOption option;
    bool byStream;
    const char* text;
  };
  // RTF and a page starting with an HTML tag are recognised without an option. The bare paragraph
  // needs mmMergeAsHTML to be read as markup, and the QVX text comes with its own option, while
  // the same bytes by stream need none.
  const std::vector<Case> cases = {
      {"RTF by text", rtf, mmStopNow, false, "Heavy text"},
      {"RTF by stream", rtf, mmStopNow, true, "Heavy text"},
      {"HTML by text", html, mmStopNow, false, "Hi there"},
      {"HTML as option", "<p>Hi <b>there</b></p>", mmMergeAsHTML, false, "Hi there"},
      {"QVX by text", qvx, mmMergeAsQUORVEX, false, "Quorvex words"},
      {"QVX by stream", qvx, mmStopNow, true, "Quorvex words"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    Show({""});
    AddField(Par(0), u"A", u"F", u"old");
    Par(0)->Append(u"B");
    // Page values are noted before the merge and compared after it. The RTF would set 5000 by 6000
    // with margins of 100.
    TZqRTFSectionProps* page = editor.RTFData()->GetSectionProps(0);
    const int32_t width = page->PageWidth();
    const int32_t height = page->PageHeight();
    const int32_t left = page->LeftMargin();
    const int32_t top = page->TopMargin();
    // A variable set beforehand shows whether the loaded value clears or replaces the document's
    // own variables.
    editor.RTFData()->RTFVariables()->SetString(u"keep", u"yes");
    // A header taken over from the value would add a block to the collection, so an unchanged
    // count shows that none came in.
    const int32_t blocks = editor.RTFData()->Count();
    EXPECT_TRUE(Merge([&](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
      if (test.option != mmStopNow) c->Options.Include(test.option);
      if (test.byStream) {
        // The stream lives in the callback alone, so its data must be taken over before
        // LoadTextFromStream returns. It is not rewound after writing either, and the expected
        // text can appear just when reading starts at the beginning.
        TMemoryStream in;
        in.Write(test.value.data(), static_cast<int64_t>(test.value.size()));
        c->LoadTextFromStream(in);
        EXPECT_EQ(c->ReplaceMode(), zqconStream);
      } else {
        c->SetStringValue(test.value);
      }
    }));
    // The text is looked for in the whole body rather than in the first paragraph, because a
    // formatted value may bring paragraphs of its own.
    EXPECT_NE(BodyText().find(test.text), std::string::npos) << BodyText();
    EXPECT_EQ(BodyText().find("old"), std::string::npos);
    // The document's page, headers and variables stay as they were.
    EXPECT_EQ(page->PageWidth(), width);
    EXPECT_EQ(page->PageHeight(), height);
    EXPECT_EQ(page->LeftMargin(), left);
    EXPECT_EQ(page->TopMargin(), top);
    EXPECT_EQ(editor.RTFData()->Count(), blocks);
    EXPECT_EQ(U8(editor.RTFData()->RTFVariables()->GetString(u"keep")), "yes");
  }
}

// Two merges with the same RTF and opposite wishes: in the first the loaded paragraph's indent of
// 720 goes to the field's paragraph, in the second the field's own attributes win over the loaded
// ones.
TEST_F(MergeBlock, FirstParagraphPropertiesAndIgnoredAttributes) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\pard\\li720\\ri360 \\f1\\b "
      "x\\par}";
  // The field's paragraph takes the first loaded paragraph's indent.
  Show({""});
  AddField(Par(0), u"", u"F", u"old");
  EXPECT_TRUE(Merge([&](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
    c->Options.Include(mmUseFirstLoadedParProps);
    c->SetStringValue(rtf);
  }));
  int32_t indent = 0;
  // AGet returns whether the attribute is set on the paragraph at all, which is checked before its
  // value is compared.
  EXPECT_TRUE(Par(0)->AGet(ZqAT_IndentLeft, indent));
  EXPECT_EQ(indent, 720);
  // Ignored attributes: the loaded text keeps the field's paragraph and
  // character attributes.
  Show({""});
  // The indent of 100 differs from the 720 in the RTF, so the check below can tell whose indent
  // the paragraph ended up with.
  Par(0)->ASet(ZqAT_IndentLeft, 100);
  TZqTextObj* field = AddField(Par(0), u"", u"F", u"old");
  // The opening tag's attribute stands for the field's. The mask keeps the low 24 bits, and the
  // loaded text is compared under the same mask.
  const uint32_t fieldAttr = Par(0)->GetCharAttr(Par(0)->PositionOfObject(field)) & 0xFFFFFF;
  EXPECT_TRUE(Merge([&](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
    c->Options.Include(mmIgnoreNewParAttr);
    c->Options.Include(mmIgnoreNewCharAttr);
    c->SetStringValue(rtf);
  }));
  // The checks below sit inside a loop that may find nothing. The flag makes the test fail when
  // the loaded x is missing instead of passing without a comparison.
  bool seenX = false;
  for (TParagraph* p = editor.Memo()->Body()->FirstPar(); p != nullptr; p = p->Next()) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      // Positions held by an object are passed over, so that a tag or image is not taken for the
      // loaded letter.
      if (p->CharItem[i] != u'x' || p->GetObjectRef(i) != nullptr) continue;
      seenX = true;
      EXPECT_EQ(p->GetCharAttr(i) & 0xFFFFFF, fieldAttr);
      EXPECT_EQ(p->AGetDef(ZqAT_IndentLeft, 0), 100);
    }
  }
  EXPECT_TRUE(seenX);
}

// The same RTF is merged twice, first without the options as a control. Without that run the
// second could pass merely because the RTF never delivered its font, size or style.
TEST_F(MergeBlock, OptionWordsReachTheReader) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\pard\\f1\\fs48\\b Styled}";
  // The attributes of the loaded "S", with and without the option words.
  auto loaded = [&](bool ignore) {
    // A fresh document for both runs, so that the styled text of the first cannot be found by the
    // second.
    Show({""});
    AddField(Par(0), u"", u"F", u"old");
    EXPECT_TRUE(Merge([&](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
      if (ignore) {
        c->Options.Include(mmIgnoreLoadedFonts);
        c->Options.Include(mmIgnoreLoadedFontSize);
        c->Options.Include(mmIgnoreLoadedFontStyles);
      }
      c->SetStringValue(rtf);
    }));
    TZqCharAttr ca;
    for (TParagraph* p = editor.Memo()->Body()->FirstPar(); p != nullptr; p = p->Next()) {
      for (int32_t i = 0; i < p->CharCount; ++i) {
        // "Styled" has one capital S and the field's old text has none, so the search meets
        // exactly the loaded letter. If the letter were missing, ca would stay as constructed.
        if (p->CharItem[i] == u'S' && p->GetObjectRef(i) == nullptr) p->GetCharAttrAt(i, ca);
      }
    }
    return ca;
  };
  TZqRTFProps* props = editor.RTFData()->RTFProps();
  const TZqCharAttr plain = loaded(false);
  // The font attribute is an index, and RTFProps turns it into a name.
  EXPECT_EQ(U8(props->GetFontName(plain.Value(ZqAT_CharFont))), "Courier New");
  // RTF gives sizes in half points and the attribute holds hundredths of a point: \fs48 is 24
  // points, stored as 2400.
  EXPECT_EQ(plain.Value(ZqAT_CharFontSize), 2400);
  EXPECT_NE(plain.Value(ZqAT_CharStyleON), 0);
  const TZqCharAttr ignored = loaded(true);
  // Font and size are checked for not being the loaded ones, as the document's defaults are not
  // fixed by this test. The style must be exactly zero.
  EXPECT_NE(U8(props->GetFontName(ignored.Value(ZqAT_CharFont))), "Courier New");
  EXPECT_NE(ignored.Value(ZqAT_CharFontSize), 2400);
  EXPECT_EQ(ignored.Value(ZqAT_CharStyleON), 0);
}

TEST_F(MergeBlock, LoadOptionsOfFormattedValuesKeepThePage) {
  // A whole document read with the options of a formatted value leaves
  // page size, margins, headers and variables alone.
  std::string rtf;
  {
    // A second editor supplies a real document with a page, a header and a variable of its own.
    // Its bytes are copied out before it is destroyed.
    TZqCustomRtfEdit other{nullptr};
    ASSERT_TRUE(ShowLoaded(other,
                           Document("\\pard Body\\par",
                                    "\\paperw5000\\paperh6000\\margl100\\margr100\\margt100"
                                    "\\margb100{\\header Head\\par}"),
                           300, 200));
    other.RTFData()->RTFVariables()->SetString(u"merged", u"yes");
    TMemoryStream out;
    ASSERT_TRUE(other.SaveToStream(out, u"RTF"));
    rtf.assign(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
    // The written bytes must really hold the variable and the header. Otherwise their absence
    // after the load would prove nothing.
    ASSERT_NE(rtf.find("merged"), std::string::npos);
    ASSERT_NE(rtf.find("Head"), std::string::npos);
  }
  Show({"x"});
  TZqRTFDataCollectionBase* doc = editor.RTFData();
  TZqRTFSectionProps* page = doc->GetSectionProps(0);
  const std::vector<int32_t> before = {page->PageWidth(),  page->PageHeight(),
                                       page->LeftMargin(), page->RightMargin(),
                                       page->TopMargin(),  page->BottomMargin()};
  TMemoryStream in;
  in.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  // Writing left the position at the end, and the load reads from where the stream stands.
  in.SetPosition(0);
  ASSERT_TRUE(doc->LoadFromStream(
      in, false, u"RTF", false, nullptr, u"", u"", u"",
      loIgnorePageSize | loIgnoreHeaderFooter | loDontLoadRTFVariables | loIgnorePageMargins, 0, 0,
      nullptr, {}, nullptr));
  // Fetched again, so that the comparison does not rest on a pointer taken before the document was
  // loaded.
  page = doc->GetSectionProps(0);
  EXPECT_EQ((std::vector<int32_t>{page->PageWidth(), page->PageHeight(), page->LeftMargin(),
                                  page->RightMargin(), page->TopMargin(), page->BottomMargin()}),
            before);
  EXPECT_EQ(doc->Find(zqIsHeader, zqraOnAllPages, 0, u""), nullptr);
  EXPECT_TRUE(doc->RTFVariables()->GetString(u"merged").empty());
  // Shows that the load did bring in the text. A reader that skipped everything would pass the
  // checks above as well.
  EXPECT_NE(BodyText().find("Body"), std::string::npos);
}

// ============================================================ conditions

TEST_F(MergeBlock, ConditionsAskTheirFieldsFirst) {
  // The conditions are lines in the extra list of the field Name, and they refer to another field,
  // Country, whose value the merge has to ask for.
  struct Case {
    const char* condition;
    const char16_t* country;  // nil: the application does not know it
    bool merged;
  };
  // Quoted texts compare without regard to case, so "de" equals "DE", and # is the opposite of =.
  // An empty text still counts as defined, while a field the application does not know is null. An
  // unknown word such as odd fails, and a line without a question mark is no condition.
  const std::vector<Case> cases = {
      {"?Country=\"DE\"", u"de", true},      {"?Country=\"DE\"", u"fr", false},
      {"?Country = \"DE\"", nullptr, false}, {"?Country#\"DE\"", u"fr", true},
      {"?Country#null", u"x", true},         {"?Country#null", nullptr, false},
      {"?Country=defined", u"", true},       {"?Country=defined", nullptr, false},
      {"?Country=odd", u"x", false},         {"no condition", nullptr, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.condition);
    Show({""});
    TZqTextObj* field = AddField(Par(0), u"", u"Name", u"old");
    field->MakeExtra(true);
    field->Extra()->Add(Utf8Decode(test.condition));
    std::vector<std::string> asked;
    // One callback answers both questions: the one for Country that serves the condition and the
    // one for the field itself.
    Merge([&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
      asked.push_back(U8(name));
      if (name == u"Country") {
        if (test.country != nullptr) {
          // Marks Country as known before its value is set. In the nullptr cases neither call is
          // made, and the field counts as null.
          c->SetIsNull(zqFieldDefault);
          c->SetWideStringValue(test.country);
        }
        return;
      }
      // The answer given for Country must not show up as a value already set for Name.
      EXPECT_EQ(c->ReplaceMode(), zqconNoChange);
      c->SetWideStringValue(u"new");
    });
    EXPECT_EQ(Shown(Par(0)), test.merged ? "<new>" : "<old>");
    // Holds for failed conditions too: the field is still asked last, but its "new" is not put in
    // and "old" stays.
    EXPECT_EQ(asked.back(), "Name");
  }
  // The check is now called directly, without a merge. Its second argument is true for "equals"
  // and false for "differs".
  TZqMMInsertTextContents contents(editor.RTFData());
  contents.SetIsNull(zqFieldIsZero);
  EXPECT_TRUE(CheckMergeCondition(u"zero", true, &contents));
  // The words for null states are matched with their case: zero is known, Zero is not.
  EXPECT_FALSE(CheckMergeCondition(u"Zero", true, &contents));
  // A doubled quote inside the quotes means one quote, so the operand is a"b. The contents hold no
  // text yet, so they differ from it; once A"B is set, the next check finds them equal.
  EXPECT_TRUE(CheckMergeCondition(u"\"a\"\"b\"", false, &contents));
  contents.SetStringValue("A\"B");
  EXPECT_TRUE(CheckMergeCondition(u"\"a\"\"b\"", true, &contents));
}

// ============================================== links, images, check boxes

TEST_F(MergeBlock, HyperlinkWrapsTheValue) {
  // The link must lie within the field, not around it. The positions are 0 for the field's tag, 1
  // for the link's, 2 and 3 for "go", 4 for the link's end and 5 for the field's.
  Show({""});
  AddField(Par(0), u"", u"F", u"old");
  EXPECT_TRUE(Merge([](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
    c->Hyperlink = u"https://example.invalid/a";
    c->HyperlinkName = u"a";
    c->SetWideStringValue(u"go");
  }));
  EXPECT_EQ(Shown(Par(0)), "<<go>>");
  TZqTextObj* link = Par(0)->GetObjectRef(1);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->ObjType(), zqobjHyperlink);
  EXPECT_EQ(U8(link->Source()), "https://example.invalid/a");
  ASSERT_NE(link->EndTag(), nullptr);
  // The pair must be joined: the opening link tag has to point to the very object at position 4.
  EXPECT_EQ(link->EndTag(), Par(0)->GetObjectRef(4));
}

// Four merges in a row. The second and third work on the image the first one placed, so their
// order counts; the last starts anew with plain text in the field.
TEST_F(MergeBlock, ImagesFromFileAndStream) {
  const UnicodeString file = Utf8Decode(DataPath("paint/underlines.png"));
  // From a file at its natural size, then from a stream at a given size.
  Show({""});
  AddField(Par(0), u"", u"F", u"old");
  AddField(Par(0), u"", u"G", u"old");
  EXPECT_TRUE(Merge([&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    if (name == u"F") {
      EXPECT_TRUE(c->LoadImageFromFile(file, -1, -1));
    } else {
      TMemoryStream data;
      data.LoadFromFile(file);
      // A positive size is a frame to fit in: the picture stays within 1440 by 720 and, as checked
      // below, touches at least one of the two limits.
      EXPECT_TRUE(c->LoadImageFromStream(data, u".png", 1440, 720));
    }
    EXPECT_EQ(c->ReplaceMode(), zqconObject);
  }));
  EXPECT_EQ(Shown(Par(0)), "<#><#>");
  // Three positions per field, tag, image and end tag, put the images at 1 and 4.
  TZqTextObj* first = Par(0)->GetObjectRef(1);
  TZqTextObj* second = Par(0)->GetObjectRef(4);
  ASSERT_TRUE(first != nullptr && first->IsImage());
  ASSERT_TRUE(second != nullptr && second->IsImage());
  EXPECT_GT(first->Width(), 0);
  EXPECT_LE(second->Width(), 1440);
  EXPECT_LE(second->Height(), 720);
  EXPECT_TRUE(second->Width() == 1440 || second->Height() == 720);
  // A new picture into the field's own image, raised to a least size.
  EXPECT_TRUE(Merge([&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    // G is left without a value and keeps its picture, and the merge still returns true because of
    // F.
    if (name != u"F") return;
    EXPECT_EQ(c->CurrentTxtObject(), first);
    // A negative size is a least size: the picture grows until one side is exactly 20000.
    EXPECT_TRUE(c->LoadImageFromFile(file, -20000, -20000));
  }));
  // The same object must still be there. The merge gives it a new picture instead of putting a new
  // image in its place.
  EXPECT_EQ(Par(0)->GetObjectRef(1), first);
  EXPECT_TRUE(first->Width() == 20000 || first->Height() == 20000);
  // A missing file: an image in the field is emptied and stays.
  EXPECT_TRUE(Merge([&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    if (name == u"F") {
      // Here a failed load still counts as a change, since the picture that was there is removed
      // from the image object.
      EXPECT_FALSE(c->LoadImageFromFile(u"/nonexistent/none.png", 0, 0));
    }
  }));
  EXPECT_EQ(Shown(Par(0)), "<#><#>");
  EXPECT_EQ(Par(0)->GetObjectRef(1), first);
  ASSERT_NE(first->ObjRef(), nullptr);
  TGraphic* graphic = first->ObjRef()->Graphic();
  // Both forms of "no picture" are accepted: no graphic at all, or one that is empty.
  EXPECT_TRUE(graphic == nullptr || graphic->Empty());
  // ... and a field without image keeps its content.
  Show({""});
  AddField(Par(0), u"", u"F", u"old");
  EXPECT_FALSE(Merge([&](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
    EXPECT_FALSE(c->LoadImageFromFile(u"/nonexistent/none.png", 0, 0));
    EXPECT_EQ(c->ReplaceMode(), zqconNoChange);
  }));
  EXPECT_EQ(Shown(Par(0)), "<old>");
}

// One field holds a check box and two hold plain text. The first shows how a value reaches the
// params of an existing box, the others how a box is made where there was none.
TEST_F(MergeBlock, CheckBoxes) {
  Show({""});
  TZqTextObj* field = AddField(Par(0), u"", u"Box", u"");
  TParagraph* par = Par(0);
  // One past the opening tag is the first position within the field, so the box lands between the
  // tags.
  const int32_t at = par->PositionOfObject(field) + 1;
  TZqTextObj* box = par->InsertNewObject(at, zqobjTextObject, false, false, 0);
  box->SetName(u"FORMCHECKBOX");
  box->SetParams(u"off");
  AddField(Par(0), u"", u"New", u"kept");
  AddField(Par(0), u"", u"Params", u"kept");
  std::vector<bool> values;
  EXPECT_TRUE(Merge([&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    if (name == u"Box") {
      // The merge has set this option itself before the event, having found the check box in the
      // field. The callback for Params below has to include it by hand.
      EXPECT_TRUE(c->Options.Contains(mmHandleFORMCHECKBOX));
      EXPECT_EQ(U8(c->OldText()), "off");
      values.push_back(c->GetBoolean(zqcvFormCheckbox));
      c->SetStringValue("on");
      // With a check box in the field the text goes to the box's params and does not replace the
      // content.
      EXPECT_EQ(c->ReplaceMode(), zqconObjectParams);
    } else if (name == u"New") {
      c->SetBoolean(true, zqcvFormCheckbox);
    } else {
      // Parameters for a field without a check box make a new one.
      c->Options.Include(mmHandleFORMCHECKBOX);
      c->SetStringValue("yes");
    }
  }));
  // A new box is put at the start of the field, and the text that was there stays behind it.
  EXPECT_EQ(Shown(Par(0)), "<#><#kept><#kept>");
  EXPECT_EQ(values, std::vector<bool>{false});
  EXPECT_EQ(U8(box->Params()), "on");
  EXPECT_TRUE(ZqGetCheckboxValue(box, true));
  // The other fields received new check boxes, set.
  std::vector<std::string> added;
  for (int32_t i = 0; i < Par(0)->CharCount; ++i) {
    TZqTextObj* obj = Par(0)->GetObjectRef(i);
    if (obj != nullptr && obj != box && obj->IsFORMCHECKBOX()) {
      added.push_back(U8(obj->Params()));
      EXPECT_TRUE(ZqGetCheckboxValue(obj, true));
    }
  }
  // SetBoolean writes true as "1", whereas a text is kept as it was given. Both read back as set.
  EXPECT_EQ(added, (std::vector<std::string>{"1", "yes"}));
}

// ================================================ the walk and its events

TEST_F(MergeBlock, ReadonlyAbortDeletionAndEmptyCases) {
  // The first three merges run over the same three fields, so the unchanged text after the
  // read-only ones is also the starting point for the abort.
  Show({""});
  AddField(Par(0), u"", u"A", u"1");
  AddField(Par(0), u"", u"B", u"2");
  AddField(Par(0), u"", u"C", u"3");
  // Read-only enumeration sees every field and changes nothing.
  std::vector<std::string> seen;
  // The third argument makes the walk read-only: the callback may set values, but they are dropped
  // and the result is false.
  EXPECT_FALSE(
      Block()->MergeText(nullptr,
                         [&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
                           EXPECT_TRUE(c->Readonly());
                           seen.push_back(U8(name));
                           c->SetWideStringValue(u"z");
                         },
                         true, u"", u"", nullptr, nullptr, nullptr, zqobjMergeField, {}));
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Shown(Par(0)), "<1><2><3>");
  // An object handed over for a field that keeps its content is freed
  // (the sanitizer's leak check sees to it).
  EXPECT_FALSE(Block()->MergeText(nullptr,
                                  [&](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
                                    c->SetObj(new TZqObject(editor.RTFData()));
                                    EXPECT_EQ(c->ReplaceMode(), zqconObject);
                                  },
                                  true, u"", u"", nullptr, nullptr, nullptr, zqobjMergeField, {}));
  EXPECT_EQ(Shown(Par(0)), "<1><2><3>");
  // Abort in the second field: the first is merged, the rest untouched.
  editor.RTFData()->RTFEngineParams.AbortMerge = false;
  EXPECT_TRUE(Merge([&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    c->SetWideStringValue(u"z");
    // The abort comes after the value was set, yet B keeps its 2: the field in which the merge is
    // aborted loses its value too. The result is still true, because A was merged before.
    if (name == u"B") c->Abort();
  }));
  EXPECT_EQ(Shown(Par(0)), "<z><2><3>");
  // The flag sits in the engine's params and outlasts the merge, so it is cleared before the
  // merges below.
  editor.RTFData()->RTFEngineParams.AbortMerge = false;

  // \remove empties the start paragraph and deletes it.
  Show({"first", "x", "last"});
  // The paragraph is passed to MergeText as the start, which makes it the one whose deletion the
  // block reports.
  TParagraph* start = Par(1);
  start->ClearText(false);
  TZqTextObj* field = AddField(start, u"", u"F", u"old");
  field->MakeExtra(true);
  field->Extra()->Add(u"\\remove");
  EXPECT_TRUE(Block()->MergeText(nullptr,
                                 [](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
                                   c->SetWideStringValue(u"");
                                 },
                                 false, u"", u"", start, nullptr, nullptr, zqobjMergeField, {}));
  // When this is true the start paragraph is gone, and the pointer start must not be used any
  // more. What was the third paragraph is now found at index 1.
  EXPECT_TRUE(Block()->_MergeDeletedDestPar);
  EXPECT_EQ(Shown(Par(0)), "first");
  EXPECT_EQ(Shown(Par(1)), "last");
  // A value keeps the paragraph; only the tags go.
  Show({""});
  field = AddField(Par(0), u"a", u"F", u"old");
  field->MakeExtra(true);
  field->Extra()->Add(u"\\remove");
  EXPECT_TRUE(Merge([](TObject*, const UnicodeString&, TZqMMInsertTextContents* c) {
    c->SetWideStringValue(u"v");
  }));
  // The value leaves text in the paragraph, so it is not deleted, and "a" and "v" stand side by
  // side without tags.
  EXPECT_FALSE(Block()->_MergeDeletedDestPar);
  EXPECT_EQ(Shown(Par(0)), "av");

  // An empty block and a merge without handler give false without events.
  Show({""});
  // Counts the events, since a return of false alone could also come from a callback that set
  // nothing.
  int asked = 0;
  EXPECT_FALSE(Merge([&](TObject*, const UnicodeString&, TZqMMInsertTextContents*) { ++asked; }));
  EXPECT_EQ(asked, 0);
  Show({""});
  AddField(Par(0), u"", u"F", u"old");
  // The field is there, but the callback is empty and the test sets no handler in the environment,
  // so nothing can supply a value and the old text stays.
  EXPECT_FALSE(Block()->MergeText(nullptr, {}, false, u"", u"", nullptr, nullptr, nullptr,
                                  zqobjMergeField, {}));
  EXPECT_EQ(Shown(Par(0)), "<old>");
}

TEST_F(MergeBlock, OneParagraphWithChildrenIsWalkedWithItsSubtree) {
  // A table of one row with two cells, followed by the paragraph C outside it. C is there to be
  // missed: a walk limited to the table must not reach it.
  ASSERT_TRUE(ShowLoaded(
      editor, Document("\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row\\pard C"),
      700, 500));
  TParagraph* table = editor.Memo()->Body()->FirstPar();
  ASSERT_TRUE(table != nullptr && table->HasChildren());
  // Next() goes down into rows and cells, while NextPar() stays among siblings. Table and row are
  // passed over because they have children; the cells and C get a field named after their first
  // character.
  for (TParagraph* p = table; p != nullptr; p = p->Next()) {
    if (p->CharCount > 0 && !p->HasChildren()) {
      const UnicodeString name = UnicodeString(1, p->CharItem[0]);
      AddField(p, u"", name, u"old");
    }
  }
  std::vector<std::string> asked;
  // The table is both the first and the last paragraph of the range, so the range has to include
  // what lies under it: A and B are asked for, C is not.
  EXPECT_TRUE(
      Block()->MergeText(nullptr,
                         [&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
                           asked.push_back(U8(name));
                           c->SetWideStringValue(u"v");
                         },
                         false, u"", u"", table, table, nullptr, zqobjMergeField, {}));
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "B"}));
  // The last row has no next sibling: the walk still ends with its cells.
  TParagraph* row = table->ChildPar();
  // These conditions make the second walk a different case: without a next sibling the row gives
  // the walk no paragraph to stop at, so it has to find its end by the subtree.
  ASSERT_TRUE(row != nullptr && row->NextPar() == nullptr && row->HasChildren());
  asked.clear();
  EXPECT_TRUE(
      Block()->MergeText(nullptr,
                         [&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
                           asked.push_back(U8(name));
                           c->SetWideStringValue(u"w");
                         },
                         false, u"", u"", row, row, nullptr, zqobjMergeField, {}));
  EXPECT_EQ(asked, (std::vector<std::string>{"A", "B"}));
}

TEST_F(MergeBlock, EnvironmentHandlerGetsTheContents) {
  Show({""});
  AddField(Par(0), u"", u"City", u"old");
  TQuorvexBasicEnviroment* env = editor.RTFData()->RTFProps()->Enviroment();
  // The handler is replaced for this test alone. The new one refers to locals of the test, so the
  // saved one must be back before the test returns.
  const auto saved = env->FOnMailMergeGetText;
  std::vector<std::string> order;
  env->FOnMailMergeGetText = [&](TObject* sender, const UnicodeString& name, TObject* contents) {
    EXPECT_EQ(sender, &editor);
    // The environment's event passes the contents as a plain TObject, so the handler has to cast
    // it to reach the value.
    auto* c = dynamic_cast<TZqMMInsertTextContents*>(contents);
    ASSERT_NE(c, nullptr);
    order.push_back("env:" + U8(name));
    c->SetWideStringValue(u"Rome");
  };
  // The callback is empty here, so the environment's handler is the one source of the value, and
  // &editor must arrive in it as the sender.
  EXPECT_TRUE(Block()->MergeText(&editor, {}, false, u"", u"", nullptr, nullptr, nullptr,
                                 zqobjMergeField, {}));
  EXPECT_EQ(Shown(Par(0)), "<Rome>");
  // With a callback too, the environment asks first.
  EXPECT_TRUE(
      Block()->MergeText(&editor,
                         [&](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
                           order.push_back("cb:" + U8(name) + "=" + U8(c->WideStringValue()));
                         },
                         false, u"", u"", nullptr, nullptr, nullptr, zqobjMergeField, {}));
  env->FOnMailMergeGetText = saved;
  // The first entry is from the merge without a callback. In the second merge the callback already
  // finds "Rome", so both handlers work on the same contents, one after the other.
  EXPECT_EQ(order, (std::vector<std::string>{"env:City", "env:City", "cb:City=Rome"}));
}

// ======================================================= written and read

TEST_F(MergeBlock, MergedDocumentSavesReloadsAndConverts) {
  // Two letter lines with a field each. The placeholder texts are cleared and rebuilt by hand
  // because the fields are added through the paragraph, not loaded.
  Show({"Dear x", "Total: y"});
  Par(0)->ClearText(false);
  Par(0)->Append(u"Dear ");
  AddField(Par(0), u"", u"Name", u"\u00ABName\u00BB");
  Par(0)->Append(u",");
  Par(1)->ClearText(false);
  Par(1)->Append(u"Total: ");
  AddField(Par(1), u"", u"Total", u"\u00ABTotal\u00BB");
  ASSERT_TRUE(Merge([](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    if (name == u"Name") c->SetWideStringValue(u"Mara Quint");
    if (name == u"Total") c->SetCurrencyValue(1234.5);
  }));
  // Both formats have to keep the field tags around the merged values, so that the document can be
  // merged again after a reload.
  for (const char16_t* format : {u"RTF", u"QVX"}) {
    SCOPED_TRACE(U8(format));
    TMemoryStream stream;
    ASSERT_TRUE(editor.SaveToStream(stream, format));
    const std::string bytes(reinterpret_cast<const char*>(stream.Memory()),
                            static_cast<size_t>(stream.Size()));
    // Rewound for the reload below, as saving left the position at the end.
    stream.SetPosition(0);
    TZqCustomRtfEdit again{nullptr};
    // The second editor first shows a document of its own. Its "-" must be gone after the load,
    // since the first paragraph is compared as a whole.
    ASSERT_TRUE(ShowLoaded(again, Paragraphs({"-"}), 700, 500));
    ASSERT_TRUE(again.LoadFromStream(stream, format, true));
    TParagraph* first = again.Memo()->Body()->FirstPar();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Shown(first), "Dear <Mara Quint>,");
    EXPECT_EQ(Shown(first->NextPar()), "Total: <1234.50>");
    // Looks at the written bytes too, so the name must be in the file as plain text and not just
    // in what our own reader makes of it.
    EXPECT_NE(bytes.find("Mara Quint"), std::string::npos);
  }
}

// Needs pandoc on the machine: PandocPlain writes the RTF to a temporary file, runs the converter
// on it and expects exit code 0.
TEST_F(MergeBlock, MergedLetterReadsPlainOutside) {
  // The outside converter shows only link fields' results; a merge that
  // drops the field tags leaves the values as plain text in place.
  Show({"Dear x", "Total: y"});
  for (int i = 0; i < 2; ++i) {
    Par(i)->ClearText(false);
    Par(i)->Append(i == 0 ? u"Dear " : u"Total: ");
    TZqTextObj* field = AddField(Par(i), u"", i == 0 ? u"Name" : u"Total", u"?");
    field->MakeExtra(true);
    field->Extra()->Add(u"\\remove");
  }
  // Added after the loop, so the comma follows the field in the first paragraph and must close up
  // to the name once the tags are gone.
  Par(0)->Append(u",");
  ASSERT_TRUE(Merge([](TObject*, const UnicodeString& name, TZqMMInsertTextContents* c) {
    if (name == u"Name") c->SetWideStringValue(u"Mara Quint");
    if (name == u"Total") c->SetCurrencyValue(1234.5);
  }));
  // No "<" or ">" may be left here. This is checked before saving, so a failure can be told apart
  // from one in the writer or the converter.
  EXPECT_EQ(Shown(Par(0)), "Dear Mara Quint,");
  TMemoryStream stream;
  ASSERT_TRUE(editor.SaveToStream(stream, u"RTF"));
  const std::string plain = PandocPlain(std::string(reinterpret_cast<const char*>(stream.Memory()),
                                                    static_cast<size_t>(stream.Size())));
  EXPECT_NE(plain.find("Dear Mara Quint,"), std::string::npos) << plain;
  EXPECT_NE(plain.find("Total: 1234.50"), std::string::npos) << plain;
}

}  // namespace merge_text
