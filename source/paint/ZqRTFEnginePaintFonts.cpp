// Fonts and canvas attributes of the paint engine: character attributes
// become the font key of the metrics cache, a real font on a canvas and
// the run attributes of painted text.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqCharAttrStack.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"
#include "source/paint/ZqRTFEnginePaint.h"
#include "source/paint/ZqRTFEnginePaintInternal.h"

// Painting, measuring and cursor queries all turn a stored character entry into a font along one
// route. SetCanvasAttr runs it in full: CharEntryAt fetches the entry, MergeWithStack lays it over
// the base attributes, ApplyCharStyleSheet adds the character style, PropsToFontValues builds the
// key and SetFontFromValues puts it on the canvas. FontAt follows the same steps without a canvas,
// so the font reported at the cursor agrees with the attributes used for painting. The steps share
// engine state, above all the resolution, the zoom, the hidden-text flags, the cache of mapped
// font names and one reusable style object for events. FixFontsOfText stands apart, as it writes
// changed attributes back into the document.
bool ZqNoExternalLeading = false;
TZqPaintCalcHook ZqPaintCalcHook;
// Glyph lookup and character placement go through replaceable pointers. FixFontsOfText gives up
// with -1 when the glyph pointer is null.
TZqGlyphIndicesProc ZqGlyphIndicesProc = &GetGlyphIndicesW;
TZqCharacterPlacementProc ZqCharacterPlacementProc = &GetCharacterPlacementW;

namespace {

// These bits share the 32-bit character entry with the attribute index, so the index has to be
// masked out before it is compared with zero or replaced.
constexpr uint32_t kFlagMisspelled1 = 0x04000000u;
constexpr uint32_t kFlagMisspelled2 = 0x08000000u;
constexpr uint32_t kFlagInserted = 0x10000000u;
constexpr uint32_t kFlagHiddenAsDeleted = 0x20000000u;
constexpr uint32_t kFlagWebLink = 0x40000000u;
// Outline bit of the character effect.
constexpr int32_t kEffectOutline = 0x200;
// The text-object walk of SetCanvasAttr starts this many objects before a
// position far into a long paragraph.
constexpr int32_t kLongParagraphPos = 2001;
constexpr int32_t kObjectsWalkedBack = 6;

// A set without ZqAT_CharStyleON counts as having the style off. The style mask is not consulted,
// so "explicitly off" and "not set" look the same here.
bool StyleOn(const TZqCharAttr& ca, TOneWrtStyle style) {
  return ca.Has(ZqAT_CharStyleON) && (ca.Value(ZqAT_CharStyleON) & ZqStyleBit(style)) != 0;
}

}  // namespace

// ============================================================ shared helpers

void ZqDefaultCharAttr(TZqRTFDataCollectionBase* data, TZqCharAttr& ca) {
  // The reset comes first, so a document without default attributes yields an empty set and not
  // the caller's old values.
  ca = TZqCharAttr{};
  if (data == nullptr || data->ANSITextAttr() == nullptr || data->RTFProps() == nullptr) return;
  const uint32_t index = data->ANSITextAttr()->GetCharAttr();
  data->RTFProps()->Attributes()->GetCharAttr(index, ca);
}

UnicodeString ZqDefaultFontNameOf(TZqRTFDataCollectionBase* data) {
  UnicodeString name;
  if (data != nullptr && data->ANSITextAttr() != nullptr) data->ANSITextAttr()->GetFontName(name);
  return name;
}

// The tests run in order of precedence: uppercase beats small caps, and small caps beat lowercase.
// ZqCaseOf takes the same codes.
int32_t ZqCapitalisationOf(const TZqCharAttr& ca) {
  if (StyleOn(ca, afsUppercaseStyle)) return 1;
  if (StyleOn(ca, afsSmallCaps)) return 2;
  if (StyleOn(ca, afsLowercaseStyle)) return 3;
  return 0;
}

// Small caps give the same capital as uppercase; their smaller size is applied separately in
// SetCanvasAttr.
char16_t ZqCaseOf(char16_t ch, int32_t Capitalisation) {
  if (Capitalisation == 1 || Capitalisation == 2) return ChangeCharCase(ch, true);
  if (Capitalisation == 3) return ChangeCharCase(ch, false);
  return ch;
}

char16_t ZqCp1252ToUnicode(char16_t ch) {
  // Values above 255 are taken as Unicode already, and those below 127 are the same in both
  // encodings. The check also keeps the table index within 0 to 128.
  if (ch < 127 || ch > 255) return ch;
  // Codes 127 to 255 of Windows code page 1252, converted once.
  static const std::array<char16_t, 129> table = [] {
    std::array<char16_t, 129> t{};
    for (int c = 127; c <= 255; ++c) {
      // Code 128, for example, goes to slot 1 as the euro sign U+20AC. A code that does not
      // convert to exactly one unit keeps its own value.
      const UnicodeString wide = CodePageToUnicode(1252, std::string(1, static_cast<char>(c)));
      t[static_cast<size_t>(c - 127)] = wide.size() == 1 ? wide[0] : static_cast<char16_t>(c);
    }
    return t;
  }();
  return table[static_cast<size_t>(ch - 127)];
}

// ====================================================== PropsToFontValues

void TZqRTFEnginePaint::PropsToFontValues(const TZqCharAttr& Props,
                                          const TZqSpecialCharacterAttrKinds& SpecialTextFlags,
                                          TZqFontCacheInput& InputValues) {
  InputValues = TZqFontCacheInput{};
  TZqRTFDataCollectionBase* data = RTFData();
  TZqRTFProps* props = data->RTFProps();
  // Sizes are in hundredths of a point: a default of 11 points becomes 1100, which is also the
  // value used when no size is found at all.
  if (Props.Has(ZqAT_CharFontSize)) {
    InputValues.AFontSize = Props.Value(ZqAT_CharFontSize);
  } else {
    float size = 0;
    if (data->ANSITextAttr() != nullptr && data->ANSITextAttr()->GetFontSize(size)) {
      InputValues.AFontSize = static_cast<int32_t>(std::lround(size * 100));
    } else {
      InputValues.AFontSize = 1100;
    }
  }
  // A cap of zero or less means no limit. The cap is in the same hundredths of a point as the
  // size.
  if (_MaxFontHeight > 0 && _MaxFontHeight < std::abs(InputValues.AFontSize)) {
    InputValues.AFontSize = _MaxFontHeight;
  }
  // Both sizes start equal. Small caps later reduce only Size, so AFontSize keeps the nominal
  // value from which the reduction is worked out.
  InputValues.Size = InputValues.AFontSize;
  InputValues.Font = Props.Has(ZqAT_CharFont) ? Props.Value(ZqAT_CharFont) : -1;
  if (Props.Has(ZqAT_CharSpacing)) InputValues.Spacing = Props.Value(ZqAT_CharSpacing);
  InputValues.DefCharSet = Props.Has(ZqAT_CharCharset) ? Props.Value(ZqAT_CharCharset) : 1;
  // The font number is checked against the table before the symbol query. A symbol font forces
  // charset 2 over any stored charset, and SetFontFromValues then exempts it from the override.
  if (InputValues.Font >= 0 && props != nullptr && InputValues.Font < props->FontMaxAnz() &&
      props->GetFontIsSymbol(InputValues.Font)) {
    InputValues.DefCharSet = 2;
  }
  InputValues.IsBold = StyleOn(Props, afsBold);
  InputValues.IsItalic = StyleOn(Props, afsItalic);
  InputValues.Capitalisation = ZqCapitalisationOf(Props);
  InputValues.IsSuperOrSub = StyleOn(Props, afsSuper) || StyleOn(Props, afsSub);
  // Text is hidden when one of its kinds is among those currently hidden, or when it carries the
  // hidden style while hidden text is switched off.
  InputValues.IsHidden =
      !(SpecialTextFlags * FCurrentHiddenAtttrFlags).Empty() ||
      (StyleOn(Props, afsHidden) && FCurrentHiddenAtttrFlags.Contains(zqHiddenText));
  // With _sf set, automatic text disappears and insert points show, whatever the flags above said.
  // Text that is both stays hidden, as the automatic test comes first.
  if (_sf) {
    if (SpecialTextFlags.Contains(zqAutomaticText)) {
      InputValues.IsHidden = true;
    } else if (SpecialTextFlags.Contains(zqInsertpoints)) {
      InputValues.IsHidden = false;
    }
  }
  InputValues.Resolution = FCurrentYPixelsPerInch;
}

// ====================================================== SetFontFromValues

void TZqRTFEnginePaint::SetFontFromValues(TZqFontCacheInput& InputValues, TCanvas* Canvas) {
  // Besides setting the font, this writes the computed height back into the key, from where
  // SetCanvasAttr reads it. Without a canvas the height in the key stays as it was.
  if (Canvas == nullptr) return;
  TFont& font = Canvas->Font();
  TFontStyles style;
  if (InputValues.IsBold) style.Include(fsBold);
  if (InputValues.IsItalic) style.Include(fsItalic);
  font.SetStyle(style);
  // A negative override means none is set. Symbol fonts keep charset 2, since another charset
  // would map their codes to the wrong glyphs.
  const int32_t charset = InputValues.DefCharSet == 2 || _OverrideCharset < 0
                              ? InputValues.DefCharSet
                              : _OverrideCharset;
  font.SetCharset(static_cast<TFontCharset>(charset));
  // Only an index inside the font table names a font; anything else
  // (negative, or at or past its end) takes the default font.
  const UnicodeString* name = &MappedFontName(InputValues.Font);
  // The name falls back in two steps: first to the document's default font, then to Arial when
  // that has no usable name either.
  if (name->empty()) name = &MappedDefaultFontName();
  if (name->empty()) {
    font.SetName(u"Arial");
  } else {
    font.SetName(*name);
  }
  const long double scaled =
      static_cast<long double>(InputValues.Size) * FCurrentResizing * FCurrentYPixelsPerInch;
  // The divisor 7200 is 72 points per inch times 100. At factor 1 and 96 pixels per inch, size
  // 1100 gives 105600 / 7200 = 14.67, so 15 pixels. Superscript and subscript take two thirds of
  // that: 211200 / 21600 = 9.78, so 10.
  const long double em = InputValues.IsSuperOrSub ? scaled * 2 / 21600 : scaled / 7200;
  // Halves go to the even neighbour (the default rounding mode).
  const auto height = static_cast<int32_t>(std::rint(em));
  // The sign matters: a negative height asks for the em height of the characters, a positive one
  // for the whole line cell.
  InputValues.CurrFontHeight = -height;
  font.SetHeight(-height);
}

// The result refers to an entry of the cache or to a static empty name. Copy it if it must outlive
// the next call, which may enlarge the cache or rewrite the entry.
const UnicodeString& TZqRTFEnginePaint::MappedFontName(int32_t fontNr) {
  static const UnicodeString kNoName;
  TZqRTFProps* props = RTFData()->RTFProps();
  const bool inTable = props != nullptr && fontNr >= 0 && fontNr < props->FontMaxAnz();
  const TZqRTFFont* font = inTable ? props->Font(fontNr) : nullptr;
  if (font == nullptr) return kNoName;
  if (FMappedFontNames.size() <= static_cast<size_t>(fontNr)) {
    FMappedFontNames.resize(static_cast<size_t>(fontNr) + 1);
  }
  TZqMappedFontName& entry = FMappedFontNames[static_cast<size_t>(fontNr)];
  // The table may have been changed (or be another document's) since.
  if (!entry.Valid || entry.Source != font->Name) {
    // The table's name is stored next to the mapped one, so MapFontName runs again only after the
    // name under this number has changed.
    entry.Source = font->Name;
    entry.Mapped = MapFontName(props->GetFontName(fontNr));
    entry.Valid = true;
  }
  return entry.Mapped;
}

// An empty result means there is no default font or its number is outside the table; the caller
// then supplies its own last resort.
const UnicodeString& TZqRTFEnginePaint::MappedDefaultFontName() {
  static const UnicodeString kNoName;
  TZqRTFDataCollectionBase* data = RTFData();
  int32_t fontNr = -1;
  if (data == nullptr || data->ANSITextAttr() == nullptr ||
      !data->ANSITextAttr()->GetFont(fontNr)) {
    return kNoName;
  }
  return MappedFontName(fontNr);
}

void TZqRTFEnginePaint::SetCanvasFontName(TCanvas* Canvas, const UnicodeString& Name,
                                          int32_t Charset) {
  // A negative charset leaves the one on the canvas alone, which FixFontsOfText uses when it tries
  // replacement fonts.
  if (Canvas == nullptr) return;
  Canvas->Font().SetName(Name);
  if (Charset >= 0) Canvas->Font().SetCharset(static_cast<TFontCharset>(Charset));
}

// ==================================================== GetSpecialTextStyle

TCharacterAttr* TZqRTFEnginePaint::GetSpecialTextStyle(TCharacterAttr* Input, bool Printing,
                                                       TParagraph* par, int32_t posinpar) {
  // The result is either Input or the engine's single event copy. That copy is overwritten by the
  // next call that raises the event, so a kept pointer, such as current_cpa, describes its run
  // only until then.
  TCharacterAttr* result = Input;
  // The handler gets a copy, so the colours it changes affect this run and not the style stored in
  // the document.
  if (Input != nullptr && Input->UseOnGetAttrColorEvent() && FOnGetAttrColor) {
    if (!FEventCharacterAttr) {
      FEventCharacterAttr = std::make_unique<TCharacterAttr>(Input->CharStyle());
    }
    // One copy serves all kinds of special text, so its kind and its collection are set anew each
    // time before the values are copied.
    FEventCharacterAttr->__SetFCharStyle(Input->CharStyle());
    FEventCharacterAttr->SetRTFDataCollection(Input->RTFDataCollection());
    FEventCharacterAttr->Assign(Input);
    // The markers, their font and colour and the effects are not part of
    // Assign; the copy takes them too.
    FEventCharacterAttr->SetCodeTextFont(Input->CodeTextFont());
    FEventCharacterAttr->SetCodeTextCharset(Input->CodeTextCharset());
    FEventCharacterAttr->SetCodeOpeningText(Input->CodeOpeningText());
    FEventCharacterAttr->SetCodeClosingText(Input->CodeClosingText());
    FEventCharacterAttr->SetCodeSingularText(Input->CodeSingularText());
    FEventCharacterAttr->SetCodeTextColor(Input->CodeTextColor());
    FEventCharacterAttr->SetUseOnGetAttrColorEvent(Input->UseOnGetAttrColorEvent());
    result = FEventCharacterAttr.get();
    FOnGetAttrColor(this, result, par, posinpar);
  }
  // The printout setting is read after the event, so a handler can keep a style from being used in
  // print by changing it on the copy.
  if (result != nullptr && Printing && !result->AlsoUseForPrintout()) return nullptr;
  return result;
}

// ================================================ attributes of the text

uint32_t TZqRTFEnginePaint::CharEntryAt(TParagraph* par, int32_t pos_in_par) {
  // Paragraphs without per-character attributes, and positions outside 0 to CharCount - 1, use the
  // paragraph's own attribute. This covers empty paragraphs as well.
  const uint32_t entry = par->HasAttr() && pos_in_par >= 0 && pos_in_par < par->CharCount
                             ? par->CharAttr[static_cast<size_t>(pos_in_par)]
                             : par->LoadedCharAttr();
  // A syntax module that computes attributes has the last word and receives the stored entry as
  // its starting point.
  if (_AbstractCustomSyntax != nullptr && _AbstractCustomSyntax->ComputesAttributes()) {
    return _AbstractCustomSyntax->CharAttrOf(par, entry);
  }
  return entry;
}

// The base is the stack if it is in use, otherwise the document default if FUseANSITextAttr is
// set, otherwise nothing. An entry with index 0 has no attributes of its own and takes the stack
// or the document default directly.
void TZqRTFEnginePaint::MergeWithStack(const TZqCharAttrStack& stack, uint32_t entry,
                                       TZqCharAttr& attr) {
  TZqRTFDataCollectionBase* data = RTFData();
  TZqRTFProps* props = data->RTFProps() != nullptr ? data->RTFProps() : data->MakeRTFProps();
  TZqAttrCache* cache = props->Attributes();
  if (stack.Used()) {
    cache->MergeCharAttr(stack.ca, entry, attr);
    if ((entry & ZqCharAttrIndexMask) == 0) attr = stack.ca;
  } else if ((entry & ZqCharAttrIndexMask) == 0) {
    ZqDefaultCharAttr(data, attr);
  } else if (FUseANSITextAttr) {
    TZqCharAttr def;
    ZqDefaultCharAttr(data, def);
    // When the merge fails, the default set is used unmerged, so the character still gets a font.
    if (!cache->MergeCharAttr(def, entry, attr)) attr = def;
  } else {
    cache->GetCharAttr(entry, attr);
  }
}

void TZqRTFEnginePaint::ApplyCharStyleSheet(TZqCharAttr& attr) {
  // This has to run before PropsToFontValues, because the character style can contribute values
  // that end up in the font key.
  if (!attr.Has(ZqAT_CharStyleSheet) || FViewOptionsEx.Contains(zqDisableCharacterStyles)) return;
  TZqRTFProps* props = RTFData()->RTFProps();
  TZqRTFStyleCollection* styles = props != nullptr ? props->ParStyles() : nullptr;
  if (styles == nullptr) return;
  if (TZqTextStyle* style = styles->GetTextStyle(attr.Value(ZqAT_CharStyleSheet))) {
    style->AGetCharProps(attr, true, false);
  }
}

// The entry is passed in, not read from the paragraph, so WritingFont can ask about text still to
// be typed. The size comes back in hundredths of a point, after any cap.
void TZqRTFEnginePaint::FontAt(TParagraph* par, int32_t posinpar, uint32_t entry,
                               UnicodeString& name, int32_t& size) {
  TZqCharAttrStack stack(RTFData());
  par->AGetBaseAndSpan(stack, posinpar);
  TZqCharAttr attr;
  MergeWithStack(stack, entry, attr);
  ApplyCharStyleSheet(attr);
  TZqFontCacheInput key;
  PropsToFontValues(attr, par->InheritedFlags, key);
  size = key.AFontSize;
  // Only an index inside the font table names a font; anything else takes
  // the default font, as painting does.
  TZqRTFProps* props = RTFData()->RTFProps();
  const bool inTable = props != nullptr && key.Font >= 0 && key.Font < props->FontMaxAnz();
  // This is the name as stored in the document. Unlike painting, it does not go through
  // MapFontName.
  name = inTable ? props->GetFontName(key.Font) : UnicodeString();
  if (name.empty()) name = ZqDefaultFontNameOf(RTFData());
  if (name.empty()) name = u"Arial";
}

// In an empty paragraph the position becomes 0, since CharCount - 1 is -1, and CharEntryAt then
// answers with the paragraph's attribute. On failure par is null and pos is left unset.
bool TZqRTFEnginePaint::CursorCharacter(TParagraph*& par, int32_t& pos) {
  TZqRTFDataCursor* cursor = HasData() ? Cursor() : nullptr;
  par = cursor != nullptr ? cursor->active_paragraph : nullptr;
  if (par == nullptr) return false;
  // At the paragraph's end the last character counts, as for the writing
  // attributes.
  pos = std::max(0, std::min(cursor->active_posinpar, par->CharCount - 1));
  return true;
}

bool TZqRTFEnginePaint::CursorTextFont(UnicodeString& name, int32_t& size) {
  TParagraph* par = nullptr;
  int32_t pos = 0;
  if (!CursorCharacter(par, pos)) return false;
  FontAt(par, pos, CharEntryAt(par, pos), name, size);
  return true;
}

bool TZqRTFEnginePaint::WritingFont(UnicodeString& name, int32_t& size) {
  TParagraph* par = nullptr;
  int32_t pos = 0;
  if (!CursorCharacter(par, pos) || RTFData()->DefaultAttr() == nullptr) return false;
  // The entry comes from the writing attributes, but the base styles are still those at the
  // cursor, as new text would be inserted there.
  FontAt(par, pos, RTFData()->DefaultAttr()->GetCharAttr(), name, size);
  return true;
}

// ========================================================== SetCanvasAttr

void TZqRTFEnginePaint::SetCanvasAttr(TParagraph* par, int32_t pos_in_par, TCanvas* aCanvas,
                                      bool ChooseHotStyle, bool Printing,
                                      TZqPaintExtraParams& CanvasExtraParams,
                                      TZqCharAttrStack* BaseCA, bool DontCheckObjects,
                                      bool CheckOnlyThisObject, char16_t cw) {
  // Attributes are applied in layers: base and character entry, then the character style, then the
  // special text styles in the order of their kinds. Later layers override earlier ones, except
  // where the stack has set a value itself.
  TZqRTFDataCollectionBase* data = RTFData();
  TZqRTFProps* props = data->RTFProps() != nullptr ? data->RTFProps() : data->MakeRTFProps();

  // Painting a line can pass one prepared stack for many characters. Only when none is given is a
  // stack built here for this position.
  std::unique_ptr<TZqCharAttrStack> ownStack;
  TZqCharAttrStack* stack = BaseCA;
  if (stack == nullptr) {
    ownStack = std::make_unique<TZqCharAttrStack>(data);
    stack = ownStack.get();
    par->AGetBaseAndSpan(*stack, pos_in_par);
  }

  // Back to the defaults; the font name keeps its buffer, as it is written
  // for every painted run.
  UnicodeString fontName = std::move(CanvasExtraParams.CurrFontName);
  CanvasExtraParams = TZqPaintExtraParams{};
  fontName.clear();
  CanvasExtraParams.CurrFontName = std::move(fontName);
  TZqCharAttr attr;
  const uint32_t entry = CharEntryAt(par, pos_in_par);
  MergeWithStack(*stack, entry, attr);

  TZqSpecialCharacterAttrKinds kinds = par->InheritedFlags;

  TZqTextObj* obj = nullptr;
  // Skipping the walk leaves the kinds as inherited by the paragraph. CheckOnlyThisObject still
  // finds the object standing exactly at the position.
  if (DontCheckObjects) {
    if (CheckOnlyThisObject && pos_in_par >= 0) obj = par->GetObjectRef(pos_in_par);
  } else {
    const int32_t indexLength = static_cast<int32_t>(par->_CharObjectIndex.size());
    // The object index can be shorter than the text; positions past its end have no object of
    // their own.
    const int32_t last = std::min(pos_in_par, indexLength - 1);
    int32_t first = 0;
    // Far into a paragraph, only the last six objects are replayed. With objects at 10, 500, 900,
    // 1200, 1500, 1800 and 1900 and position 2500, counting back reaches 500 as the sixth, so the
    // one at 10 is left out. With fewer than six, the walk starts at 0.
    if (pos_in_par >= kLongParagraphPos) {
      int32_t found = 0;
      first = 0;
      for (int32_t i = last; i >= 0; --i) {
        if (par->_CharObjectIndex[static_cast<size_t>(i)] == 0) continue;
        if (++found == kObjectsWalkedBack) {
          first = i;
          break;
        }
      }
    }
    // The objects are replayed forwards, because each one updates the kinds left by those before
    // it.
    for (int32_t i = first; i <= last; ++i) {
      if (par->_CharObjectIndex[static_cast<size_t>(i)] == 0) continue;
      TZqTextObj* o = par->GetObjectRef(i);
      if (o == nullptr) continue;
      if (i == pos_in_par) obj = o;
      // A footnote object affects only the last index of the walk, so earlier footnotes do not
      // mark the text that follows them.
      if (o->ObjType() == zqobjFootnote && i != last) continue;
      o->UpdateSpecialTextFlags(kinds, true, i < pos_in_par);
      // Only the stack built here follows the objects; one passed in by the caller is left
      // unchanged.
      if (ownStack && !par->prop.Contains(paprIgnoreSPANStyles)) stack->Handle(o);
    }
  }

  ApplyCharStyleSheet(attr);

  TZqFontCacheInput key;
  PropsToFontValues(attr, kinds, key);
  // This is taken before the small-caps reduction, so callers see the nominal size even where the
  // canvas font is smaller.
  CanvasExtraParams.CurrFontSize = key.Size;

  if (StyleOn(attr, afsUnderline)) CanvasExtraParams.UnderlineMode = 1;
  if (StyleOn(attr, afsStrikeOut)) {
    CanvasExtraParams.StrikeOut = 1;
  } else if (StyleOn(attr, afsDoubleStrikeOut)) {
    CanvasExtraParams.StrikeOut = 2;
  }
  // A stored mode other than zero replaces the plain underline set above; zero leaves the style's
  // own underline in place.
  if (attr.Has(ZqAT_UnderlineMode) && attr.Value(ZqAT_UnderlineMode) != 0) {
    CanvasExtraParams.UnderlineMode = attr.Value(ZqAT_UnderlineMode);
  }
  if (attr.Has(ZqAT_UnderlineColor)) {
    CanvasExtraParams.UnderlineColor = props->GetColorTable(attr.Value(ZqAT_UnderlineColor));
    CanvasExtraParams.UseUnderlineColor = true;
  }
  if (StyleOn(attr, afsSuper)) {
    CanvasExtraParams.SuperScript = true;
  } else if (StyleOn(attr, afsSub)) {
    CanvasExtraParams.SubScript = true;
  }
  CanvasExtraParams.Capitalisation = key.Capitalisation;
  CanvasExtraParams.OutlineDraw =
      attr.Has(ZqAT_CharEffect) && (attr.Value(ZqAT_CharEffect) & kEffectOutline) != 0;

  // Colour index 0 means no colour set: the background stays clear, and text further down takes
  // the standard colour.
  if (attr.Has(ZqAT_CharBGColor) && attr.Value(ZqAT_CharBGColor) != 0) {
    CanvasExtraParams.BackgroundColor = props->GetColorTable(attr.Value(ZqAT_CharBGColor));
    CanvasExtraParams.UseBackgroundColor = true;
  } else {
    CanvasExtraParams.BackgroundColor = clNone;
    CanvasExtraParams.UseBackgroundColor = false;
  }
  CanvasExtraParams.TextColor = attr.Has(ZqAT_CharColor) && attr.Value(ZqAT_CharColor) != 0
                                    ? props->GetColorTable(attr.Value(ZqAT_CharColor))
                                    : FStandardTextColor;

  // Kinds added from here on come too late for the font key. They can hide text only through the
  // Hidden setting of their style in the loop below.
  if (obj != nullptr) {
    switch (obj->ObjType()) {
      case zqobjFootnote:
        kinds.Include(zqFootnote);
        break;
      case zqobjMergeField:
        // Contents entries are merge fields recognised by their name. Any other merge field counts
        // as an insert point and stops being automatic text.
        if (obj->Name().find(u"_TOC_") != UnicodeString::npos) {
          kinds.Include(zqTableOfContents);
        } else {
          kinds.Exclude(zqAutomaticText);
          kinds.Include(zqInsertpoints);
        }
        break;
      case zqobjTextObject:
        kinds.Include(zqFieldTextObjects);
        break;
      default:
        break;
    }
  }
  if ((entry & kFlagWebLink) != 0) {
    kinds.Include(FViewOptionsEx.Contains(zqUnderlineWebLinks) ? zqHyperlink : zqWordHighlight);
  }
  if ((entry & kFlagHiddenAsDeleted) != 0 && data->UseCAfsHiddenTextMode) {
    kinds.Include(zqDeletedText);
  }
  if ((entry & kFlagInserted) != 0) kinds.Include(zqInsertedText);
  if (StyleOn(attr, afsHidden)) kinds.Include(zqHiddenText);
  if (StyleOn(attr, afsProtected)) kinds.Include(zqProtectedText);

  // This differs from the key only when _sf has made an insert point visible: the hidden style
  // still hides it.
  CanvasExtraParams.IsHidden =
      StyleOn(attr, afsHidden) && FCurrentHiddenAtttrFlags.Contains(zqHiddenText) ? true
                                                                                  : key.IsHidden;
  CanvasExtraParams.current_cpa = nullptr;

  // Colours set by the stack win over the normal colours of special text styles, but not over hot
  // colours.
  const bool stackColor = stack->Used() && stack->ca.Has(ZqAT_CharColor);
  const bool stackBackground = stack->Used() && stack->ca.Has(ZqAT_CharBGColor);
  // The mask names the styles the stack decides, even when it switches them off, so special styles
  // must not touch those.
  const int32_t stackMask =
      stack->Used() && stack->ca.Has(ZqAT_CharStyleMask) ? stack->ca.Value(ZqAT_CharStyleMask) : 0;
  if (!FViewOptionsEx.Contains(zqDisableAllSpecialAttributes) &&
      (!kinds.Empty() || !FSpecialTextFlagsForAllText.Empty())) {
    // The kinds are visited in enum order and each may overwrite the one before. Reordering the
    // enum would change which style wins where several apply.
    for (int k = zqHiddenText; k <= zqFieldTextObjects; ++k) {
      const auto kind = static_cast<TZqSpecialCharacterAttrKind>(k);
      if (!kinds.Contains(kind) && !FSpecialTextFlagsForAllText.Contains(kind)) continue;
      TCharacterAttr* own = data->SpecialTextAttr(kind);
      if (own == nullptr) continue;
      // The stored style is tested first, so a style barred from print never raises the event.
      if (Printing && !own->AlsoUseForPrintout()) continue;
      TCharacterAttr* ca = GetSpecialTextStyle(own, Printing, par, pos_in_par);
      CanvasExtraParams.current_cpa = ca;
      if (ca == nullptr) continue;
      if (ChooseHotStyle && ca->UseHotTextColor()) {
        CanvasExtraParams.TextColor = ca->HotTextColor();
      } else if (ca->UseTextColor() && !stackColor) {
        CanvasExtraParams.TextColor = ca->TextColor();
      }
      if (ChooseHotStyle) {
        CanvasExtraParams.Effect = ca->HotEffect();
        CanvasExtraParams.EffectColor = ca->HotEffectColor();
      }
      if (ChooseHotStyle && ca->UseHotBackgroundColor()) {
        CanvasExtraParams.BackgroundColor = ca->HotBackgroundColor();
        CanvasExtraParams.UseBackgroundColor = true;
      } else if (ca->UseBackgroundColor() && !stackBackground) {
        CanvasExtraParams.BackgroundColor = ca->BackgroundColor();
        CanvasExtraParams.UseBackgroundColor = true;
      }
      const bool stackUnderline = (stackMask & ZqStyleBit(afsUnderline)) != 0;
      if (!stackUnderline && ca->UseUnderlineColor()) {
        CanvasExtraParams.UnderlineColor = ca->UnderlineColor();
        CanvasExtraParams.UseUnderlineColor = true;
      }
      // Underlining has three states: ignore keeps the present mode, false removes it, and true
      // sets 1, or 6 for double. The hot variant disregards the stack's mask.
      if (ChooseHotStyle && ca->HotUnderline() != tsIgnore) {
        if (ca->HotUnderline() == tsFALSE) {
          CanvasExtraParams.UnderlineMode = 0;
        } else {
          CanvasExtraParams.UnderlineMode = ca->DoubleUnderline() ? 6 : 1;
          if (ca->UseHotUnderlineColor()) {
            CanvasExtraParams.UnderlineColor = ca->HotUnderlineColor();
            CanvasExtraParams.UseUnderlineColor = true;
          }
        }
      } else if (!ChooseHotStyle && ca->Underline() != tsIgnore && !stackUnderline) {
        if (ca->Underline() == tsFALSE) {
          CanvasExtraParams.UnderlineMode = 0;
        } else {
          CanvasExtraParams.UnderlineMode = ca->DoubleUnderline() ? 6 : 1;
          if (ca->UseUnderlineColor()) {
            CanvasExtraParams.UnderlineColor = ca->UnderlineColor();
            CanvasExtraParams.UseUnderlineColor = true;
          }
        }
      }
      if ((stackMask & ZqStyleBit(afsSuper)) == 0) {
        if (ca->SuperScript() == tsFALSE) CanvasExtraParams.SuperScript = false;
        if (ca->SuperScript() == tsTRUE) CanvasExtraParams.SuperScript = true;
      }
      if ((stackMask & ZqStyleBit(afsSub)) == 0) {
        if (ca->SubScript() == tsFALSE) CanvasExtraParams.SubScript = false;
        if (ca->SubScript() == tsTRUE) CanvasExtraParams.SubScript = true;
        // Both cannot be drawn at once, so superscript wins if different kinds have switched on
        // one each.
        if (CanvasExtraParams.SubScript && CanvasExtraParams.SuperScript) {
          CanvasExtraParams.SubScript = false;
        }
      }
      // Once a kind has hidden the text, later kinds cannot show it again. Hidden text that is
      // currently displayed skips this step, or its own style would hide it after all.
      if (!CanvasExtraParams.IsHidden &&
          !(kind == zqHiddenText && !FCurrentHiddenAtttrFlags.Contains(zqHiddenText))) {
        bool hidden = ca->Hidden();
        if (kind == zqInsertpoints && _sf) hidden = false;
        if (FOnGetAttrHiddenEvent) FOnGetAttrHiddenEvent(this, kind, hidden, par, pos_in_par);
        CanvasExtraParams.IsHidden = hidden;
      }
    }
  }

  // Special styles may have raised or lowered the text after the key was built, so the key has to
  // learn of it before the font is set.
  if (CanvasExtraParams.SubScript || CanvasExtraParams.SuperScript) key.IsSuperOrSub = true;

  if (key.Capitalisation == 2) {
    const char16_t ch = ZqCp1252ToUnicode(cw);
    // Only characters with a different capital shrink: at 1100 an "a" is drawn as a capital at
    // 935, while "A" and digits stay at 1100. The size can thus change within a run.
    if (ChangeCharCase(ch, true) != ch) key.Size = MulDiv(key.AFontSize, 85, 100);
    CanvasExtraParams.NeedNextCharAttr = true;
  }
  if (kinds.Contains(zqTableOfContents) &&
      FViewOptionsEx.Contains(zqDisableColorInTableOfContents)) {
    CanvasExtraParams.TextColor = clBlack;
    CanvasExtraParams.UseUnderlineColor = false;
  }
  if ((entry & kFlagMisspelled1) != 0) {
    CanvasExtraParams.SpellcheckMode = 1;
  } else if ((entry & kFlagMisspelled2) != 0) {
    CanvasExtraParams.SpellcheckMode = 2;
  }
  // This waits until the text colour is final. The contents case above relies on it to turn the
  // underline black too.
  if (!CanvasExtraParams.UseUnderlineColor) {
    CanvasExtraParams.UnderlineColor = CanvasExtraParams.TextColor;
  }
  if (aCanvas != nullptr) {
    // Hidden text needs no font, so the canvas keeps its previous one, and CurrFontName below
    // reports that font.
    if (!CanvasExtraParams.IsHidden) SetFontFromValues(key, aCanvas);
    if (CanvasExtraParams.UseBackgroundColor) {
      aCanvas->Brush().SetStyle(bsSolid);
      aCanvas->Brush().SetColor(CanvasExtraParams.BackgroundColor);
    } else {
      aCanvas->Brush().SetStyle(bsClear);
    }
    aCanvas->Font().SetColor(CanvasExtraParams.TextColor);
    CanvasExtraParams.CurrFontName = aCanvas->Font().Name();
  }
  CanvasExtraParams.CurrFontHeight = key.CurrFontHeight;
}

// ========================================================= FixFontsOfText

int32_t TZqRTFEnginePaint::FixFontsOfText(const TStrings& RelacementFonts, int32_t Charset) {
  // The result is -1 when glyphs cannot be checked at all, otherwise the number of characters that
  // no tried font could show, counting every occurrence.
  if (ZqGlyphIndicesProc == nullptr) return -1;
  TZqRTFDataCollectionBase* data = RTFData();
  TZqRTFProps* props = data->RTFProps() != nullptr ? data->RTFProps() : data->MakeRTFProps();
  TCanvas* canvas = GetRefCanvas();
  if (canvas == nullptr) return -1;
  TZqStoredCharAttrInterface attrs(data);
  const UnicodeString defaultName = ZqDefaultFontNameOf(data);
  auto hasGlyph = [&](char16_t ch) {
    uint16_t glyph = 0;
    // Measuring an empty text selects the canvas font into the context.
    canvas->TextExtent(std::u16string_view{});
    const uint32_t n =
        ZqGlyphIndicesProc(canvas->Handle(), &ch, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
    // With this flag, a missing glyph is reported as 0xFFFF and not as the font's default box.
    return n != GDI_ERROR && n >= 1 && glyph != 0xFFFF;
  };
  int32_t missing = 0;
  for (int32_t b = 0; b < data->Count(); ++b) {
    TZqRTFDataBlock* block = data->GetItem(b);
    for (TParagraph* par = block != nullptr ? block->FirstPar() : nullptr; par != nullptr;
         par = par->Next()) {
      // Without per-character attributes there is no entry to change, so the whole paragraph is
      // passed over.
      if (!par->HasAttr()) continue;
      for (int32_t i = 0; i < par->CharCount; ++i) {
        const char16_t ch = par->CharItem[static_cast<size_t>(i)];
        // Plain ASCII is taken to exist in every font, which avoids a glyph query for most Western
        // text.
        if (ch <= 127) continue;
        const uint32_t entry = par->CharAttr[static_cast<size_t>(i)];
        attrs.SetCharAttr(entry);
        int32_t fontNr = -1;
        UnicodeString name = attrs.GetFont(fontNr) ? props->GetFontName(fontNr) : defaultName;
        int32_t charset = 1;
        if (!attrs.GetFontCharset(charset)) charset = 1;
        SetCanvasFontName(canvas, name, charset);
        bool found = hasGlyph(ch);
        bool changed = false;
        // The requested charset is tried on the same font first, and only where the character has
        // no specific charset of its own.
        if (!found && Charset > 1 && charset <= 1) {
          SetCanvasFontName(canvas, name, Charset);
          found = hasGlyph(ch);
          if (found) {
            attrs.WriteValue(ZqAT_CharCharset, Charset);
            changed = true;
          }
        }
        if (!found) {
          // The list is in order of preference, as the first font with the glyph is taken.
          for (int32_t r = 0; r < RelacementFonts.Count(); ++r) {
            SetCanvasFontName(canvas, RelacementFonts.Strings(r), -1);
            if (hasGlyph(ch)) {
              attrs.SetFontName(RelacementFonts.Strings(r));
              found = changed = true;
              break;
            }
          }
        }
        if (changed) {
          // Only the index bits are replaced. The remaining bits, such as the misspelling and web
          // link marks, are carried over from the old entry.
          par->CharAttr.Set(
              static_cast<size_t>(i),
              (entry & ~ZqCharAttrIndexMask) | (attrs.GetCharAttr() & ZqCharAttrIndexMask));
        }
        if (!found) ++missing;
      }
    }
  }
  return missing;
}
