// An editing engine with deterministic measuring for the typing, deleting,
// protection and spelling tests: every measured character is 10 pixels
// wide, the measured ranges and the notifications are recorded, and a
// stand-in line breaker can be installed for a test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace typing_test {

// Replaces real text measuring by fixed sizes and logs what the base engine asks for, so tests can
// check how much was measured and which messages were sent without depending on fonts.
class MeasuringEngine : public TZqRTFEngineEdit {
public:
  MeasuringEngine() : TZqRTFEngineEdit(nullptr) {}

  void InitializePar(TZqRTFDataBlock* RTFDataBlock, TParagraph* Par, int32_t from_pos,
                     int32_t to_pos) override {
    TZqRTFEngineEdit::InitializePar(RTFDataBlock, Par, from_pos, to_pos);
    // The range is logged as asked for, before clamping and even for an empty paragraph, so a
    // request for the whole text shows up as 0 to 2147483647.
    measured.emplace_back(from_pos, to_pos);
    if (Par == nullptr || Par->CharCount == 0) return;
    Par->NeedCharPos();
    // Callers may ask beyond either end of the text; the clamp keeps the writes within the
    // paragraph's characters.
    const int32_t from = std::max(from_pos, 0);
    const int32_t to = std::min(to_pos, Par->CharCount - 1);
    for (int32_t i = from; i <= to; ++i) {
      Par->CharPos[static_cast<size_t>(i)] = TZqCharPos{100, 10, 80, 10};
    }
    // Runs after the sizes are set, and is off by default so that tests outside spelling see no
    // word checks.
    if (spellInInit) SpellcheckPar(Par, false, false);
  }
  void BroadcastMsg(int32_t Code, TObject* param) override {
    // Logged before the base class acts, so messages it sends in turn follow in the order they
    // were raised.
    codes.push_back(Code);
    TZqRTFEngineEdit::BroadcastMsg(Code, param);
  }
  int32_t CountOf(int32_t code) const {
    return static_cast<int32_t>(std::count(codes.begin(), codes.end(), code));
  }
  // Called after the setup, so that counts cover the step under test alone.
  void Forget() {
    codes.clear();
    measured.clear();
  }

  std::vector<std::pair<int32_t, int32_t>> measured;
  std::vector<int32_t> codes;
  bool spellInInit = false;
};

// Installs a line breaker for one test and restores the former one.
class WithBreaker {
public:
  // The old breaker is saved in the initialiser list before the body overwrites the global one. An
  // empty breaker is allowed and stands for having none.
  explicit WithBreaker(TZqReformatParagraphProc breaker) : FPrevious(ZqReformatParagraph) {
    ZqReformatParagraph = std::move(breaker);
  }
  ~WithBreaker() { ZqReformatParagraph = FPrevious; }
  // A copy would restore the former breaker a second time, possibly after another one was
  // installed.
  WithBreaker(const WithBreaker&) = delete;
  WithBreaker& operator=(const WithBreaker&) = delete;

private:
  TZqReformatParagraphProc FPrevious;
};

// A breaker that always keeps the line count.
inline int32_t KeepLines(TParagraph*, bool, int32_t, int32_t) { return 0; }

class EditFixture : public ::testing::Test {
protected:
  EditFixture() {
    data = engine.RTFData();
    props = data->RTFProps();
    body = engine.Body();
    cursor = data->Cursor();
    // Selects the block but no paragraph; a test must call Place before it types.
    cursor->SetRTFData(body);
  }

  // Top-level paragraphs with these texts (the body's first one reused).
  std::vector<TParagraph*> Fill(std::initializer_list<std::u16string_view> texts) {
    std::vector<TParagraph*> pars;
    for (std::u16string_view text : texts) {
      // The first paragraph is reused without being emptied, so calling Fill twice joins the new
      // first text to the old one.
      TParagraph* par = pars.empty() ? body->FirstPar() : pars.back()->AppendNewPar(true);
      par->Insert(par->CharCount, text, 0);
      pars.push_back(par);
    }
    return pars;
  }
  // Sets the fields directly, with no range check, so a test can also put the cursor nowhere by
  // passing null.
  void Place(TParagraph* par, int32_t pos) {
    cursor->active_paragraph = par;
    cursor->active_posinpar = pos;
  }
  // The mask says which style bits are defined and the ON value which of them are set; both are
  // needed for the style to count as switched on. The result is the index used as a character's
  // attribute.
  uint32_t StyleEntry(int32_t styleBits) {
    TZqCharAttr ca;
    ca.Set(ZqAT_CharStyleMask, styleBits);
    ca.Set(ZqAT_CharStyleON, styleBits);
    return static_cast<uint32_t>(props->Attributes()->GetIndex(ca));
  }
  uint32_t Protected() { return StyleEntry(ZqStyleBit(afsProtected)); }
  static TZqTextObj* AddObject(TParagraph* par, int32_t pos, TZqTextObjType type,
                               TZqTextObjModes mode, intptr_t tag = 0) {
    auto obj = std::make_unique<TZqTextObj>();
    obj->_SetObjType(type);
    obj->SetMode(mode);
    obj->SetTag(tag);
    // The paragraph takes over the object, so the pointer has to be kept before the move. The
    // object takes up one character, which shifts all later positions by one.
    TZqTextObj* raw = obj.get();
    par->Insert(pos, std::move(obj), u'\x01', 0);
    return raw;
  }
  // A pair around [open, close) of the paragraph's text as it is now.
  static std::pair<TZqTextObj*, TZqTextObj*> AddPair(TParagraph* par, int32_t open, int32_t close,
                                                     TZqTextObjType type, intptr_t tag,
                                                     TZqTextObjModes extra = {}) {
    TZqTextObjModes closing = extra + TZqTextObjModes{zqobjUsedPairwise, zqobjIsClosing};
    // The closing object goes in first, because inserting the opening one would move the close
    // position. With open 1 and close 3 in "a  b" the objects end up at 1 and 4, around the two
    // blanks.
    TZqTextObj* c = AddObject(par, close, type, closing, tag);
    TZqTextObjModes opening = extra + TZqTextObjModes{zqobjUsedPairwise, zqobjIsOpening};
    TZqTextObj* o = AddObject(par, open, type, opening, tag);
    return {o, c};
  }
  // Follows the top level of the block only; paragraphs inside table cells are not listed.
  static std::vector<UnicodeString> Texts(TZqRTFDataBlock* block) {
    std::vector<UnicodeString> texts;
    for (TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
      texts.push_back(p->WideText());
    }
    return texts;
  }

  MeasuringEngine engine;
  TZqRTFDataCollectionBase* data = nullptr;
  TZqRTFProps* props = nullptr;
  TZqRTFDataBlock* body = nullptr;
  TZqRTFDataCursor* cursor = nullptr;
};

}  // namespace typing_test
