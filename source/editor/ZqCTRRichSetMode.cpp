// The attribute facade: generic access, paragraph and character
// properties, tab stops and numbering. Borders and the clearing
// operations are in ZqCTRRichSetModeBorders.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRRich.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// The entry a font list shows between the favourites and the other fonts.
const UnicodeString kFontListSeparator(6, u'\u00A0');
// FontName() and Size() return these two when Memo()->WritingFont() reports no font; the size is
// in points, unlike the hundredths used in ShownSelectionFont.
const UnicodeString kDefaultFontName = u"Arial";
constexpr float kDefaultFontSize = 11.0f;

// The font the selected characters are shown in, resolved as they are laid
// out (paragraph styles and the document's defaults included): its name,
// empty where they show different fonts, and its size in hundredths of a
// point, 0 where they show different sizes. False when no character is
// selected.
bool ShownSelectionFont(TZqRTFEnginePaint* engine, TZqRTFDataCursor* cursor, UnicodeString& name,
                        int32_t& size) {
  // The first run visited supplies the reference name and size, and later runs are compared only
  // with it. The two flags fall independently, so a selection in one font and two sizes still
  // yields a name, with a size of 0.
  bool any = false;
  bool sameName = true;
  bool sameSize = true;
  TParagraph* lastPar = nullptr;
  uint32_t lastIndex = 0;
  cursor->CallForSelectedText(
      nullptr, {}, nullptr,
      [&](TObject*, uint32_t& word, TParagraph* par, int32_t pos, bool& abort) {
        // Only the index part of the word identifies the attribute record; the other bits may
        // differ between neighbouring characters without changing the font. The paragraph belongs
        // to the test as well, because the same record can show another font under another
        // paragraph style.
        const uint32_t index = word & ZqCharAttrIndexMask;
        // A run of one attribute record in one paragraph shows one font.
        if (par == lastPar && index == lastIndex) return;
        lastPar = par;
        lastIndex = index;
        UnicodeString runName;
        int32_t runSize = 0;
        engine->FontAt(par, pos, engine->CharEntryAt(par, pos), runName, runSize);
        if (!any) {
          any = true;
          name = runName;
          size = runSize;
          return;
        }
        sameName = sameName && CompareText(runName, name) == 0;
        sameSize = sameSize && runSize == size;
        // The walk may stop once both answers are known to be mixed. While either the name or the
        // size is still uniform, a later run can change the result, so the walk has to go on.
        abort = !sameName && !sameSize;
      },
      nullptr, nullptr);
  // When nothing was visited, both flags are still true and the caller's name and size stay
  // untouched; the false result tells the caller not to use them.
  if (!sameName) name.clear();
  if (!sameSize) size = 0;
  return any;
}

}  // namespace

TZqSetModeControl::TZqSetModeControl(TZqCustomRtfEdit* RichText) : FRichText(RichText) {}

TPersistent* TZqSetModeControl::GetOwner() const { return FRichText; }

// Fetches the cursor anew on each call and refreshes FCursor from it. The other methods go through
// here instead of reading FCursor, and they treat null as "no document": getters return their
// fallback and setters do nothing.
TZqRTFDataCursor* TZqSetModeControl::Cursor() {
  // The engine's cursor is the one that counts: a cached cursor of a
  // document that went must never be used.
  TZqRTFEnginePaint* memo = FRichText != nullptr ? FRichText->Memo() : nullptr;
  if (memo == nullptr || !memo->HasData()) {
    FCursor = nullptr;
    return nullptr;
  }
  TZqRTFDataCursor* current = FRichText->TextCursor();
  if (FCursor != current) FCursor = current;
  return FCursor;
}

bool TZqSetModeControl::Selected() {
  TZqRTFDataCursor* cursor = Cursor();
  return cursor != nullptr && cursor->IsSelected(false);
}

// Picks the target of the attribute calls: the selected text if there is a selection, otherwise
// the attributes for text about to be typed at the caret. It is resolved again on each call, so a
// change of selection between two calls changes the target.
TZqSelectedTextAttrInterface* TZqSetModeControl::Chosen() {
  TZqRTFDataCursor* cursor = Cursor();
  if (cursor == nullptr) return nullptr;
  if (cursor->IsSelected(false)) return cursor->SelectedTextAttr();
  return cursor->WritingTextAttr();
}

TParagraph* TZqSetModeControl::CursorPar() {
  TZqRTFDataCursor* cursor = Cursor();
  return cursor != nullptr ? cursor->active_paragraph : nullptr;
}

// Gate for the setters. Once it returns true a cursor was found, which is why they use Chosen()
// without testing it for null. With a selection there is text to write to already, so
// CheckHasBody() is asked only at the caret.
bool TZqSetModeControl::CanWrite() {
  if (Cursor() == nullptr) return false;
  if (Selected()) return true;
  return FRichText->CheckHasBody();
}

// ================================================================ generic

bool TZqSetModeControl::AGet(uint8_t code, int32_t& Value) {
  TZqSelectedTextAttrInterface* attr = Chosen();
  if (attr == nullptr) return false;
  if (attr->AGet(code, Value)) return true;
  // A selection that gives no value ends the search here. Falling back to the paragraph at the
  // cursor would report the value of one paragraph for the whole selection.
  if (Selected()) return false;
  TParagraph* par = CursorPar();
  return par != nullptr && par->AGetInherited(code, Value);
}

// Default stands for every failed read: no document, an attribute that is not set, or a selection
// without a value. Callers that must tell these from a stored value equal to Default use AGet().
int32_t TZqSetModeControl::AGetDefault(uint8_t code, int32_t Default) {
  int32_t value = 0;
  return AGet(code, value) ? value : Default;
}

void TZqSetModeControl::ASet(uint8_t code, int32_t Value) {
  if (!CanWrite()) return;
  Chosen()->ASet(code, Value);
}

void TZqSetModeControl::ADel(uint8_t code) {
  if (!CanWrite()) return;
  Chosen()->ADel(code);
}

// The calls between BeginUpdate() and EndUpdate() must not change the selection, because each of
// the two looks up Chosen() for itself and both have to reach the same interface.
void TZqSetModeControl::BeginUpdate() {
  if (!CanWrite()) return;
  Chosen()->BeginUpdate();
}

bool TZqSetModeControl::EndUpdate() {
  TZqSelectedTextAttrInterface* attr = Chosen();
  return attr != nullptr && attr->EndUpdate();
}

// Copies attribute by attribute through the public getters and setters, so what arrives is what
// the source reports for its own selection or caret, written to the selection or caret here. A
// source of another type goes to TPersistent::Assign().
void TZqSetModeControl::Assign(const TPersistent* Source) {
  // Reading the source may change nothing there, but its accessors are
  // not const: it is read through a non-const view.
  auto* source = const_cast<TZqSetModeControl*>(dynamic_cast<const TZqSetModeControl*>(Source));
  if (source == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  // Colours are palette numbers: between documents of different
  // properties they travel as colours.
  TZqRTFDataCursor* from = source->Cursor();
  TZqRTFDataCursor* to = Cursor();
  // Without a cursor on either side no translation is possible, so the numbers are passed on as
  // they are.
  const bool samePalette = from == nullptr || to == nullptr || from->RTFProps() == to->RTFProps();
  // Turns a source palette number into its colour and then into a number of this document, adding
  // the colour if needed: number 5 there may become 9 here. Zero and negative numbers name no
  // palette entry and pass unchanged. ColorToNr() throws when the palette is full, which is one
  // reason for the try block below.
  auto colour = [&](int32_t nr) {
    if (samePalette || nr <= 0) return nr;
    return ColorToNr(source->NrToColor(nr), true);
  };
  BeginUpdate();
  try {
    SetAlignment(source->Alignment());
    SetColor(colour(source->Color()));
    SetBKColor(colour(source->BKColor()));
    SetFontName(source->FontName());
    SetOutlineLevel(source->OutlineLevel());
    SetOutlineMode(source->OutlineMode());
    SetSize(source->Size());
    SetParColor(colour(source->ParColor()));
    SetIndentLeft(source->IndentLeft());
    SetIndentRight(source->IndentRight());
    SetIndentFirst(source->IndentFirst());
    SetSpaceBefore(source->SpaceBefore());
    SetSpaceAfter(source->SpaceAfter());
    // Line height and space between displace each other in their setters, so only one may be
    // copied. Setting both would leave just the one set last; a line height of 0 means the source
    // uses space between.
    if (const int32_t lineHeight = source->LineHeight(); lineHeight != 0) {
      SetLineHeight(lineHeight);
    } else {
      SetSpaceBetween(source->SpaceBetween());
    }
    SetParId(source->ParId());
  } catch (...) {
    // The update must be closed before the exception leaves, or the interface would stay in its
    // update state. Attributes set up to that point are not rolled back here.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ========================================================== paragraphs

void TZqSetModeControl::SetLineHeight(int32_t v) {
  // The two kinds of line spacing exclude each other: this setter and SetSpaceBetween() each
  // remove the other's attribute before storing their own, so a paragraph never keeps both through
  // them.
  ADel(ZqAT_SpaceBetween);
  ASet(ZqAT_LineHeight, v);
}

void TZqSetModeControl::SetSpaceBetween(int32_t v) {
  ADel(ZqAT_LineHeight);
  ASet(ZqAT_SpaceBetween, v);
}

void TZqSetModeControl::SetParShading(int32_t v) {
  // Only 1 to 99 is stored. For example 25 is written as it is, while 0, 100 and -5 all remove the
  // attribute.
  if (v <= 0 || v >= 100) {
    ADel(ZqAT_ShadingValue);
  } else {
    ASet(ZqAT_ShadingValue, v);
  }
}

// Chooses between the foreground and background number, depending on the shading. With foreground
// 5 and background 3 the result is 5, but it is 3 once the shading value or type is stored as 0.
// If the background is missing then, the foreground number is used after all.
int32_t TZqSetModeControl::ParColor() {
  const int32_t c = AGetDefault(ZqAT_FGColor, 0);
  int32_t value = 0;
  // The attribute has to be present and 0. A missing shading attribute makes AGet() fail and does
  // not count as plain, so the foreground colour wins in that case.
  const bool plain = (AGet(ZqAT_ShadingValue, value) && value == 0) ||
                     (AGet(ZqAT_ShadingType, value) && value == 0);
  return plain ? AGetDefault(ZqAT_BGColor, c) : c;
}

// Writes the same number to both colours, so ParColor() reads it back whichever of the two the
// shading makes it choose. Zero or less removes both colours and leaves the shading attributes
// alone.
void TZqSetModeControl::SetParColor(int32_t v) {
  if (v > 0) {
    ADel(ZqAT_ShadingType);
    ASet(ZqAT_FGColor, v);
    ASet(ZqAT_BGColor, v);
  } else {
    ADel(ZqAT_FGColor);
    ADel(ZqAT_BGColor);
  }
}

// String attributes hold a number into the document's string pool, so reading takes two steps: the
// number from the attribute, then the text from RTFProps(). An empty result means no document, no
// attribute or a selection without a common value.
UnicodeString TZqSetModeControl::StringProp(int32_t code) {
  TZqRTFDataCursor* cursor = Cursor();
  int32_t number = 0;
  if (cursor == nullptr || cursor->RTFProps() == nullptr ||
      !AGet(static_cast<uint8_t>(code), number)) {
    return {};
  }
  return cursor->RTFProps()->ANumberToString(number);
}

void TZqSetModeControl::SetStringProp(int32_t code, const UnicodeString& v) {
  TZqRTFDataCursor* cursor = Cursor();
  if (cursor == nullptr || cursor->RTFProps() == nullptr) return;
  // An empty text takes the attribute away instead of storing the empty
  // entry of the string pool.
  if (v.empty()) {
    ADel(static_cast<uint8_t>(code));
  } else {
    // The number returned is valid only in the pool of this document's RTFProps(), so it must not
    // be carried to another document as a number.
    ASet(static_cast<uint8_t>(code), cursor->RTFProps()->AStringToNumber(v));
  }
}

UnicodeString TZqSetModeControl::StyleName() {
  if (Cursor() == nullptr) return {};
  return FRichText->ActiveStyleName();
}

void TZqSetModeControl::SetStyleName(const UnicodeString& v) {
  if (Cursor() == nullptr) return;
  FRichText->SetActiveStyleName(v);
}

void TZqSetModeControl::HidePar(bool Status) {
  if (!CanWrite()) return;
  if (Status) {
    Chosen()->ASetAdd(ZqAT_Visibility, 1);
  } else {
    Chosen()->ASetDel(ZqAT_Visibility, 1);
  }
}

void TZqSetModeControl::SetNoWordWrapInPar(bool Status) {
  if (!CanWrite()) return;
  if (Status) {
    Chosen()->ASetAdd(ZqAT_CELLFlags, 1);
  } else {
    Chosen()->ASetDel(ZqAT_CELLFlags, 1);
  }
}

// Null when the cursor is outside a table or there is no document; the table methods below then do
// nothing or return their empty result.
TParagraph* TZqSetModeControl::CurrentTable() {
  TParagraph* par = CursorPar();
  return par != nullptr ? par->ParentTable() : nullptr;
}

UnicodeString TZqSetModeControl::TableName() {
  TParagraph* table = CurrentTable();
  return table != nullptr ? table->Name() : UnicodeString();
}

void TZqSetModeControl::SetTableName(const UnicodeString& v) {
  if (TParagraph* table = CurrentTable()) table->SetName(v);
}

// The value -1000 leaves that side as it is: (200, -1000) changes only the left margin. Any other
// value, 0 and other negatives included, is stored.
void TZqSetModeControl::SetTableLeftRight(int32_t tbLeft, int32_t tbRight) {
  TParagraph* table = CurrentTable();
  if (table == nullptr) return;
  if (tbLeft != -1000) table->ASet(ZqAT_BoxMarginLeft, tbLeft);
  if (tbRight != -1000) table->ASet(ZqAT_BoxMarginRight, tbRight);
  // The margins are written straight to the table paragraph instead of through Chosen(), so the
  // table is marked and the text laid out again here.
  table->prop.Include(paprMustInit);
  FRichText->ReformatAll(false, false);
}

// Both results are zeroed first, so they are defined even on failure. The return value tells a
// table whose margins are 0 from no table at all.
bool TZqSetModeControl::GetTableLeftRight(int32_t& tbLeft, int32_t& tbRight) {
  tbLeft = 0;
  tbRight = 0;
  TParagraph* table = CurrentTable();
  if (table == nullptr) return false;
  tbLeft = table->AGetDef(ZqAT_BoxMarginLeft, 0);
  tbRight = table->AGetDef(ZqAT_BoxMarginRight, 0);
  return true;
}

// ============================================================ tab stops

int32_t TZqSetModeControl::TabCount() {
  TZqSelectedTextAttrInterface* attr = Chosen();
  return attr != nullptr ? attr->TabstopCount() : 0;
}

namespace {

// The initial values are also the answer for a tab that does not exist: position 0, no fill, left
// aligned.
struct TTabStop {
  int32_t Position = 0;
  int32_t FillColor = 0;
  TTabFill Fill = tkNoFill;
  TTabKind Kind = tkLeft;
};

// Checks the index against the current count, so a negative or too large index gives the default
// tab instead of reaching TabstopGet(). Callers of the three getters below cannot tell that
// default from a real tab at position 0 and should stay below TabCount().
TTabStop ReadTab(TZqSelectedTextAttrInterface* attr, int32_t i) {
  TTabStop tab;
  if (attr != nullptr && i >= 0 && i < attr->TabstopCount()) {
    attr->TabstopGet(i, tab.Position, tab.FillColor, tab.Fill, tab.Kind);
  }
  return tab;
}

}  // namespace

int32_t TZqSetModeControl::GetTabPosition(int32_t i) { return ReadTab(Chosen(), i).Position; }
TTabKind TZqSetModeControl::GetTabKind(int32_t i) { return ReadTab(Chosen(), i).Kind; }
TTabFill TZqSetModeControl::GetTabFill(int32_t i) { return ReadTab(Chosen(), i).Fill; }

void TZqSetModeControl::AddTab(int32_t pos, TTabKind Kind, TTabFill Fill, int32_t ColorNr) {
  (void)ColorNr;  // the fill takes the text colour
  if (!CanWrite()) return;
  // Color() gives 0 when the selected text has no common colour, so the tab is then added with
  // colour number 0.
  const int32_t color = Color();
  Chosen()->TabstopAdd(pos, Kind, color, Fill);
}

void TZqSetModeControl::DeleteTab(int32_t pos) {
  if (!CanWrite()) return;
  Chosen()->TabstopDelete(pos);
}

void TZqSetModeControl::ClearAllTabs() {
  if (!CanWrite()) return;
  Chosen()->TabstopClear();
}

// ============================================================ numbering

void TZqSetModeControl::SetNumberStyle(int32_t v) {
  // Removing the style also removes the level, so no level is left behind that would take effect
  // again with the next style.
  if (v > 0) {
    ASet(ZqAT_NumberStyle, v);
  } else {
    ADel(ZqAT_NumberStyle);
    ADel(ZqAT_NumberLevel);
  }
}

// For example, level 2 on a paragraph without numbering stores level 2, then fetches the group 1
// style for that level and stores its number. A paragraph that already has a style keeps it and
// changes only its level.
void TZqSetModeControl::SetOutlineLevel(int32_t v) {
  ASet(ZqAT_NumberLevel, v);
  // A level without numbering takes the outline of group 1 at that level;
  // level 0 and below means no outline level and asks for no style.
  if (v < 1 || AGetDefault(ZqAT_NumberStyle, 0) > 0) return;
  if (TZqRTFNumberingStyle* style = GetOutlineStyles(v)) ASet(ZqAT_NumberStyle, style->Number());
}

// Reads the paragraph at the cursor itself, even when several are selected; -1 means no start
// number is set.
int32_t TZqSetModeControl::NumberStart() {
  TParagraph* par = CursorPar();
  return par != nullptr ? par->AGetDef(ZqAT_Number_STARTAT, -1) : -1;
}

// Like the getter, this works on the cursor's paragraph only. Zero or less removes the start
// number, so numbering is no longer restarted by this attribute. The direct write bypasses
// Chosen(), hence the mark and the delayed reformat at the end.
void TZqSetModeControl::SetNumberStart(int32_t v) {
  TParagraph* par = CursorPar();
  if (par == nullptr || !FRichText->CheckHasBody()) return;
  if (v > 0) {
    par->ASet(ZqAT_Number_STARTAT, v);
  } else {
    par->ADel(ZqAT_Number_STARTAT);
  }
  par->prop.Include(paprMustInit);
  FRichText->DelayedReformat();
}

// Lets the collection resolve the style for the paragraph; the level and skip results are required
// by the call but not used here.
TZqRTFNumberingStyle* TZqSetModeControl::ExNumberStyle() {
  TParagraph* par = CursorPar();
  TZqRTFNumberStyleCollection* styles = FRichText->NumberStyles();
  if (par == nullptr || styles == nullptr) return nullptr;
  int32_t level = 0;
  bool skip = false;
  return styles->FindParNumberStyle(par, level, skip);
}

void TZqSetModeControl::SetExNumberStyle(TZqRTFNumberingStyle* N) {
  if (!CanWrite()) return;
  if (N == nullptr) {
    // Zeros are stored where SetNumberStyle(0) deletes the attributes. After a deletion AGet() at
    // the caret would look on to the inherited values, so a numbered paragraph style could still
    // supply a number.
    ASet(ZqAT_NumberStyle, 0);
    ASet(ZqAT_NumberLevel, 0);
    return;
  }
  ASet(ZqAT_NumberStyle, N->Number());
  ASet(ZqAT_NumberLevel, N->LevelInGroup());
  if (FRichText->EditOptionsEx().Contains(zqDontUseNumberIndents)) return;
  // With a selection the interface sets the indents for the selected text. At the caret the style
  // applies them directly to one paragraph, which therefore has to be marked and reformatted here.
  if (Selected()) {
    Cursor()->SelectedTextAttr()->SetNumberIndent();
  } else if (TParagraph* par = CursorPar()) {
    N->ApplyIndents(par);
    par->prop.Include(paprMustInit);
    FRichText->DelayedReformat();
  }
}

// Searches by the style's own number, because the position in the collection need not equal it.
// Null means 0 or less, a number no style carries, or no collection.
TZqRTFNumberingStyle* TZqSetModeControl::GetNumberStyle(int32_t nr) {
  TZqRTFNumberStyleCollection* styles = FRichText->NumberStyles();
  if (styles == nullptr || nr <= 0) return nullptr;
  for (int32_t i = 0; i < styles->Count(); ++i) {
    if (styles->Items(i)->Number() == nr) return styles->Items(i);
  }
  return nullptr;
}

TZqNumberStyle TZqSetModeControl::OutlineStyle() {
  TZqRTFNumberingStyle* style = GetNumberStyle(AGetDefault(ZqAT_NumberStyle, 0));
  return style != nullptr ? style->Style() : zq_none;
}

// Prefers a level of outline group 1 that already has the wanted style and stores its number
// together with that level. The first match from level 1 upwards wins.
void TZqSetModeControl::SetOutlineStyle(TZqNumberStyle v) {
  if (v == zq_none) {
    ASet(ZqAT_NumberStyle, 0);
    ASet(ZqAT_NumberLevel, 0);
    return;
  }
  TZqRTFNumberStyleCollection* styles = FRichText->NumberStyles();
  if (styles == nullptr || !CanWrite()) return;
  TZqNumberGroupItems group{};
  styles->InitGroupArray(1, group);
  // Levels count from 1 and the array from 0, so level 1 is read from slot 0. Empty slots are
  // skipped.
  for (int32_t level = 1; level <= TZqRTFNumberStyleCollection::kLevels; ++level) {
    TZqRTFNumberingStyle* style = group[static_cast<size_t>(level) - 1];
    if (style != nullptr && style->Style() == v) {
      ASet(ZqAT_NumberStyle, style->Number());
      ASet(ZqAT_NumberLevel, level);
      return;
    }
  }
  // Without a match in the group only bullets get a style made for them; for any other style the
  // text is left unchanged.
  if (v != zq_bullet) return;
  const TZqOutlineBulletDefault& bullet = ZqOutlineBulletDefault;
  const int32_t nr = AddNumberStyle(zq_bullet, UnicodeString(1, bullet.BulletChar), {},
                                    bullet.FontName, FRichText->DefaultNumberIndent());
  ASet(ZqAT_NumberStyle, nr);
}

// The index is clamped to 1 through kLevels, so 0 is treated as level 1 and anything too large as
// the last level.
TZqRTFNumberingStyle* TZqSetModeControl::GetOutlineStyles(int32_t index) {
  TZqRTFNumberStyleCollection* styles = FRichText->NumberStyles();
  if (styles == nullptr) return nullptr;
  if (index < 1) index = 1;
  if (index > TZqRTFNumberStyleCollection::kLevels) index = TZqRTFNumberStyleCollection::kLevels;
  return styles->AddOutlineStyle(1, index);
}

int32_t TZqSetModeControl::AddNumberStyle(TZqNumberStyle Style, const UnicodeString& TextB,
                                          const UnicodeString& TextA,
                                          const UnicodeString& BulletFont, int32_t Indent) {
  TZqRTFNumberStyleCollection* styles = FRichText->NumberStyles();
  if (styles == nullptr) return 0;
  return styles->AddNumberStyle(Style, TextB, TextA, BulletFont, Indent, 0, false, 0, 0);
}

// Creates the style and applies it to the current selection or caret. An indent of 0 asks for the
// default bullet indent, taken as a positive amount.
int32_t TZqSetModeControl::SetNumberStyle(const UnicodeString& TextB, const UnicodeString& TextA,
                                          const UnicodeString& BulletFont, TZqNumberStyle Style,
                                          int32_t indent) {
  if (indent == 0) indent = std::abs(ZqOutlineBulletDefault.Indent);
  const int32_t nr = AddNumberStyle(Style, TextB, TextA, BulletFont, indent);
  // A result of 0 means no style could be made. Passing it on would remove the numbering the text
  // already has.
  if (nr > 0) SetNumberStyle(nr);
  return nr;
}

void TZqSetModeControl::SetOutlineMode(bool v) {
  if (v) {
    ASet(ZqAT_ParIsOutline, 1);
  } else {
    ADel(ZqAT_ParIsOutline);
  }
}

void TZqSetModeControl::IncOutlineLevel() {
  if (CanWrite()) Chosen()->AInc(ZqAT_NumberLevel, 1, 0);
}

void TZqSetModeControl::DecOutlineLevel() {
  if (CanWrite()) Chosen()->AInc(ZqAT_NumberLevel, -1, 0);
}

void TZqSetModeControl::AutoIndentFirst(int32_t defaultvalue) {
  if (CanWrite()) Chosen()->AutoIndentFirst(defaultvalue);
}

void TZqSetModeControl::IncIndent() {
  if (CanWrite()) Chosen()->IncIndent();
}

void TZqSetModeControl::DecIndent() {
  if (CanWrite()) Chosen()->DecIndent();
}

// ============================================================ characters

TOneWrtStyles TZqSetModeControl::Style() {
  TZqSelectedTextAttrInterface* attr = Chosen();
  if (attr == nullptr) return {};
  int32_t on = 0;
  if (Selected()) {
    uint16_t styles = 0;
    if (attr->GetStyles(styles)) on = styles;
  } else {
    // At the caret the layers are asked from the nearest outwards: writing attributes, paragraph,
    // its base style, document default. They share on and mask, so each layer sees what the
    // earlier ones left there.
    int32_t mask = 0;
    attr->GetStylesEx(on, mask);
    if (TParagraph* par = CursorPar()) {
      par->AGetStylesEx(on, mask);
      if (TZqTextStyle* base = par->ABaseStyle()) base->AGetStylesEx(on, mask);
    }
    if (TZqOwnedCharAttrInterface* def = FRichText->DefaultAttr()) def->GetStylesEx(on, mask);
    // A style bit counts only if the mask covers it: with on 3 and mask 1 the result is 1.
    on &= mask;
  }
  // Keeps the low 15 bits, so higher bits never reach the returned set.
  return TOneWrtStyles::FromMask(static_cast<uint64_t>(on) & 0x7FFF);
}

void TZqSetModeControl::SetStyle(const TOneWrtStyles& v) {
  if (CanWrite()) Chosen()->SetStyles(static_cast<int32_t>(v.ToMask()));
}

// Looks for a colour number in the text itself, then in the paragraph with its inheritance, then
// in the default attributes. On false, nr may hold a rejected value, so callers use their own
// fallback.
bool TZqSetModeControl::CharColorNr(int32_t code, int32_t& nr, bool negativeIsMissing) {
  // Decides whether a layer's answer ends the search. If the text reports -1 and the paragraph 4,
  // the result is 4 with negativeIsMissing and -1 without it.
  auto found = [&](bool ok) { return ok && !(negativeIsMissing && nr < 0); };
  TZqSelectedTextAttrInterface* attr = Chosen();
  if (attr == nullptr) return false;
  const bool background = code == ZqAT_CharBGColor;
  if (found(background ? attr->GetBGColorNr(nr) : attr->GetColorNr(nr))) return true;
  // A selection of mixed colours has no colour; the fallbacks are those of
  // the text about to be typed.
  if (Selected()) return false;
  if (TParagraph* par = CursorPar(); par != nullptr && found(par->AGetInherited(code, nr))) {
    return true;
  }
  TZqOwnedCharAttrInterface* def = FRichText->DefaultAttr();
  return def != nullptr && found(background ? def->GetBGColorNr(nr) : def->GetColorNr(nr));
}

int32_t TZqSetModeControl::Color() {
  int32_t nr = 0;
  return CharColorNr(ZqAT_CharColor, nr, false) ? nr : 0;
}

void TZqSetModeControl::SetColor(int32_t v) {
  if (CanWrite()) Chosen()->SetColorNr(v);
}

int32_t TZqSetModeControl::BKColor() {
  int32_t nr = 0;
  return CharColorNr(ZqAT_CharBGColor, nr, false) ? nr : 0;
}

void TZqSetModeControl::SetBKColor(int32_t v) {
  // Number 0 is handed on as -1. GetColorEx() treats such a negative number as missing and goes on
  // to the paragraph and the defaults.
  if (CanWrite()) Chosen()->SetBGColorNr(v == 0 ? -1 : v);
}

// Returns -1 for "nothing found", so a real 0 stays recognisable, which Color() and BKColor()
// cannot offer. Only the two character colours fall back to the paragraph and the defaults; other
// codes are read from Chosen() alone.
int32_t TZqSetModeControl::GetColorEx(uint8_t code) {
  int32_t nr = 0;
  if (code == ZqAT_CharColor || code == ZqAT_CharBGColor) {
    return CharColorNr(code, nr, true) ? nr : -1;
  }
  TZqSelectedTextAttrInterface* attr = Chosen();
  return attr != nullptr && attr->AGet(code, nr) ? nr : -1;
}

int32_t TZqSetModeControl::UnderlineMode() {
  TZqSelectedTextAttrInterface* attr = Chosen();
  int32_t mode = 0;
  return attr != nullptr && attr->GetUnderlineMode(mode) ? mode : 0;
}

void TZqSetModeControl::SetUnderlineMode(int32_t v) {
  if (CanWrite()) Chosen()->SetUnderlineMode(v);
}

int32_t TZqSetModeControl::FontNr() {
  TZqSelectedTextAttrInterface* attr = Chosen();
  int32_t nr = 0;
  return attr != nullptr && attr->GetFont(nr) ? nr : 0;
}

void TZqSetModeControl::SetFontNr(int32_t v) {
  if (CanWrite()) Chosen()->SetFont(v);
}

UnicodeString TZqSetModeControl::FontName() {
  TZqSelectedTextAttrInterface* attr = Chosen();
  if (attr == nullptr) return {};
  UnicodeString name;
  if (Selected()) {
    // An empty name counts as no font, so the search goes on to the font that is actually shown.
    if (attr->GetFontName(name) && !name.empty()) return name;
    // Characters without a font of their own show the one their paragraph
    // style or the document gives them.
    int32_t size = 0;
    // Returns even when the name is empty: that is the answer for a selection in several fonts.
    // The size is needed only for the call.
    if (ShownSelectionFont(FRichText->Memo(), Cursor(), name, size)) return name;
    // Only paragraph ends selected: as at the caret.
  }
  // Without a selection: the font that typing here gives, as the text is
  // laid out (styles and document defaults included).
  int32_t size = 0;
  return FRichText->Memo()->WritingFont(name, size) ? name : kDefaultFontName;
}

void TZqSetModeControl::SetFontName(const UnicodeString& v) {
  // The separator is a list entry and not a font, so choosing it must leave the text as it is.
  if (v == kFontListSeparator) return;
  if (CanWrite()) Chosen()->SetFontName(v);
}

float TZqSetModeControl::Size() {
  TZqSelectedTextAttrInterface* attr = Chosen();
  if (attr == nullptr) return 0.0f;
  if (Selected()) {
    float size = 0.0f;
    // A size of 0 or less is not accepted as an answer; the laid out text is asked next.
    if (attr->GetFontSize(size) && size > 0.0f) return size;
    UnicodeString name;
    int32_t hundredths = 0;
    if (ShownSelectionFont(FRichText->Memo(), Cursor(), name, hundredths)) {
      // Hundredths become points, so 1050 gives 10.5. A selection of several sizes arrives as 0
      // and is returned as 0.
      return static_cast<float>(hundredths) / 100.0f;
    }
    // Only paragraph ends selected: as at the caret.
  }
  UnicodeString name;
  int32_t hundredths = 0;
  return FRichText->Memo()->WritingFont(name, hundredths) ? static_cast<float>(hundredths) / 100.0f
                                                          : kDefaultFontSize;
}

void TZqSetModeControl::SetSize(float v) {
  if (CanWrite()) Chosen()->SetFontSize(v);
}

int32_t TZqSetModeControl::CharSet() {
  TZqSelectedTextAttrInterface* attr = Chosen();
  int32_t charset = 0;
  return attr != nullptr && attr->GetFontCharset(charset) ? charset : 0;
}

void TZqSetModeControl::SetCharSet(int32_t v) {
  if (CanWrite()) Chosen()->SetFontCharSet(v);
}

void TZqSetModeControl::AddStyle(const TOneWrtStyles& x) {
  if (CanWrite()) Chosen()->IncludeStyles(x);
}

void TZqSetModeControl::DeleteStyle(const TOneWrtStyles& x) {
  if (CanWrite()) Chosen()->ExcludeStyles(x);
}

void TZqSetModeControl::TextStyle(const TOneWrtStyles& x, bool Add) {
  if (Add) {
    AddStyle(x);
  } else {
    DeleteStyle(x);
  }
}

void TZqSetModeControl::ToggleStyle(TOneWrtStyle afs) {
  // Values from afsUserdefined upwards are ignored, so none of them is turned into a style bit.
  if (afs >= afsUserdefined || !CanWrite()) return;
  Chosen()->ToggleCharstyle(ZqStyleBit(afs));
}

// Makes the four styles match x exactly: with only fsBold in x, bold is switched on and italic,
// underline and strikeout are switched off. Character styles outside the table are not touched.
void TZqSetModeControl::SetFontStyle(const TFontStyles& x) {
  if (!CanWrite()) return;
  TZqSelectedTextAttrInterface* attr = Chosen();
  const struct {
    TFontStyle Font;
    TOneWrtStyle Style;
  } pairs[] = {{fsBold, afsBold},
               {fsItalic, afsItalic},
               {fsUnderline, afsUnderline},
               {fsStrikeOut, afsStrikeOut}};
  // The interface is fetched once and kept, so the update is opened and closed on the same object;
  // the handler below closes it when a style call throws.
  attr->BeginUpdate();
  try {
    for (const auto& pair : pairs) {
      if (x.Contains(pair.Font)) {
        attr->IncludeStyle(pair.Style);
      } else {
        attr->ExcludeStyle(pair.Style);
      }
    }
  } catch (...) {
    attr->EndUpdate();
    throw;
  }
  attr->EndUpdate();
}

void TZqSetModeControl::SetFontCharset(const UnicodeString& fontname, int32_t charset) {
  if (!CanWrite()) return;
  TZqSelectedTextAttrInterface* attr = Chosen();
  // Both setters look up Chosen() again and reach this same interface while the selection stands,
  // so their two changes fall into one update.
  attr->BeginUpdate();
  try {
    SetFontName(fontname);
    SetCharSet(charset);
  } catch (...) {
    attr->EndUpdate();
    throw;
  }
  attr->EndUpdate();
}

void TZqSetModeControl::IncSize(float n) {
  if (CanWrite()) {
    // The size attribute is changed in hundredths of a point: an n of 1.5 becomes 150. Rounding
    // keeps float error from losing a hundredth.
    Chosen()->AInc(ZqAT_CharFontSize, static_cast<int32_t>(std::lround(n * 100.0f)), 100);
  }
}

void TZqSetModeControl::DecSize(float n) {
  if (CanWrite()) {
    Chosen()->AInc(ZqAT_CharFontSize, -static_cast<int32_t>(std::lround(n * 100.0f)), 100);
  }
}

TColor TZqSetModeControl::NrToColor(int32_t x) {
  TZqRTFDataCursor* cursor = Cursor();
  if (cursor == nullptr || cursor->RTFProps() == nullptr) return clNone;
  return cursor->RTFProps()->GetColorTable(x);
}

// Number 0 stands for no palette colour. Without add this is a pure lookup that returns 0 for an
// unknown colour; with add the number is found or created, or an exception is raised.
int32_t TZqSetModeControl::ColorToNr(TColor x, bool add) {
  if (x == clNone) return 0;
  TZqRTFDataCursor* cursor = Cursor();
  TZqRTFProps* props = cursor != nullptr ? cursor->RTFProps() : nullptr;
  if (props == nullptr) {
    // A caller that asks to add relies on getting a usable number, so a missing document raises an
    // exception here instead of returning 0.
    if (add) throw Exception(GetVCLString(mePaletteCompletelyUsed));
    return 0;
  }
  if (!add) {
    // Looked up only: the document's palette search adds what it misses.
    if (x == 0 || x == props->StandardTextColor()) return 0;
    // The bound is inclusive and also limited by the palette's size, so the loop cannot read past
    // its end. It starts at 1 because 0 is the "no colour" result.
    const int32_t last = std::min(props->NumPaletteEntries, props->PaletteSize() - 1);
    for (int32_t i = 1; i <= last; ++i) {
      // Entries not marked as used are passed over even if their colour equals x, so only numbers
      // in use are returned.
      if (props->PaletteEntryUsed(i) && props->GetColorTable(i) == x) return i;
    }
    return 0;
  }
  int32_t nr = 0;
  // The palette grows as it fills, but a colour attribute holds no number
  // above kMaxColorNr: past that the palette counts as full.
  if (!props->FindMatchingColor(x, true, nr) || nr > kMaxColorNr) {
    throw Exception(GetVCLString(mePaletteCompletelyUsed));
  }
  return nr;
}
