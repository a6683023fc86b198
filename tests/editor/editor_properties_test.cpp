// Edit-box link collections (the editors they link, the states the editors
// report to them) and the editor's properties that do more than store a
// value.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/streams.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// The owner a serving component would be.
class TOwnerStub : public TPersistent {};

// One report to a link collection, stored in call order so that a test can look at sender, editor
// and state after the event.
struct TStateCall {
  TPersistent* Sender;
  TZqCustomRtfEdit* EditBox;
  TZqEditBoxLinkMsg State;
};

// Text of the given number of pages, each ending with a page break.
std::string PagesRTF(int pages) {
  // RTF counts paper sizes in twips, 1440 to the inch, so this is A4, and font sizes in half
  // points, so \fs24 is 12 point.
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs24 ";
  for (int p = 0; p < pages; ++p) {
    rtf += "Page " + std::to_string(p + 1) + " with some ordinary words.\\par ";
    // The break goes between pages only: for three pages it follows pages 1 and 2, so the text
    // does not end with an empty page.
    if (p + 1 < pages) rtf += "\\page ";
  }
  return rtf + "}";
}

// Counts instead of searching, because an editor's list must hold a collection once however many
// of its links point at that editor. A result of 2 would show a duplicate entry.
size_t CountIn(const std::vector<TZqEditBoxLinkCollection*>& list,
               const TZqEditBoxLinkCollection* links) {
  size_t n = 0;
  // The comparison gives a bool, which adds 1 for a match and 0 otherwise.
  for (auto* c : list) n += c == links;
  return n;
}

// Follows the Next chain of the body and stops at the first paragraph that carries paprMustInit. A
// body without paragraphs answers false, so a test that expects false needs a loaded text to mean
// anything.
bool AnyParagraphMarked(TZqCustomRtfEdit& editor) {
  for (TParagraph* p = editor.BodyText()->FirstPar(); p != nullptr; p = p->Next()) {
    if (p->prop.Contains(paprMustInit)) return true;
  }
  return false;
}

// Takes the mark off the whole body, so that a later AnyParagraphMarked answers for the call under
// test and not for marks left by loading or by an earlier change.
void ClearMarks(TZqCustomRtfEdit& editor) {
  for (TParagraph* p = editor.BodyText()->FirstPar(); p != nullptr; p = p->Next()) {
    p->prop.Exclude(paprMustInit);
  }
}

}  // namespace

// =================================================================== links

TEST(EditBoxLinks, FirstEditBoxSkipsEmptyLinksAndListsHoldEachCollectionOnce) {
  // Locals are destroyed in reverse order: the editors go before the collection and the collection
  // before its owner, so at the end an editor dies while a link still points at it.
  TOwnerStub owner;
  TZqEditBoxLinkCollection links(&owner);
  TZqCustomRtfEdit a(nullptr), b(nullptr);
  EXPECT_EQ(links.FirstEditBox(), nullptr);
  // The empty link at index 0 makes the search pass over an entry before it reaches b.
  links.Add();  // no editor
  TZqEditBoxLink* toB = links.Add();
  toB->SetEditBox(&b);
  TZqEditBoxLink* toA = links.Add();
  toA->SetEditBox(&a);
  TZqEditBoxLink* toA2 = links.Add();
  toA2->SetEditBox(&a);
  // The order of the links decides, not that of the editors: index 0 is empty, index 1 holds b,
  // and a comes after it.
  EXPECT_EQ(links.FirstEditBox(), &b);
  EXPECT_EQ(links.GetOwner(), &owner);
  EXPECT_EQ(CountIn(a.FEditBoxLinkCollections, &links), 1u);
  EXPECT_EQ(CountIn(b.FEditBoxLinkCollections, &links), 1u);

  // One of two links letting go keeps the collection in a's list; the
  // second one takes it out.
  toA->SetEditBox(nullptr);
  EXPECT_EQ(CountIn(a.FEditBoxLinkCollections, &links), 1u);
  // This moves the last link from a to b. The list of a loses the collection, while b already has
  // it through toB and must not get a second entry.
  toA2->SetEditBox(&b);
  EXPECT_EQ(CountIn(a.FEditBoxLinkCollections, &links), 0u);
  EXPECT_EQ(CountIn(b.FEditBoxLinkCollections, &links), 1u);

  // Assign takes the other link's editor; SetItem assigns.
  toA->Assign(toB);
  EXPECT_EQ(toA->EditBox(), &b);
  TZqEditBoxLinkCollection other;
  TZqEditBoxLink* source = other.Add();
  source->SetEditBox(&a);
  // Index 0 was the empty link and no other link here points at a any more, so the assignment must
  // also enter links, and not just other, in a's list.
  links.SetItem(0, source);
  EXPECT_EQ(links[0]->EditBox(), &a);
  EXPECT_EQ(links.FirstEditBox(), &a);
  EXPECT_EQ(CountIn(a.FEditBoxLinkCollections, &links), 1u);

  // Remove deletes every link to the editor.
  links.Remove(&b);
  // Four links stood here, a at index 0 and b at 1, 2 and 3. Removing b therefore has to delete
  // three neighbours in a row without skipping one.
  EXPECT_EQ(links.Count(), 1);
  EXPECT_EQ(CountIn(b.FEditBoxLinkCollections, &links), 0u);
  EXPECT_EQ(links.FirstEditBox(), &a);
}

TEST(EditBoxLinks, NoLinkOutlivesItsEditorAndNoEditorItsCollection) {
  TZqEditBoxLinkCollection links;
  auto gone = std::make_unique<TZqCustomRtfEdit>(nullptr);
  TZqCustomRtfEdit stays(nullptr);
  // The links to the dying editor stand on both sides of the one that stays, at 0 and 2, so its
  // removal must neither stop at the first hit nor take the middle link.
  links.Add()->SetEditBox(gone.get());
  links.Add()->SetEditBox(&stays);
  links.Add()->SetEditBox(gone.get());
  // The editor's destructor has to delete its links, otherwise links 0 and 2 would keep pointers
  // to freed memory.
  gone.reset();
  ASSERT_EQ(links.Count(), 1);
  EXPECT_EQ(links[0]->EditBox(), &stays);
  EXPECT_EQ(links.FirstEditBox(), &stays);
  {
    // This collection dies at the end of the block while the editor lives on, so its destructor
    // must take it out of the editor's list, which falls from 2 entries back to 1.
    TZqEditBoxLinkCollection shortLived;
    shortLived.Add()->SetEditBox(&stays);
    EXPECT_EQ(stays.FEditBoxLinkCollections.size(), 2u);
  }
  ASSERT_EQ(stays.FEditBoxLinkCollections.size(), 1u);
  EXPECT_EQ(stays.FEditBoxLinkCollections[0], &links);
  // Deleting a link through the collection corrects the editor's list.
  links.Delete(0);
  EXPECT_TRUE(stays.FEditBoxLinkCollections.empty());
}

TEST(EditBoxLinks, ReformatAllLaysOutOnlyTheUnlockedEditors) {
  TZqEditBoxLinkCollection links;
  TLoggedEditor free, locked;
  // Both editors get the same size, text and link, which leaves the update lock as the one
  // difference between them.
  for (TLoggedEditor* e : {&free, &locked}) {
    e->SetBounds(0, 0, 400, 300);
    e->HandleNeeded();
    ASSERT_TRUE(LoadRTF(*e, Paragraphs({"one", "two"})));
    ASSERT_TRUE(e->CheckHasBody());
    links.Add()->SetEditBox(e);
  }
  // Updates still waiting from the load run now, so that they are not mistaken for one posted by
  // ReformatAll.
  Pump();
  locked.BeginUpdate();
  // Both flags are cleared first; if the flag of the locked editor were set afterwards,
  // ReformatAll would have touched its document.
  free.RTFData()->NeedRenumber = false;
  locked.RTFData()->NeedRenumber = false;
  free._RefreshMsglist();
  locked._RefreshMsglist();
  links.ReformatAll(false, false);
  EXPECT_TRUE(free.PendingUpdate(19));
  // The locked editor is passed over altogether: it gets no pending update 19, and its renumber
  // flag stays as it was.
  EXPECT_FALSE(locked.PendingUpdate(19));
  EXPECT_FALSE(locked.RTFData()->NeedRenumber);
  locked.EndUpdate();
  Pump();
}

TEST(EditBoxLinks, StatesReachEveryCollectionWithTheOwnerAsSender) {
  TOwnerStub owner1, owner2;
  TZqEditBoxLinkCollection first(&owner1), second(&owner2);
  // The lists stand before the editor, so they are destroyed after it and a report sent from its
  // destructor still finds them.
  std::vector<TStateCall> calls1, calls2;
  first.OnOnUpdateState = [&](TPersistent* s, TZqCustomRtfEdit* e, TZqEditBoxLinkMsg m) {
    calls1.push_back({s, e, m});
  };
  second.OnOnUpdateState = [&](TPersistent* s, TZqCustomRtfEdit* e, TZqEditBoxLinkMsg m) {
    calls2.push_back({s, e, m});
  };
  TLoggedEditor editor;
  // The links are set before the window exists, because the report about loading comes while the
  // window is created.
  first.Add()->SetEditBox(&editor);
  second.Add()->SetEditBox(&editor);

  // The end of loading (the window's creation loads the editor).
  editor.ShowAndSettle(500, 400);
  // Searched for anywhere in the list, since showing the editor can report other states before or
  // after this one.
  const auto loaded = std::find_if(calls1.begin(), calls1.end(),
                                   [](const TStateCall& c) { return c.State == zqAfterLoaded; });
  EXPECT_NE(loaded, calls1.end());
  for (const auto& c : calls1) {
    EXPECT_EQ(c.Sender, &owner1);
    // A collection converts to TPersistent too, so passing it in place of its owner would compile;
    // this line tells the two apart.
    EXPECT_NE(c.Sender, static_cast<TPersistent*>(&first));
    EXPECT_EQ(c.EditBox, &editor);
  }
  ASSERT_FALSE(calls2.empty());
  EXPECT_EQ(calls2.back().Sender, &owner2);

  // Returns the states reported since the last call and empties the list, so each comparison sees
  // its own operation alone. Focus reports are dropped because they depend on the window's focus
  // and not on the operation tested.
  auto states = [&] {
    std::vector<TZqEditBoxLinkMsg> out;
    for (const auto& c : calls1) {
      if (c.State != zqAfterGetFocus) out.push_back(c.State);
    }
    calls1.clear();
    return out;
  };
  // The reports from showing the editor must go before the first exact comparison.
  calls1.clear();
  editor.ClearEx(false, false, false);
  EXPECT_EQ(states(), (std::vector<TZqEditBoxLinkMsg>{zqBeforeClear, zqAfterClear}));

  const std::string rtf = Paragraphs({"alpha", "beta"});
  TMemoryStream in;
  in.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  // Writing leaves the position at the end of the stream, where a load would find nothing to read.
  in.SetPosition(0);
  ASSERT_TRUE(editor.LoadFromStream(in, u"RTF", true));
  // The old text is cleared before the load begins, so the clear pair comes in front of the load
  // pair and is not nested in it.
  EXPECT_EQ(states(), (std::vector<TZqEditBoxLinkMsg>{zqBeforeClear, zqAfterClear, zqBeforeLoad,
                                                      zqAfterLoad}));
  TMemoryStream out;
  ASSERT_TRUE(editor.SaveToStream(out, u"RTF"));
  EXPECT_EQ(states(), (std::vector<TZqEditBoxLinkMsg>{zqBeforeSave, zqAfterSave}));

  // The focus values report to the links when asked always.
  editor.SetFocusValues(true);
  // Read from calls1 directly, because states() would filter out the very report expected here.
  ASSERT_FALSE(calls1.empty());
  EXPECT_EQ(calls1.back().State, zqAfterGetFocus);
}

// ============================================================== properties

class EditorProperties : public ::testing::Test {
protected:
  // Brings the editor to rest: shown, loaded, laid out, and with its delayed updates run. The log
  // is emptied last, so that a test starts without the codes this work has posted.
  void Show(int pages) {
    editor.ShowAndSettle(600, 500);
    ASSERT_TRUE(LoadRTF(editor, PagesRTF(pages)));
    ASSERT_TRUE(editor.CheckHasBody());
    editor.ReformatAll(false, false);
    Pump();
    editor.Clear();
  }
  TLoggedEditor editor;
};

// Each row sets a property first to its own value and then to another one. The second step proves
// that the event is connected, without which the zero of the first step would mean nothing.
TEST_F(EditorProperties, EqualValuesChangeNothing) {
  Show(2);
  int changes = 0;
  editor.OnChangeViewMode = [&](TObject*) { ++changes; };
  struct TCase {
    const char* name;
    // Stores the present value again; neither the event nor an update code may follow.
    std::function<void()> same;
    // Stores a different value; OnChangeViewMode must fire once before the setter returns, as no
    // Pump stands before that check.
    std::function<void()> other;
  };
  // The lambdas read the current value when they run, not when the table is built, so each row
  // works on what the rows before it left, such as the zoom of 140.
  const std::vector<TCase> cases{
      {"Zooming", [&] { editor.SetZooming(editor.Zooming()); }, [&] { editor.SetZooming(140); }},
      {"LayoutMode", [&] { editor.SetLayoutMode(editor.LayoutMode()); },
       [&] { editor.SetLayoutMode(zqlayPageGap); }},
      {"WordWrap", [&] { editor.SetWordWrap(editor.WordWrap()); },
       [&] { editor.SetWordWrap(!editor.WordWrap()); }},
      {"AutoZoom", [&] { editor.SetAutoZoom(editor.AutoZoom()); },
       [&] { editor.SetAutoZoom(zqAutoZoomWidth); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs what the previous row's change has posted before the log is emptied; otherwise it would
    // be counted against this row.
    Pump();
    editor.Clear();
    changes = 0;
    c.same();
    // Delayed updates reach the log during Pump, so without it the log would be empty whatever the
    // setter did.
    Pump();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(editor.After.empty());
    c.other();
    EXPECT_EQ(changes, 1);
  }
  // Equal values post no codes for the stored-and-laid-out ones either.
  Pump();
  editor.Clear();
  editor.SetPageColumns(editor.PageColumns());
  editor.SetXOffset(editor.XOffset());
  editor.SetViewOptions(editor.ViewOptions());
  editor.SetPaperColor(editor.PaperColor());
  Pump();
  EXPECT_TRUE(editor.After.empty());
}

TEST_F(EditorProperties, ColumnsStoreAndPageColumnsPlaceThePages) {
  Show(3);
  // SetColumns stores the number that PageColumns reads, but posts neither code 2 nor code 3.
  editor.SetColumns(2);
  EXPECT_EQ(editor.PageColumns(), 2);
  Pump();
  EXPECT_EQ(editor.Count(2), 0);
  EXPECT_EQ(editor.Count(3), 0);
  // The number must differ from the stored 2, because an equal one would post nothing; the step
  // from 2 to 3 posts each code once.
  editor.SetPageColumns(3);
  EXPECT_EQ(editor.Columns(), 3);
  Pump();
  EXPECT_EQ(editor.Count(2), 1);
  EXPECT_EQ(editor.Count(3), 1);
  // Rows are stored only.
  editor.Clear();
  editor.SetRows(2);
  EXPECT_EQ(editor.Rows(), 2);
  EXPECT_EQ(editor.Memo()->FPageRows, 2);
  Pump();
  EXPECT_TRUE(editor.After.empty());
}

TEST_F(EditorProperties, PageLimitsLayOutAgainWhenTheCountIsOutside) {
  Show(2);
  // The limits below are set relative to the real count, since the layout may need more pages than
  // the text has breaks.
  const int32_t count = editor.PageCount();
  ASSERT_GE(count, 2);
  // Within the limit nothing is laid out.
  editor._RefreshMsglist();
  // A minimum of 1 is already met by two or more pages.
  editor.SetPageMinCount(1);
  EXPECT_FALSE(editor.PendingUpdate(19));
  EXPECT_EQ(editor.PageMinCount(), 1);
  // Above the count the pages are laid out at once.
  editor.SetPageMinCount(count + 3);
  EXPECT_TRUE(editor.PendingUpdate(19));
  EXPECT_GE(editor.PageCount(), count + 3);
  // Taking the minimum back and laying out in full removes the added pages, so that count is right
  // again for the maximum.
  editor.SetPageMinCount(0);
  editor.ReformatAll(false, false);
  Pump();
  editor._RefreshMsglist();
  editor.SetPageMaxCount(count + 1);
  EXPECT_FALSE(editor.PendingUpdate(19));
  // A maximum of 1 lies below the two or more pages, while count + 1 just before left room for one
  // page more.
  editor.SetPageMaxCount(1);
  EXPECT_TRUE(editor.PendingUpdate(19));
  EXPECT_EQ(editor.PageMaxCount(), 1);
  Pump();
}

TEST_F(EditorProperties, PagenumberBelowZeroShowsPageZero) {
  Show(3);
  // A page other than 0 comes first, so that the 0 after -5 is a result and not the starting
  // value.
  editor.SetPagenumber(2);
  EXPECT_EQ(editor.Pagenumber(), 2);
  editor.SetPagenumber(-5);
  EXPECT_EQ(editor.Pagenumber(), 0);
  Pump();
  EXPECT_GE(editor.Count(19), 1);
}

TEST(EditorPropertiesLoading, FormatOptionsBeforeLoadingReachTheDocument) {
  TLoggedEditor editor;
  // Guards the starting state: the setters below must run before loading, when the editor has to
  // keep the values itself.
  ASSERT_FALSE(editor.IDEValueLoaded());
  const TZqFormatOptions wanted = zqDisableAutosizeTables | zqKeepTogetherAdjacentTables;
  editor.SetFormatOptions(wanted);
  editor.SetFormatOptionsEx(5);
  editor.SetAsWebpage(TZqAsWebpageOptions{zqNoMinimumHeight});
  EXPECT_EQ(editor.FormatOptions(), wanted);
  EXPECT_EQ(editor.FormatOptionsEx(), 5u);
  EXPECT_TRUE(editor.AsWebpage().Contains(zqNoMinimumHeight));
  // Creating the window loads the editor, and from here on the values must be found in the
  // document as well.
  editor.ShowAndSettle(500, 400);
  ASSERT_TRUE(editor.IDEValueLoaded());
  ASSERT_TRUE(editor.Memo()->HasData());
  EXPECT_EQ(editor.RTFData()->FormatOptions(), wanted);
  EXPECT_EQ(editor.RTFData()->FormatOptionsEx(), 5u);
  EXPECT_EQ(editor.FormatOptions(), wanted);
  EXPECT_TRUE(editor.RTFData()->FAsWebpage.Contains(zqNoMinimumHeight));

  // The marks sit on paragraphs, so the checks below need a text with some.
  ASSERT_TRUE(LoadRTF(editor, Paragraphs({"one", "two"})));
  ASSERT_TRUE(editor.CheckHasBody());
  editor.ReformatAll(false, false);
  Pump();

  // The same value again: a delayed reformat, no paragraph measured anew.
  ClearMarks(editor);
  editor._RefreshMsglist();
  editor.SetFormatOptions(wanted);
  // Unlike the setters in EqualValuesChangeNothing, SetFormatOptions posts its code, 6, even for
  // an equal value.
  EXPECT_TRUE(editor.PendingUpdate(6));
  EXPECT_FALSE(AnyParagraphMarked(editor));
  Pump();

  // Another value marks every paragraph.
  ClearMarks(editor);
  editor.SetFormatOptions(wanted | zqTableRowIndicator);
  EXPECT_TRUE(AnyParagraphMarked(editor));
  EXPECT_EQ(editor.FormatOptions(), wanted | zqTableRowIndicator);
  Pump();
  // The extended sets mark only for a change.
  ClearMarks(editor);
  // 5 is the value set before loading, so this call changes nothing.
  editor.SetFormatOptionsEx(5);
  EXPECT_FALSE(AnyParagraphMarked(editor));
  // Exclusive or with 1 flips the lowest bit, so the new value differs whatever the old one was: 0
  // becomes 1 and 1 becomes 0.
  editor.SetFormatOptionsEx2(editor.FormatOptionsEx2() ^ 1u);
  EXPECT_TRUE(AnyParagraphMarked(editor));
  Pump();
}

TEST(EditorPropertiesLoading, SpecialTextHandlerAndInsertModeWithoutADocument) {
  TZqCustomRtfEdit editor(nullptr);
  ASSERT_FALSE(editor.Memo()->HasData());
  // Assigning an empty handler must not create a document just to store nothing in it.
  editor.SetOnGetSpecialText(nullptr);
  EXPECT_FALSE(editor.Memo()->HasData());
  // These getters have to answer without a document behind them: insert mode is on, and the two
  // pointers are null.
  EXPECT_TRUE(editor.Inserting());
  EXPECT_EQ(editor.MouseSizePar(), nullptr);
  EXPECT_EQ(editor.TextObjectUnderMouse(), nullptr);
  // A handler makes the document and is kept there.
  editor.SetOnGetSpecialText([](TZqRTFDataCollectionBase*, TParagraph*, int32_t, int32_t,
                                TZqPagePropertyKind, bool&, bool&, TZqRTFDataBlock*&) {});
  ASSERT_TRUE(editor.Memo()->HasData());
  EXPECT_TRUE(static_cast<bool>(editor.OnGetSpecialText()));
  editor.SetInserting(false);
  EXPECT_FALSE(editor.Inserting());
}

TEST_F(EditorProperties, ViewAndDeskPropertiesStoreInTheEngine) {
  Show(1);
  // ShowPagenumber is another way to reach one bit of ViewOptions, so the change is looked for
  // there, and it posts code 3 once.
  editor.SetShowPagenumber(true);
  EXPECT_TRUE(editor.ViewOptions().Contains(zqShowPageNRinGap));
  Pump();
  EXPECT_EQ(editor.Count(3), 1);
  editor.SetShowPagenumber(false);
  EXPECT_FALSE(editor.ShowPagenumber());
  editor.SetColorDesktop(0x123456);
  EXPECT_EQ(editor.ColorDesktop(), 0x123456);
  EXPECT_EQ(editor.Memo()->FDeskColor, 0x123456);
  editor.SetEditBoxModes(TZqEditBoxModes{zqemAutoSizeHeight});
  // Checked before the Pump at the end, since a layout run there could clear the flag.
  EXPECT_TRUE(editor.RTFData()->NeedsReformat());
  EXPECT_EQ(editor.EditBoxModes(), TZqEditBoxModes{zqemAutoSizeHeight});
  editor.SetLoadOptions(7);
  EXPECT_EQ(editor.Memo()->FLoadOptions, 7u);
  // Set through the property and read through the option set, which shows that both use the same
  // bit.
  editor.SetCaretDisabled(true);
  EXPECT_TRUE(editor.EditOptionsEx().Contains(zqDisableCaret));
  editor.SetCaretDisabled(false);
  EXPECT_FALSE(editor.CaretDisabled());
  Pump();
}

TEST_F(EditorProperties, DataSetAdapterFallsBackToTheEditorsOwn) {
  Show(1);
  TZqDataSetAbstractAdapter* got = nullptr;
  bool asked = false;
  // The handler notes that it was asked but leaves the adapter reference alone, which is the case
  // the fallback is for.
  editor._InternalOnGridUpdateGetDataAdapter =
      [&](TZqRTFDataCollectionBase*, const UnicodeString&, TZqDataSetAbstractAdapter*&, TParagraph*,
          TParagraph*, TParagraph*, TParagraph*, const TZqGridUpdateModes&) { asked = true; };
  // The editor has connected this document event itself; the test calls it directly in place of a
  // grid update.
  ASSERT_TRUE(static_cast<bool>(editor.RTFData()->FOnGridUpdateGetDataAdapter));
  editor.RTFData()->FOnGridUpdateGetDataAdapter(editor.RTFData(), u"data", got, nullptr, nullptr,
                                                nullptr, nullptr, TZqGridUpdateModes{});
  EXPECT_TRUE(asked);
  EXPECT_EQ(got, editor.ZqDataSetAdapter());
}

TEST_F(EditorProperties, SpecialTextAttributesAreCopiedIntoTheDocument) {
  Show(1);
  TCharacterAttr given(zqHyperlink);
  given.SetBold(tsTRUE);
  editor.SetHyperlinkTextAttr(&given);
  ASSERT_NE(editor.HyperlinkTextAttr(), nullptr);
  // Another address with the same bold state means a copy. A kept pointer would dangle once the
  // local attribute is gone.
  EXPECT_NE(editor.HyperlinkTextAttr(), &given);
  EXPECT_EQ(editor.HyperlinkTextAttr()->Bold(), tsTRUE);
  EXPECT_EQ(editor.RTFData()->SpecialTextAttr(zqHyperlink)->Bold(), tsTRUE);
  // The others stay as they were.
  EXPECT_NE(editor.HiddenTextAttr()->Bold(), tsTRUE);
  // Without a document there is no attribute to hand out, so callers must expect null.
  TZqCustomRtfEdit empty(nullptr);
  EXPECT_EQ(empty.InsertPointAttr(), nullptr);
}

TEST_F(EditorProperties, ScreenResolutionOptionSwitchesTheReformatMode) {
  Show(1);
  TZqRTFDataCollectionBase* data = editor.RTFData();
  ASSERT_NE(data->RTFProps(), nullptr);
  // The other bits are kept: the option is added to the value found here and masked out again, so
  // the mode can follow from this bit alone.
  const uint32_t before = editor.FormatOptionsEx();
  editor.SetFormatOptionsEx(before | zqfAlwaysFormatWithScreenRes);
  EXPECT_TRUE(data->RTFProps()->AlwaysFormatWithScreenRes());
  // The flag becomes a uint32_t before the complement is taken, so that the mask has the width of
  // the option set.
  editor.SetFormatOptionsEx(before & ~uint32_t{zqfAlwaysFormatWithScreenRes});
  EXPECT_FALSE(data->RTFProps()->AlwaysFormatWithScreenRes());
  Pump();
}

TEST(EditorPropertiesEvents, EngineEventsAreAssignedInTheEngine) {
  TZqCustomRtfEdit editor(nullptr);
  int calls = 0;
  // The call returns a reference to the engine's own event, so the assignment lands there. The
  // generic lambda fits whatever parameters the event has.
  editor.OnCalcPageNr() = [&](auto&&...) { ++calls; };
  EXPECT_TRUE(static_cast<bool>(editor.Memo()->OnCalcPageNr));
  editor.OnCheckProtection() = nullptr;
  EXPECT_FALSE(static_cast<bool>(editor.Memo()->FOnCheckProtection));
  // Equal addresses show one event object reached by two names, not two copies that would have to
  // be kept in step.
  EXPECT_EQ(&editor.OnGetPageGapText(), &editor.Memo()->OnGetPageGapText());
  EXPECT_EQ(calls, 0);
}
