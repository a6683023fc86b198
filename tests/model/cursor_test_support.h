// A body with the cursor in it, an engine double that protects chosen
// characters and rows, and builders for tables and field pairs; shared by
// the cursor and deleting tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "container_test_support.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace cursor_test {

// Records notifications and answers the protection questions from sets.
class EngineDouble : public container_test::RecordingEngine {
public:
  void CursorEnter(TZqRTFDataCursor*) override { calls.push_back(u"enter"); }
  void CursorLeave(TZqRTFDataCursor*) override { calls.push_back(u"leave"); }
  TZqProtectedProp ProtectedProp() const override { return protection; }
  TZqEditOptionsEx EditOptionsEx() const override { return optionsEx; }
  TZqEditOptionsEx2 EditOptionsEx2() const override { return optionsEx2; }
  // The sets are asked in this order and the first hit decides, so a position entered in several
  // of them reports only the first reason. A position in none of them is unprotected.
  TZqProtectedMode IsProtected(TParagraph* Par, int32_t posinpar, bool) override {
    if (protectedChars.count({Par, posinpar}) > 0) return {zqNoDeleteChar};
    if (editFieldStart.count({Par, posinpar}) > 0) return {zqNoInsertChar};
    if (overwriteProtected.count({Par, posinpar}) > 0) return {zqNoOverwrite};
    return {};
  }
  bool IsProtectedRow(TParagraph* Row, bool) override { return protectedRows.count(Row) > 0; }
  TZqEditOptions EditOptions() const override { return options; }
  // The answer depends on whether a test has set onFieldFocus. EditFieldFocus() calls that
  // function without a check, and an empty std::function throws, so this question has to be asked
  // first.
  bool EditFieldFocusAssigned() const override { return static_cast<bool>(onFieldFocus); }
  void EditFieldFocus(const UnicodeString& InspName, bool Enter, TZqTextObj*,
                      bool& Abort) override {
    onFieldFocus(InspName, Enter, Abort);
  }

  TZqProtectedProp protection;
  TZqEditOptionsEx optionsEx;
  TZqEditOptionsEx2 optionsEx2;
  // The keys are paragraph addresses with an offset, and the sets do not own the paragraphs. Fill
  // them after Pars(), which replaces the paragraphs of the body.
  std::set<std::pair<const TParagraph*, int32_t>> protectedChars;
  std::set<std::pair<const TParagraph*, int32_t>> editFieldStart;
  std::set<std::pair<const TParagraph*, int32_t>> overwriteProtected;
  std::set<const TParagraph*> protectedRows;
  TZqEditOptions options;
  std::function<void(const UnicodeString&, bool, bool&)> onFieldFocus;
  std::vector<UnicodeString> calls;
};

// Base of the cursor tests: one document with a body, its cursor inside, and the recording engine
// attached to both. The tests set the cursor's public fields directly, mostly through Select() and
// SelectCells().
class CursorDocument : public ::testing::Test {
protected:
  CursorDocument() {
    doc.SetRTFEngine(&engine, true);
    cursor->SetRTFEngine(&engine);
    cursor->SetRTFData(body);
  }
  // The engine is declared last and so is destroyed before the document; cursor and document must
  // let go of it while it still exists.
  ~CursorDocument() override {
    cursor->SetRTFEngine(nullptr);
    doc.SetRTFEngine(&engine, false);
  }

  // Top-level paragraphs with these texts, replacing the body's text.
  std::vector<TParagraph*> Pars(std::initializer_list<std::u16string_view> texts) {
    body->Clear(true);
    container_test::Fill(body, texts);
    std::vector<TParagraph*> pars;
    for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->NextPar()) pars.push_back(p);
    // Needs at least one paragraph in the body. The cursor is set again because its former
    // paragraph belonged to the replaced text.
    cursor->active_paragraph = pars.front();
    cursor->active_posinpar = 0;
    return pars;
  }
  // A table of rows x cols behind after; cell (r, c) holds "rc".
  static TParagraph* AddTable(TParagraph* after, int rows, int cols) {
    TParagraph* table = TParagraph::CreateTable(after);
    TParagraph* last = nullptr;
    for (int r = 0; r < rows; ++r) {
      std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
      // The row finished before is handed to the new one, null for the first. EndRow() takes over
      // the style and answers the row, which the next round needs.
      style->SetLastRow(last);
      for (int c = 0; c < cols; ++c) {
        // Each index becomes one digit, so cell (1, 0) reads "10". This works up to ten rows and
        // ten columns.
        const char16_t text[] = {static_cast<char16_t>(u'0' + r), static_cast<char16_t>(u'0' + c)};
        style->InputCell()->Insert(0, std::u16string_view(text, 2), 0);
      }
      last = table->EndRow(std::move(style));
    }
    return table;
  }
  // An object character at pos; answers the object.
  static TZqTextObj* InsertObject(TParagraph* par, int32_t pos, TZqTextObjType type,
                                  TZqTextObjModes mode, intptr_t tag) {
    auto obj = std::make_unique<TZqTextObj>();
    obj->_SetObjType(type);
    obj->SetMode(mode);
    obj->SetTag(tag);
    // The pointer is taken before the move, after which the paragraph owns the object; the caller
    // must not delete it. The object fills one character position, so the text behind it moves by
    // one.
    TZqTextObj* raw = obj.get();
    par->Insert(pos, std::move(obj), u'\x01', 0);
    return raw;
  }
  // An opening object at open and its closing partner at close (counted
  // after the opening one is in).
  static std::pair<TZqTextObj*, TZqTextObj*> InsertPair(TParagraph* par, int32_t open,
                                                        TParagraph* closePar, int32_t close,
                                                        TZqTextObjType type, intptr_t tag) {
    // The opening object goes in first and shifts the text. With open 1 and close 4, "abcdef"
    // becomes a, opening, b, c, closing, d, e, f.
    TZqTextObj* opening = InsertObject(par, open, type, {zqobjIsOpening}, tag);
    TZqTextObj* closing = InsertObject(closePar, close, type, {zqobjIsClosing}, tag);
    return {opening, closing};
  }
  // Expects s and e in text order; reverse only swaps how they are stored. With different ends the
  // paragraphs strictly between them are flagged: from the first to the third of three, that is
  // the second. No notification is sent from here, and flags of an earlier selection are not
  // cleared.
  void Select(TParagraph* s, int32_t spos, TParagraph* e, int32_t epos, bool reverse = false) {
    cursor->block_s_par = reverse ? e : s;
    cursor->block_s_posinpar = reverse ? epos : spos;
    cursor->block_e_par = reverse ? s : e;
    cursor->block_e_posinpar = reverse ? spos : epos;
    cursor->block_reverse = reverse;
    for (TParagraph* p = s->Next(); p != nullptr && p != e; p = p->Next()) {
      p->prop.Include(paprIsSelected);
    }
  }
  void SelectCells(std::initializer_list<TParagraph*> cells) {
    for (TParagraph* cell : cells) {
      cell->prop.Include(paprIsSelected);
      cell->prop.Include(paprCellIsSelected);
    }
    // The first and last cell listed become the ends, so the list must not be empty. The offsets
    // keep their values.
    cursor->block_s_par = *cells.begin();
    cursor->block_e_par = *(cells.end() - 1);
    cursor->parblock_count = static_cast<int32_t>(cells.size());
  }

  // The order of these members matters: doc needs props, and body and cursor are taken from doc
  // while the fixture is built.
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc{&props};
  TZqRTFDataBlock* body = doc.Append(zqIsBody, zqraOnAllPages, u"");
  TZqRTFDataCursor* cursor = doc.Cursor();
  EngineDouble engine;
};

}  // namespace cursor_test
