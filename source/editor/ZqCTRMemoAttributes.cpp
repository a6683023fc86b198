// Attribute codes of the selection or of the next typed text, the default
// attributes and their stack, the paragraph style of the selection and the
// font lists.

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/qt/screen.h"
#include "platform/rtl/stringlist.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoStyleApply.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqAttrEmulator.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

// The selection's interface with a selection, else the writing one (the
// cursor entering the body first, so paragraph codes reach a paragraph);
// nil without a document.
TZqAbstractCharParAttrInterface* AttrTarget(TZqCustomRtfEdit& edit) {
  if (edit.IsSelected()) return edit.SelectedTextAttr();
  if (edit.WritingAttr() == nullptr) return nullptr;
  edit.CheckHasBody();
  return edit.WritingAttr();
}

// The character codes that a paragraph style gives its text, read through
// its base styles into one store.
void GatherStyleCharCodes(TZqTextStyle* style, TZqTextStyle& into) {
  static constexpr int32_t kCodes[] = {ZqAT_CharFont,      ZqAT_CharCharset, ZqAT_CharFontSize,
                                       ZqAT_CharStyleMask, ZqAT_CharStyleON, ZqAT_CharColor,
                                       ZqAT_CharBGColor};
  for (const int32_t code : kCodes) {
    int32_t value = 0;
    if (style->AGetInherited(code, value)) into.ASet(code, value);
  }
}

// The separator after the favourite fonts: six no-break spaces.
const UnicodeString kFavoritesSeparator(6, u'\u00A0');

}  // namespace

// ============================================================ attribute codes

bool TZqCustomRtfEdit::AGet(uint8_t ZqAT_Code, int32_t& Value) {
  if (IsSelected()) {
    TZqSelectedTextAttrInterface* selected = SelectedTextAttr();
    if (selected->AGet(ZqAT_Code, Value)) return true;
    // Mixed or undefined: what the cursor paragraph inherits.
    TParagraph* par = FMemo->Cursor()->active_paragraph;
    return par != nullptr && par->AGetInherited(ZqAT_Code, Value);
  }
  TZqCurrentWritingmodeAttrInterface* writing = WritingAttr();
  return writing != nullptr && writing->AGet(ZqAT_Code, Value);
}

void TZqCustomRtfEdit::ASet(uint8_t ZqAT_Code, int32_t Value) {
  TZqAbstractCharParAttrInterface* target = AttrTarget(*this);
  if (target == nullptr || !SaveChanging()) return;
  target->ASet(ZqAT_Code, Value);
}

void TZqCustomRtfEdit::ADel(uint8_t ZqAT_Code) {
  TZqAbstractCharParAttrInterface* target = AttrTarget(*this);
  if (target == nullptr || !SaveChanging()) return;
  target->ADel(ZqAT_Code);
}

void TZqCustomRtfEdit::ASetAdd(uint8_t ZqAT_Code, uint32_t Value) {
  TZqAbstractCharParAttrInterface* target = AttrTarget(*this);
  if (target == nullptr || !SaveChanging()) return;
  target->ASetAdd(ZqAT_Code, static_cast<int32_t>(Value));
}

void TZqCustomRtfEdit::ASetDel(uint8_t ZqAT_Code, uint32_t Value) {
  TZqAbstractCharParAttrInterface* target = AttrTarget(*this);
  if (target == nullptr || !SaveChanging()) return;
  target->ASetDel(ZqAT_Code, static_cast<int32_t>(Value));
}

bool TZqCustomRtfEdit::AHasStyleDef(int32_t ZqAT_Code) {
  if (IsSelected()) return false;
  TParagraph* par = ActiveParagraph();
  TZqTextStyle* style = par != nullptr ? par->ABaseStyle() : nullptr;
  if (style == nullptr) return false;
  int32_t value = 0;
  if (style->AGetInherited(ZqAT_Code, value)) return true;
  // A spacing stands for a line height the style leaves open.
  return ZqAT_Code == ZqAT_LineHeight && style->AGetInherited(ZqAT_SpaceBetween, value);
}

// ================================================ attribute objects, defaults

TZqTAttrEmulator* TZqCustomRtfEdit::CPAttr() {
  return FMemo->HasData() ? FMemo->Cursor()->CPAttr() : nullptr;
}

TZqCursorCharAttrInterface* TZqCustomRtfEdit::CurrentCharAttr() {
  return FMemo->HasData() ? FMemo->Cursor()->CurrentCharAttr() : nullptr;
}

TAttr TZqCustomRtfEdit::Attr() {
  TAttr result{};
  TZqOwnedCharAttrInterface* def = DefaultAttr();
  if (def == nullptr) return result;
  // The record is packed: its fields are read through aligned locals.
  int32_t font = 0, charSet = 0, color = 0, bgColor = 0;
  float size = 0;
  uint16_t style = 0;
  def->GetFont(font);
  def->GetFontCharset(charSet);
  def->GetFontSize(size);
  def->GetStyles(style);
  def->GetColorNr(color);
  def->GetBGColorNr(bgColor);
  result.Font = font;
  result.CharSet = charSet;
  result.Size = size;
  result.Style = style;
  result.Color = color;
  result.BGColor = bgColor;
  return result;
}

void TZqCustomRtfEdit::SetAttr(const TAttr& Value) {
  TZqOwnedCharAttrInterface* def = DefaultAttr();
  if (def == nullptr) return;
  def->BeginUpdate();
  try {
    def->SetFont(Value.Font);
    def->SetFontCharSet(Value.CharSet);
    def->SetFontSize(Value.Size);
    def->SetStyles(Value.Style);
    def->SetColorNr(Value.Color);
    def->SetBGColorNr(Value.BGColor);
  } catch (...) {
    def->EndUpdate();
    throw;
  }
  def->EndUpdate();
}

void TZqCustomRtfEdit::PushAttr() {
  if (TZqOwnedCharAttrInterface* def = DefaultAttr()) FAttrStack.push_back(def->GetCharAttr());
}

void TZqCustomRtfEdit::PopAttr() {
  TZqOwnedCharAttrInterface* def = DefaultAttr();
  if (def == nullptr || FAttrStack.empty()) return;
  const uint32_t top = FAttrStack.back();
  FAttrStack.pop_back();
  def->SetCharAttr(top);
}

// =========================================================== paragraph style

UnicodeString TZqCustomRtfEdit::ActiveStyleName() {
  if (!FMemo->HasData()) return {};
  int32_t number = 0;
  if (IsSelected()) {
    // Zero when the selected paragraphs have different styles.
    SelectedTextAttr()->AGetBaseStyle(number);
  } else if (TParagraph* par = FMemo->Cursor()->active_paragraph) {
    return par->ABaseStyleName();
  } else if (TZqCurrentWritingmodeAttrInterface* writing = WritingAttr()) {
    number = writing->GetStyle();
  }
  TZqRTFStyleCollection* styles = ParStyles();
  if (number <= 0 || styles == nullptr) return {};
  return styles->GetStyleName(number);
}

void TZqCustomRtfEdit::SetActiveStyleName(const UnicodeString& Value) {
  if (!FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  data->AlwaysNewUndolevel();
  TZqRTFStyleCollection* styles = ParStyles();
  int32_t id = 0;
  if (!Value.empty()) {
    TZqRTFStyleElement* element =
        styles != nullptr ? styles->Add(Value, ZqStyleUsedByAll) : nullptr;
    if (element != nullptr) id = element->StyleID();
  }
  const bool clearParAttr = EditOptions().Contains(zqClearAttrOnStyleChange);
  const bool undo = EditOptions().Contains(zqActivateUndo);
  // Text that holds just what its former style gave it (files store the
  // style's font and size on every run) would keep that look under the new
  // style: those values go, so that the text takes the new style's. Values
  // of its own (another font, a colour, a bold word) stay.
  bool textChanged = false;
  auto releaseFormerStyle = [&](TParagraph* par, int32_t former) {
    TZqTextStyle* style =
        former > 0 && former != id && styles != nullptr ? styles->GetTextStyle(former) : nullptr;
    if (style == nullptr) return;
    TZqTextStyle given(data->RTFProps());
    GatherStyleCharCodes(style, given);
    if (undo) data->UndoBufferSaveTo(par, zquReplaceParText, zqutChangeAttributes);
    par->ADelAllCharAttrDefinedIn(&given, true, nullptr);
    par->prop.Include(paprMustInit);
    par->prop.Include(paprMustReformat);
    textChanged = true;
  };
  // A look the whole paragraph was given - every character with one font,
  // size or colour of its own - is the paragraph's, not a word's: where the
  // new style sets that value, the style's takes over (a paragraph of 11 pt
  // made a 16 pt heading shows 16 pt). Words set apart keep theirs.
  auto releaseParagraphLook = [&](TParagraph* par) {
    TZqTextStyle* style = id > 0 && styles != nullptr ? styles->GetTextStyle(id) : nullptr;
    if (style == nullptr || par->CharCount <= 0) return;
    TZqTextStyle given(data->RTFProps());
    GatherStyleCharCodes(style, given);
    TZqTextStyle uniform(data->RTFProps());
    bool any = false;
    for (const int32_t code : {ZqAT_CharFont, ZqAT_CharCharset, ZqAT_CharFontSize, ZqAT_CharColor,
                               ZqAT_CharBGColor}) {
      int32_t wanted = 0;
      if (!given.AGet(code, wanted)) continue;
      int32_t first = 0;
      bool same = true;
      for (int32_t c = 0; c < par->CharCount && same; ++c) {
        const std::unique_ptr<TZqStoredCharAttrInterface> attr = par->GetCharAttrInterface(c);
        int32_t value = 0;
        same = attr && attr->ReadValue(code, value) && (c == 0 || value == first);
        if (c == 0) first = value;
      }
      if (!same) continue;
      uniform.ASet(code, first);
      any = true;
    }
    if (!any) return;
    if (undo) data->UndoBufferSaveTo(par, zquReplaceParText, zqutChangeAttributes);
    par->ADelAllCharAttrDefinedIn(&uniform, false, nullptr);
    par->prop.Include(paprMustInit);
    par->prop.Include(paprMustReformat);
    textChanged = true;
  };
  // One undo step for the style and the text.
  data->StartUndolevel();
  try {
    if (IsSelected()) {
      // The paragraphs the style may reach, with the style each had.
      std::vector<std::pair<TParagraph*, int32_t>> former;
      if (clearParAttr) {
        FMemo->Cursor()->CallForSelectedText(
            this, {},
            [&](TObject*, TParagraph* par, bool, int32_t, int32_t, bool&) {
              former.emplace_back(par, par->BaseStyleNr());
            },
            nullptr, nullptr, nullptr);
      }
      SelectedTextAttr()->SetStyle(id, clearParAttr, false);
      for (const auto& [par, style] : former) {
        if (par->BaseStyleNr() == style) continue;
        releaseFormerStyle(par, style);
        releaseParagraphLook(par);
      }
      if (textChanged) {
        data->BroadcastToEngines(zqnReformat);
        data->BroadcastToEngines(zqnRepaint);
      }
    } else {
      CheckHasBody();
      TZqRTFDataCursor* cursor = FMemo->Cursor();
      TZqCurrentWritingmodeAttrInterface* writing = WritingAttr();
      // The cursor paragraph takes the style: its text first, so that the
      // attributes read back below are the new ones.
      if (TParagraph* par = cursor->active_paragraph; par != nullptr && clearParAttr) {
        const int32_t former = par->BaseStyleNr();
        releaseFormerStyle(par, former);
        if (former != id) releaseParagraphLook(par);
      }
      if (!Value.empty()) {
        writing->Clear();
        if (TZqOwnedCharAttrInterface* def = DefaultAttr()) def->Clear();
      } else {
        // A lock left by an earlier style at this place would keep the
        // cleared attributes: the reload comes from the text.
        cursor->LockGetCharAttr(false);
        cursor->GetCharAttr(tsIgnore);
      }
      cursor->LockGetCharAttr(true);
      writing->SetStyle(id, clearParAttr, false);
    }
  } catch (...) {
    data->EndUndolevel();
    throw;
  }
  data->EndUndolevel();
  DoUpdateParAttr();
  DoChangeCursorPos();
  // The cursor stays where it is, so no move reports the new style and
  // size to the attribute display: the update is asked for here.
  StartUpdate(4, 0);
}

void ZqApplyStyleName(TZqCustomRtfEdit& Editor, const UnicodeString& Value) {
  Editor.SetActiveStyleName(Value);
}

// ===================================================================== fonts

int32_t TZqCustomRtfEdit::FontListAssign(TStrings& list, const TZqFontListAssignMode& Modes) {
  const bool atStart = Modes.Contains(zqfla_InsertAtStart);
  int32_t counter = 0;
  int32_t result = 0;
  auto put = [&](const UnicodeString& name) {
    if (atStart) {
      list.Insert(counter, name);
    } else {
      list.Add(name);
    }
    ++counter;
  };
  list.BeginUpdate();
  try {
    if (Modes.Contains(zqfla_Clear)) list.Clear();
    // Where the favourites go; they keep their place below.
    const int32_t favoritesStart = atStart ? 0 : list.Count();
    TZqRTFProps* props = FMemo->HasData() ? FMemo->RTFData()->RTFProps() : nullptr;
    if (Modes.Contains(zqfla_Favorites) && props != nullptr && props->Attributes() != nullptr) {
      TStringList favorites;
      props->Attributes()->GetFontFavorites(FMemo->RTFData(), favorites, 10);
      favorites.Sort();
      for (int32_t i = 0; i < favorites.Count(); ++i) {
        put(favorites.Strings(i));
        ++result;
      }
      if (result > 0 && Modes.Contains(zqfla_Seperator)) {
        put(kFavoritesSeparator);
        ++result;
      }
    }
    const bool noAtFonts = Modes.Contains(zqfla_No_AT_Fonts);
    if (Modes.Contains(zqfla_Screen)) {
      const TStrings& fonts = Screen().Fonts();
      for (int32_t i = 0; i < fonts.Count(); ++i) {
        const UnicodeString name = fonts.Strings(i);
        if (name.empty() || (noAtFonts && name[0] == u'@')) continue;
        put(name);
      }
    } else if (noAtFonts) {
      for (int32_t i = list.Count() - 1; i >= 0; --i) {
        if (i >= favoritesStart && i < favoritesStart + result) continue;
        const UnicodeString name = list.Strings(i);
        if (!name.empty() && name[0] == u'@') list.Delete(i);
      }
    }
  } catch (...) {
    list.EndUpdate();
    throw;
  }
  list.EndUpdate();
  return result;
}

int32_t TZqCustomRtfEdit::FixFontsOfText(const std::vector<UnicodeString>& ReplacementFonts,
                                         int32_t Charset) {
  if (!FMemo->HasData()) return 0;
  TStringList fonts;
  for (const UnicodeString& name : ReplacementFonts) fonts.Add(name);
  return FMemo->FixFontsOfText(fonts, Charset);
}
