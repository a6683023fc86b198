/*
 * Exercises contents objects that move formatted text between a byte string and the document. One
 * kind is bound to a single block and loads or saves as its string is set or read; the blob keeps
 * its bytes until it is applied to the document or updated from it. The tests also pin down what a
 * failed load must leave behind: the old text, the block count and the lock on the variables.
 */
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTFContents.h"
#include "source/model/ZqRTFExtraData.h"
#include "tests/model/loadsave_test_support.h"

namespace {

using container_test::Fill;
using container_test::Texts;

using StoredContents = loadsave_test::LineFormats;

TEST_F(StoredContents, BlockContentsLoadAndSaveTheirBlock) {
  Fill(body, {u"body"});
  TZqRTFDataBlock* header = doc.Append(zqIsHeader, zqraOnAllPages, u"");
  Fill(header, {u"old"});
  TZqRTFDataContents contents(header);
  // The "#lines" line identifies the format to the reader and does not become text, so the header
  // ends up with two paragraphs.
  contents.SetAsString("#lines\nh1\nh2");
  EXPECT_EQ(Texts(header), (std::vector<UnicodeString>{u"h1", u"h2"}));
  EXPECT_EQ(Texts(body), (std::vector<UnicodeString>{u"body"}));
  EXPECT_EQ(doc.Count(), 2);

  EXPECT_EQ(contents.AsString(), "");  // no writer for the native format here
  contents.FFormat = u"LINES";
  EXPECT_EQ(contents.AsString(), "h1\nh2\n");
  EXPECT_EQ(contents.AsANSIString(u"AUTO"), "{rtf}h1\nh2\n");
  // A format that names a writer (also with options) is written in it; one
  // that names none leaves the contents' own format.
  EXPECT_EQ(contents.AsANSIString(u"RTF"), "{rtf}h1\nh2\n");
  EXPECT_EQ(contents.AsANSIString(u"rtf-someoption"), "{rtf}h1\nh2\n");
  EXPECT_EQ(contents.AsANSIString(u"NOSUCH"), "h1\nh2\n");
  // The format passed to AsANSIString holds for that call only; the contents still write in
  // FFormat.
  EXPECT_EQ(contents.AsString(), "h1\nh2\n");

  // The failure comes after a line was already read. The header keeps its old paragraphs and the
  // count stays 2, so no half-loaded block may remain in the document.
  EXPECT_THROW(contents.SetAsString("#lines\nx\n!fail"), Exception);
  EXPECT_EQ(Texts(header), (std::vector<UnicodeString>{u"h1", u"h2"}));
  EXPECT_EQ(doc.Count(), 2);
}

TEST_F(StoredContents, BlobDescriptionApplyAndUpdate) {
  TZqRTFBlobContents blob;
  EXPECT_EQ(blob.GetDescription(), u"Empty [V" + ZqVersionText + u"]");
  blob.SetAsString("{\\rtf1 x}");
  EXPECT_EQ(blob.GetDescription(), u"9 Bytes RTF-Text");
  blob.SetAsString(std::string(2048, 'x'));
  EXPECT_EQ(blob.GetDescription(), u"2 KB Text");
  try {
    blob.Apply();
    FAIL() << "no engine";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Apply cannot be used for this RTFText object!");
  }
  EXPECT_THROW(blob.Update(), Exception);

  TZqRTFBlobContents bound(&doc);
  bound.SetAsString("#lines\nfrom blob");
  bound.Apply();
  EXPECT_EQ(Texts(doc.Find(zqIsBody, zqraOnAllPages, 0, u"")),
            (std::vector<UnicodeString>{u"from blob"}));
  bound.FFormat = u"LINES";
  bound.Clear();
  EXPECT_TRUE(bound.Empty());
  // Clear emptied only the blob, not the document, so Update can write the body back. FFormat has
  // to name a registered writer first, as there is none for the native format.
  bound.Update();
  EXPECT_EQ(bound.AsString(), "from blob\n");
}

TEST_F(StoredContents, ApplyingWithoutVariablesClearsAllButTheVariables) {
  Fill(body, {u"old body"});
  Fill(doc.Append(zqIsHeader, zqraOnAllPages, u""), {u"old header"});
  TZqRTFExtraDataCollection* variables = doc.RTFVariables();
  variables->SetString(u"customer", u"Smith");
  bool sawLock = false;
  bool sawOption = false;
  // The hook looks at the state in the middle of the load. Both flags start as false, so a hook
  // that is not called fails the test too.
  doc.FBeforeLoadFromStream = [&](TZqRTFDataCollectionBase*, TStream*, TZqCustomTextReader* reader,
                                  bool, bool&) {
    sawLock = variables->Locked();
    sawOption = reader->HasOption(u"novariables");
  };
  TZqRTFBlobContents blob(&doc);
  blob.SetAsString("#lines\nnew body");
  blob.ApplyDontLoadVars();
  EXPECT_TRUE(sawLock);
  EXPECT_TRUE(sawOption);
  EXPECT_FALSE(variables->Locked());
  EXPECT_EQ(variables->GetString(u"customer"), u"Smith");
  EXPECT_EQ(doc.Find(zqIsHeader, zqraOnAllPages, 0, u""), nullptr);
  EXPECT_EQ(Texts(doc.Find(zqIsBody, zqraOnAllPages, 0, u"")),
            (std::vector<UnicodeString>{u"new body"}));

  // A lock held around the call stays; a failing load lets go of its own.
  variables->SetLocked(true);
  blob.ApplyDontLoadVars();
  EXPECT_TRUE(variables->Locked());
  variables->SetLocked(false);
  blob.SetAsString("#lines\nx\n!fail");
  EXPECT_THROW(blob.ApplyDontLoadVars(), Exception);
  EXPECT_FALSE(variables->Locked());
  EXPECT_EQ(variables->GetString(u"customer"), u"Smith");

  // Data no reader takes leaves the document alone.
  blob.SetAsString("#lines\nkept");
  blob.ApplyDontLoadVars();
  blob.SetAsString("unknown");
  // The data has to be recognised before the document is cleared; in the other order, unknown
  // bytes would cost the user the text "kept".
  EXPECT_THROW(blob.ApplyDontLoadVars(), Exception);
  EXPECT_EQ(Texts(doc.Find(zqIsBody, zqraOnAllPages, 0, u"")),
            (std::vector<UnicodeString>{u"kept"}));

  // Without data nothing happens; OnApply replaces the load.
  blob.Clear();
  blob.ApplyDontLoadVars();
  EXPECT_EQ(variables->GetString(u"customer"), u"Smith");
  int applied = 0;
  blob.FOnApply = [&](TZqRTFBlobContents*) { ++applied; };
  // The blob is still empty here, so the handler is called even when there is nothing to load.
  blob.ApplyDontLoadVars();
  EXPECT_EQ(applied, 1);
}

}  // namespace
