// Writing the embedded text of a pair of text objects through the
// document's cursor, and reading it as a number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqTextObj.h"
#include "tests/model/cursor_test_support.h"

namespace {

using container_test::Texts;

// Counts how often protection is switched off and on.
class ProtectionCounter : public cursor_test::EngineDouble {
public:
  void DisableProtection() override { ++disabled; }
  void EnableProtection() override { ++enabled; }
  int disabled = 0;
  int enabled = 0;
};

// Puts the counter in place of the engine for both the cursor and the document, so that calls made
// through either are counted.
class EmbeddedText : public cursor_test::CursorDocument {
protected:
  EmbeddedText() {
    cursor->SetRTFEngine(&counter);
    doc.SetRTFEngine(&counter, true);
  }
  // The counter is destroyed before the base class is, so both have to stop pointing at it here.
  // The cursor returns to the engine of the base class.
  ~EmbeddedText() override {
    doc.SetRTFEngine(&counter, false);
    cursor->SetRTFEngine(&engine);
  }
  ProtectionCounter counter;
};

TEST_F(EmbeddedText, WritingReplacesTheTextBetweenThePair) {
  // Either object of the pair may be written to, with the same result.
  for (bool fromClosing : {false, true}) {
    SCOPED_TRACE(fromClosing);
    auto pars = Pars({u"abcdef", u"ghi", u"jkl"});
    TZqCharAttr ca;
    ca.Set(ZqAT_CharFontSize, 1400);
    const auto linkAttr = static_cast<uint32_t>(props.Attributes()->GetIndex(ca));
    // The opening object goes before "c" and the closing one behind "j", so the pair spans three
    // paragraphs. Replacing its text joins "ab" and "kl" into one paragraph.
    TZqTextObj* opening = InsertObject(pars[0], 2, zqobjHyperlink, {zqobjIsOpening}, 0);
    // Position 2 is the opening object itself. The letters around it keep other attributes, so the
    // check below can tell where those of the new text came from.
    pars[0]->SetCharAttr(2, linkAttr);
    TZqTextObj* closing = InsertObject(pars[2], 1, zqobjHyperlink, {zqobjIsClosing}, 0);
    ASSERT_EQ(opening->EmbeddedText(), u"cdef\nghi\nj");
    // Starts in overwrite mode. The new text must still be inserted without overwriting "kl", and
    // the mode has to be the same afterwards.
    cursor->FInserting = false;
    (fromClosing ? closing : opening)->SetEmbeddedText(u"new");
    EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"abnewkl"}));
    EXPECT_EQ(opening->EmbeddedText(), u"new");
    EXPECT_EQ(closing->EmbeddedText(), u"new");
    // The new text takes the opening object's attributes.
    for (int32_t i = 3; i < 6; ++i) EXPECT_EQ(pars[0]->GetCharAttr(i), linkAttr);
    EXPECT_FALSE(cursor->FInserting);
    // Every switching off needs its switching on, or protection would stay off after the write.
    EXPECT_EQ(counter.disabled, counter.enabled);
    EXPECT_GT(counter.disabled, 0);
  }
}

TEST_F(EmbeddedText, CarriageReturnsStartParagraphsAndEmptyTextEmptiesThePair) {
  auto pars = Pars({u"ab"});
  // The second position counts the opening object already inserted, so the two objects stand side
  // by side between "a" and "b".
  auto [opening, closing] = InsertPair(pars[0], 1, pars[0], 2, zqobjBookmark, 0);
  opening->SetEmbeddedText(u"one\rtwo\r\nthree");
  // "\r\n" counts as one break, so three paragraphs result and not four.
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"aone", u"two", u"threeb"}));
  EXPECT_EQ(opening->EmbeddedText(), u"one\ntwo\nthree");
  // Splitting moved the closing object into a new paragraph.
  closing = opening->EndTag();
  ASSERT_NE(closing, nullptr);
  closing->SetEmbeddedText(u"");
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"ab"}));
  EXPECT_EQ(opening->EmbeddedText(), u"");
  // The two letters and the two objects; the objects themselves survive an empty text.
  EXPECT_EQ(pars[0]->CharCount, 4);
}

TEST_F(EmbeddedText, OneUndoStepBringsTheOldTextBack) {
  body->SetActivateUNDO(true);
  auto pars = Pars({u"abcd", u"efgh"});
  auto [opening, closing] = InsertPair(pars[0], 1, pars[1], 2, zqobjMergeField, 0);
  (void)closing;
  // Drops the steps recorded while the pair was inserted, so that the final CanUndo proves that
  // the write was a single step.
  doc.UndoClear();
  const std::vector<UnicodeString> before = Texts(body);
  opening->SetEmbeddedText(u"x\ry");
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"ax", u"ygh"}));
  // Level 0 means that the write closed the undo group it worked in.
  EXPECT_EQ(doc.UndoLevel(), 0);
  ASSERT_TRUE(doc.CanUndo());
  doc.Undo();
  EXPECT_EQ(Texts(body), before);
  EXPECT_FALSE(doc.CanUndo());
}

TEST_F(EmbeddedText, APairOutsideTheCursorsBlockIsOneUndoStepToo) {
  body->SetActivateUNDO(true);
  Pars({u"body"});
  TZqRTFDataBlock* header = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  header->SetActivateUNDO(true);
  container_test::Fill(header, {u"page 1", u"of 9"});
  TParagraph* first = header->_FFirstPar();
  // The pair lies in the header while the cursor's block is the body. It encloses "1" and all of
  // "of 9", so writing "2" leaves one paragraph, "page 2".
  auto [opening, closing] = InsertPair(first, 5, first->NextPar(), 4, zqobjMergeField, 0);
  (void)closing;
  doc.UndoClear();
  const std::vector<UnicodeString> before = Texts(header);
  opening->SetEmbeddedText(u"2");
  EXPECT_EQ(Texts(header), (std::vector<UnicodeString>{u"page 2"}));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"body"}));
  ASSERT_TRUE(doc.CanUndo());
  doc.Undo();
  EXPECT_EQ(Texts(header), before);
}

TEST_F(EmbeddedText, ProtectedTextIsReplacedToo) {
  counter.protection = {ppProtectSelectedTextToo};
  auto pars = Pars({u"abcd"});
  auto [opening, closing] = InsertPair(pars[0], 1, pars[0], 4, zqobjTextProtection, 0);
  (void)closing;
  // With the opening object at 1, these are "b" and "c", the whole text of the pair.
  counter.protectedChars = {{pars[0], 2}, {pars[0], 3}};
  opening->SetEmbeddedText(u"Z");
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"aZd"}));
}

TEST_F(EmbeddedText, LockedTextAndSingleObjectsAreLeftAlone) {
  auto pars = Pars({u"abcd"});
  auto [opening, closing] = InsertPair(pars[0], 1, pars[0], 4, zqobjHyperlink, 0);
  // The lock is checked on the object written to, and the error comes before any text is changed.
  opening->SetMode({zqobjIsOpening, zqobjLockEmbeddedText});
  try {
    opening->SetEmbeddedText(u"x");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Programming error - text may not be changed!");
  }
  EXPECT_EQ(closing->EmbeddedText(), u"bc");
  TZqTextObj* single = InsertObject(pars[0], 0, zqobjImage, {}, 0);
  // An image without a partner has no embedded text, so the call does nothing and raises no error.
  single->SetEmbeddedText(u"x");
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"abcd"}));
  // An object outside any document cannot find a pair.
  TZqTextObj detached;
  detached.SetMode({zqobjIsOpening});
  detached.SetEmbeddedText(u"x");
}

TEST_F(EmbeddedText, ReadsAsANumberWithTheSystemsDecimalSeparator) {
  // The separator is a global, so it is put back at the end for the tests that follow.
  const char16_t separatorWas = ZqSystemDecimalSeparator;
  struct Case {
    char16_t separator;
    const char16_t* text;
    double value;
  };
  // The other separator is skipped as grouping, so "1.234,5" with a comma is 1234.5. A second
  // decimal separator ends the number: "1,2,3" is 1.2. A blank may follow the sign, two minus
  // signs give a positive value, and text without digits is 0.
  const Case cases[] = {
      {u',', u"1.234,5", 1234.5}, {u',', u"1,2,3", 1.2}, {u',', u"- 12", -12},
      {u'.', u"1,234.5", 1234.5}, {u'.', u"", 0},         {u'.', u"--3.5 EUR", 3.5},
      {u'.', u"ab", 0},           {u'.', u".25", 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Encode(c.text));
    ZqSystemDecimalSeparator = c.separator;
    auto pars = Pars({c.text});
    // CharCount is read before the opening object goes in, so the added 1 places the closing
    // object behind the last character.
    auto [opening, closing] =
        InsertPair(pars[0], 0, pars[0], pars[0]->CharCount + 1, zqobjMergeField, 0);
    EXPECT_DOUBLE_EQ(opening->EmbeddedTextAsFloat(), c.value);
    EXPECT_DOUBLE_EQ(closing->EmbeddedTextAsFloat(), c.value);
  }
  ZqSystemDecimalSeparator = separatorWas;
}

}  // namespace
