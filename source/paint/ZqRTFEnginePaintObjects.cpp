// Object and field measurement of the paint engine: the text a field shows
// on a page, the code texts of markers, and the width and height of every
// inline object, with the font of its text put on the canvas.
#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/engine/ZqTextObjectClasses.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "source/model/ZqWordCommands.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// Blanks stand in for a missing page number: two per digit, at most this
// many digits.
constexpr int32_t kMaxBlankDigits = 9;

UnicodeString Decimal(int32_t value) { return IntToStr(value); }

// The sign is dropped and 0 counts as one digit: 120 goes 120, 12, 1 and gives 3.
int32_t DigitCount(int32_t value) {
  int32_t digits = 1;
  for (int32_t v = std::abs(value); v >= 10; v /= 10) ++digits;
  return digits;
}

// The cap applies to the digits before they are doubled, so 3 digits give 6 blanks and 12 digits
// give 18.
UnicodeString Blanks(int32_t digits) {
  return UnicodeString(static_cast<size_t>(2 * std::min(digits, kMaxBlankDigits)), u' ');
}

// Field names and check box words are matched through this without regard to letter case. The "*"
// switch in PageNumberOf is compared exactly instead, because there the case carries the meaning.
bool SameText(const UnicodeString& a, const char16_t* b) { return CompareText(a, b) == 0; }

// The first "%d" becomes the number; every other character, "%" included,
// is text. The parameters come from the document, so they are never used
// as a format string.
UnicodeString FootnoteNumberText(const UnicodeString& params, int32_t number) {
  // With "(%d)" and 4 the result is "(4)". Parameters without "%d" are dropped altogether and the
  // bare number is shown.
  const size_t at = params.find(u"%d");
  if (at == UnicodeString::npos) return Decimal(number);
  return params.substr(0, at) + Decimal(number) + params.substr(at + 2);
}

// Replaces the first occurrence of key by value.
void ReplaceFirst(UnicodeString& text, const char16_t* key, const UnicodeString& value) {
  // The 2 in the replace call is the length of the key, so a key has to be exactly two characters,
  // like "%N". A key that is absent leaves the text as it is.
  const size_t at = text.find(key);
  if (at != UnicodeString::npos) text.replace(at, 2, value);
}

// The state of one MeasureObject call.
class TObjectMeasure {
public:
  TObjectMeasure(TZqRTFEnginePaint& engine, TParagraph* par, int32_t pos, TCanvas* paintCanvas)
      : E(engine), Par(par), Pos(pos), PaintCanvas(paintCanvas) {}

  // The paint canvas, else the measuring canvas with the run attributes of
  // the object's position; made once.
  TCanvas* Prepare() {
    // The flag is set before the canvas is looked up, so a null result is remembered too. Later
    // calls return the same canvas without setting its attributes again, which keeps a font that
    // BuildCodeText or a field switch has put on it in the meantime.
    if (FPrepared) return FCanvas;
    FPrepared = true;
    // A paint canvas is handed back untouched: its attributes are the caller's business, and
    // Hidden stays false while painting.
    if (PaintCanvas != nullptr) {
      FCanvas = PaintCanvas;
      return FCanvas;
    }
    FCanvas = E.GetRefCanvas();
    if (FCanvas != nullptr && Par != nullptr) {
      // A closing marker is measured with the attributes of the character after it, as long as the
      // paragraph has one; other objects use their own position.
      TZqTextObj* obj = Par->GetObjectRef(Pos);
      int32_t at = Pos;
      if (obj != nullptr && obj->Mode().Contains(zqobjIsClosing) && at + 1 < Par->CharCount) {
        ++at;
      }
      TZqPaintExtraParams params;
      // A position past the last character reads as a blank, so CharItem is not indexed out of
      // range.
      const char16_t cw = at < Par->CharCount ? Par->CharItem[static_cast<size_t>(at)] : u' ';
      E.SetCanvasAttr(Par, at, FCanvas, false, true, params, nullptr, false, false, cw);
      Hidden = params.IsHidden;
    }
    return FCanvas;
  }

  TZqRTFEnginePaint& E;
  TParagraph* Par;
  int32_t Pos;
  TCanvas* PaintCanvas;
  // Has a meaning only after Prepare has run on the measuring canvas; until then, and during
  // painting, it is false.
  bool Hidden = false;

private:
  bool FPrepared = false;
  TCanvas* FCanvas = nullptr;
};

// The code text of a special kind for an object, with the kind's font.
UnicodeString BuildCodeText(TObjectMeasure& m, TZqTextObj* obj, TZqSpecialCharacterAttrKind kind) {
  // Works for measuring and painting alike, since Prepare picks the canvas. The font is changed
  // here, before the caller takes any width, so the text is measured with the same font it is
  // drawn in.
  TZqRTFDataCollectionBase* data = m.E.RTFData();
  TCharacterAttr* ca = data->SpecialTextAttr(kind);
  // A kind without attributes gives no text and leaves the canvas alone.
  if (ca == nullptr) return UnicodeString();
  UnicodeString text = obj->Mode().Contains(zqobjIsOpening)   ? ca->CodeOpeningText()
                       : obj->Mode().Contains(zqobjIsClosing) ? ca->CodeClosingText()
                                                              : ca->CodeSingularText();
  // Each key is replaced once, so a second "%N" in the same code text stays as written.
  ReplaceFirst(text, u"%N", obj->Name());
  ReplaceFirst(text, u"%S", obj->Source());
  ReplaceFirst(text, u"%Y", obj->StyleName());
  ReplaceFirst(text, u"%P", obj->Params());
  if (TCanvas* canvas = m.Prepare()) {
    if (!m.E.FViewOptionsEx.Contains(zqDisableAllSpecialAttributes)) {
      // A colour of clNone or an empty font name means the run's own colour or font is kept.
      // Charset and style have no such value and are replaced in each case, the empty style set
      // taking away bold, italic and the like.
      if (ca->CodeTextColor() != clNone) canvas->Font().SetColor(ca->CodeTextColor());
      if (!ca->CodeTextFont().empty()) canvas->Font().SetName(ca->CodeTextFont());
      canvas->Font().SetCharset(static_cast<TFontCharset>(ca->CodeTextCharset()));
      canvas->Font().SetStyle(TFontStyles{});
    }
  }
  return text;
}

// A null canvas is accepted because the callers pass the paint canvas as it is, and that is null
// during measuring.
void SetPaintCharset(TCanvas* canvas, int32_t charset) {
  if (canvas != nullptr) canvas->Font().SetCharset(static_cast<TFontCharset>(charset));
}

// Takes the engines' lock for a whole call and lets go of it and of the
// page reference on every exit.
class TObjectLock {
public:
  explicit TObjectLock(TZqRTFEnginePaint& engine) : FEngine(engine) { FEngine._Lock(); }
  // The page reference is cleared while the lock is still held; after _Unlock another holder may
  // already have set its own.
  ~TObjectLock() {
    FEngine._MeasureObjectCurrPage = nullptr;
    FEngine._Unlock();
  }
  // A copy would unlock a second time for a single _Lock, so copying is ruled out.
  TObjectLock(const TObjectLock&) = delete;
  TObjectLock& operator=(const TObjectLock&) = delete;

private:
  TZqRTFEnginePaint& FEngine;
};

}  // namespace

// A page number as a field shows it: the page-number event may change it,
// the field's "*" switch picks roman or letter numbers, decimal otherwise.
static UnicodeString PageNumberOf(TZqRTFEnginePaint& E, TZqTextObj* obj,
                                  const TZqWordCommands& words, int32_t PageNumber,
                                  int32_t number) {
  // The event runs ahead of the range test and the formatting, so a handler can hide the number by
  // setting it below 1, and whatever it returns still gets the roman or letter form.
  if (E.OnCalcPageNr) E.OnCalcPageNr(&E, obj, PageNumber, E.RTFData()->CurrentPaintPageNr, number);
  if (number < 1) return UnicodeString();
  const UnicodeString format = words.GetValue(u"*");
  UnicodeString text;
  // Case decides between small and capital numerals, hence the exact comparison. A mixed form such
  // as "Roman" matches no branch and ends up decimal.
  if (format == u"roman") {
    AppendRoman(number, true, text);
  } else if (format == u"ROMAN") {
    AppendRoman(number, false, text);
  } else if (format == u"alphabetic") {
    NumberToText(number, 5, text);
  } else if (format == u"ALPHABETIC") {
    NumberToText(number, 4, text);
  } else {
    text = Decimal(number);
  }
  return text;
}

// The text of a field (a text object of type zqobjTextObject).
static UnicodeString FieldText(TObjectMeasure& m, TZqTextObj* obj, const TZqWordCommands& words,
                               int32_t PageNumber, TZqVirtPage* curr_page, int32_t SectionID,
                               bool& paintCalcHandled, bool& placeholder) {
  TZqRTFEnginePaint& E = m.E;
  TZqRTFDataCollectionBase* data = E.RTFData();
  const UnicodeString& name = obj->Name();
  TZqRTFDataBlock* shown = E.DisplayedText();
  const bool printing = E._CurrentPaintMode.Contains(zqpUsePrintPageNumberFromEnviroment);
  TQuorvexBasicEnviroment* env =
      data->RTFProps() != nullptr ? data->RTFProps()->Enviroment() : nullptr;
  // True when the text is measured rather than painted and the paragraph belongs to the displayed
  // block. PAGE then may use a page count in place of the number of the page.
  const bool measuringShown = m.PaintCanvas == nullptr && shown != nullptr &&
                              (m.Par == nullptr || m.Par->RTFDataBlock() == shown);
  const int32_t shownLast = shown != nullptr ? shown->FLastPageCount : 0;
  const int32_t shownCount = shown != nullptr ? shown->PageCount() : 0;
  // Counts from 0, unlike the numbers shown, which count from 1. The branches for PAGE, NEXTPAGE
  // and PRIORPAGE rest on this.
  int32_t g = PageNumber;

  if (SameText(name, u"PAGE")) {
    // A number defined for the page counts from 1 and is brought to the base of g: 5 becomes 4,
    // and g + 1 below gives 5 again.
    if (curr_page != nullptr && curr_page->FPagenrAsDefined >= 0)
      g = curr_page->FPagenrAsDefined - 1;
    int32_t number;
    // The order is a ranking: a page offset wins over the printing number, which wins over a
    // request for the current page. Only then does measuring the displayed text fall back to the
    // last page count, so page 7 of 120 is measured with the width of "120".
    if (E.FOverridePageOffset != 0) {
      number = measuringShown ? E.FOverridePageCount : g + E.FOverridePageOffset + 1;
    } else if (printing && env != nullptr) {
      number = env->globale_PrintingPageNr;
    } else if (E._MeasureCurrentPageNumber) {
      number = g + 1;
    } else if (measuringShown) {
      number = shownLast;
    } else {
      number = g + 1;
    }
    return PageNumberOf(E, obj, words, PageNumber, number);
  }
  if (SameText(name, u"SECTIONPAGE")) {
    // The number within the section is used as stored, while PageNumber counts from 0 and needs
    // the 1 added.
    const int32_t number = curr_page != nullptr && curr_page->FRTFPageNrInSection >= 0
                               ? curr_page->FRTFPageNrInSection
                               : PageNumber + 1;
    return PageNumberOf(E, obj, words, PageNumber, number);
  }
  if (SameText(name, u"NEXTPAGE")) {
    int32_t number;
    // g + 2 is the following page counted from 1: with g at 3 and an offset of 10 the current page
    // is 14 and the next one 15.
    if (E.FOverridePageOffset != 0) {
      number = g + E.FOverridePageOffset + 2;
      if ((E.FOverridePageCount > 0 && number > E.FOverridePageCount) || number > shownCount) {
        number = 0;
      }
    } else if (printing && env != nullptr) {
      // A combined print job counts the pages of the whole job, so the last page of one document
      // can still have a next page.
      const int32_t count =
          env->FCombinedPrintPageCount >= 1 ? env->FCombinedPrintPageCount : shownCount;
      number = env->globale_PrintingPageNr < count ? env->globale_PrintingPageNr + 1 : -1;
    } else {
      // A page that does not exist yet is kept as a negative number, so that the test below can
      // still tell how many digits it would have.
      number = g + 1 < shownCount ? g + 2 : -(g + 2);
    }
    // With g at 9 and ten pages the number is -11, which has two digits and gives four blanks. For
    // g of 0 or more, -(g + 2) is -2 or less, so the 0 and -1 of the other branches do not match
    // and give empty text.
    if (number < 1) return number == -(g + 2) ? Blanks(DigitCount(g + 2)) : UnicodeString();
    return PageNumberOf(E, obj, words, PageNumber, number);
  }
  if (SameText(name, u"PRIORPAGE")) {
    int32_t number;
    if (E.FOverridePageOffset != 0) {
      number = g + E.FOverridePageOffset;
    } else if (printing && env != nullptr) {
      number = env->globale_PrintingPageNr > 1 ? env->globale_PrintingPageNr - 1 : -1;
    } else {
      // No arithmetic is needed: g counts from 0, so it equals the previous page counted from 1.
      // With g at 4 the current page is 5 and the previous one 4.
      number = g > 0 ? g : -1;
    }
    if (number < 1) {
      TZqRTFDataBlock* block = m.Par != nullptr ? m.Par->RTFDataBlock() : nullptr;
      // Outside the body, as in a header, the field keeps room for a number as long as the last
      // page count: 25 pages give four blanks. In the body, or without a paragraph, the text is
      // empty.
      if (block != nullptr && block->Kind() != zqIsBody) return Blanks(DigitCount(shownLast));
      return UnicodeString();
    }
    return PageNumberOf(E, obj, words, PageNumber, number);
  }
  if (SameText(name, u"TEXTNR")) {
    TZqRTFDataBlock* block = m.Par != nullptr ? m.Par->RTFDataBlock() : nullptr;
    return Decimal(block != nullptr ? block->_TextNumber : 0);
  }
  if (SameText(name, u"NUMPAGES")) {
    // An override count goes first, then the count of a combined print job, and after these the
    // counts of the displayed block.
    if (E.FOverridePageCount != 0) {
      return PageNumberOf(E, obj, words, PageNumber, E.FOverridePageCount);
    }
    if (printing && env != nullptr && env->FCombinedPrintPageCount > 0) {
      return PageNumberOf(E, obj, words, PageNumber, env->FCombinedPrintPageCount);
    }
    if (shown == nullptr) return u"99";
    // While the pages are still being built up, the present count can lag behind the last one.
    // With 3 pages done of 40 before, the field is measured as "40".
    if (m.PaintCanvas == nullptr && shownCount < shownLast) {
      return PageNumberOf(E, obj, words, PageNumber, shownLast);
    }
    // The stored parameters are shown only if both counts are 0 and there is something stored. A
    // count that gives no text becomes one blank, so the field does not vanish.
    if (shownLast > 0 || shownCount > 0 || obj->Params().empty()) {
      const UnicodeString text = PageNumberOf(E, obj, words, PageNumber, shownCount);
      return text.empty() ? UnicodeString(u" ") : text;
    }
    return obj->Params();
  }
  if (SameText(name, u"SECTIONPAGES")) {
    TZqRTFSectionProps* section = data->GetSectionProps(SectionID);
    const int32_t count = section != nullptr ? section->PageCount() : 0;
    // Without a section, or before it has pages, two blanks keep the field from collapsing to no
    // width.
    if (count < 1) return u"  ";
    return PageNumberOf(E, obj, words, PageNumber, count);
  }
  if (SameText(name, u"PARNUM")) return Decimal(m.Par != nullptr ? m.Par->ParNr() : 0);
  // The result is not worked out here; the field shows what is stored in its parameters.
  if (SameText(name, u"CALC")) return obj->Params();
  if (SameText(name, u"PAINT_CALC")) {
    UnicodeString text;
    bool useIt = false;
    TZqRTFDataBlock* block = m.Par != nullptr ? m.Par->RTFDataBlock() : nullptr;
    // The engine's event is asked first and the global hook only if the event left the field
    // unhandled. Both receive the paint canvas, which is null during measuring. If neither takes
    // the field, the stored parameters are shown.
    if (E.FOnTextObjectPaintCalc) {
      E.FOnTextObjectPaintCalc(&E, obj, m.Par, curr_page, PageNumber, block, text, m.PaintCanvas,
                               useIt);
    }
    if (!useIt && ZqPaintCalcHook) {
      ZqPaintCalcHook(&E, obj, m.Par, curr_page, PageNumber, block, text, m.PaintCanvas, useIt);
    }
    // Tells MeasureObject to leave the text out of the object's parameters and to skip the font
    // switches.
    paintCalcHandled = useIt;
    return useIt ? text : obj->Params();
  }
  const bool isDate = SameText(name, u"DATE");
  if (isDate || SameText(name, u"TIME")) {
    // MeasureObject writes the shown text back into the parameters, so a locked field keeps the
    // date or time it had when it was last evaluated.
    if ((data->FRTFViewOptions & zqLockDATEandTIME) != 0) return obj->Params();
    return words.DateTimeText(Now(), !isDate);
  }
  if (SameText(name, u"FORMEDITFIELD")) {
    const UnicodeString& params = obj->Params();
    // Cuts off the hint: "Smith@@HINT@@Your name" shows "Smith". Without the marker find gives
    // npos, and substr then returns the whole text.
    return params.substr(0, params.find(u"@@HINT@@"));
  }
  if (SameText(name, u"UNICODEC")) return UnicodeString(1, static_cast<char16_t>(obj->CParam()));
  if (SameText(name, u"FORMCHECKBOX")) {
    // The characters returned for the known states are glyph codes of Wingdings, the font
    // MeasureObject selects for a check box; in another font they would appear as ordinary
    // characters. A parameter that matches no state is returned unchanged.
    const UnicodeString& p = obj->Params();
    if (SameText(p, u"true") || SameText(p, u"t") || SameText(p, u"yes") || p == u"1") {
      return u"\u00FD";
    }
    if (p.empty() || SameText(p, u"false") || SameText(p, u"f") || SameText(p, u"no") ||
        p == u"0") {
      return u"p";
    }
    if (SameText(p, u"on")) return u"\u00A4";
    if (SameText(p, u"off")) return u"\u00A1";
    return p;
  }
  TZqRTFDataBlock* block = m.Par != nullptr ? m.Par->RTFDataBlock() : nullptr;
  const bool inFootnote = block != nullptr && block->Kind() == zqIsFootnote;
  // The number at the head of a footnote's own text: a symbol when its
  // field code names one, else the footnote's number.
  if (SameText(obj->Source(), u"FOOTNR")) {
    // The "f" switch goes on the paint canvas before the symbol is looked up, and even if there is
    // none. The charset is 2 for a symbol font and 1 for others.
    if (m.PaintCanvas != nullptr) {
      const UnicodeString font = words.GetValue(u"f");
      if (!font.empty()) {
        TZqRTFProps* props = data->RTFProps();
        const int32_t charset = TZqRTFProps::_FontIsSymbol(font) ? 2 : 1;
        (void)props;
        E.SetCanvasFontName(m.PaintCanvas, E.MapFontName(font), charset);
      }
    }
    const UnicodeString symbol = words.GetSymbol();
    // A symbol ends the search, and so does a place outside a footnote, where there is no number
    // to show. Inside a footnote without a symbol, control goes on to the numbering below.
    if (!symbol.empty() || !inFootnote) return symbol;
  } else if (SameText(name, u"SYMBOL")) {
    return obj->Params();
  }
  if (inFootnote) {
    if (E.FOnMakeFootnoteNr) return E.FOnMakeFootnoteNr(&E, obj, block->_TextNumber);
    return Decimal(block->_TextNumber);
  }
  // A field this program does not evaluate shows the result the file
  // stored for it; only a field without one shows the placeholder, which
  // never replaces a stored result.
  if (!obj->Params().empty()) return obj->Params();
  placeholder = true;
  return u"*";
}

// Asks the edit-field size events where a field ends; true when one
// answered, with the closing object's width as the distance to that end.
static bool SizeEditField(TObjectMeasure& m, TZqTextObj* closing, TZqTextObj* opening,
                          TCanvas* canvas, int32_t xoff, int32_t xres, int32_t yres, int32_t& w,
                          int32_t& h, int32_t& distance) {
  // Called for the closing marker of an editable merge field. Pixel sizes are turned into twips,
  // 1440 to the inch, before the events see them. Note that h is set to the line height even if no
  // event answers and the method returns false.
  TZqRTFEnginePaint& E = m.E;
  h = canvas->TextHeight(u"Ag");
  int32_t embeddedWidth = 0;
  int32_t length = 0;
  opening->EmbeddedTextWidthAndLength(embeddedWidth, length);
  const int32_t textWidth = MulDiv(embeddedWidth, 1440, xres);
  // Half the width of "Aa" serves as an average character width, so a handler can reckon a field
  // length in characters.
  E._CurrEditFieldGetSizeCharWidth = MulDiv(canvas->TextWidth(u"Aa") / 2, 1440, xres);
  E._CurrEditFieldGetSizeCharHeight = MulDiv(h, 1440, yres);
  E._CurrEditFieldGetSizeTextXOFF = MulDiv(xoff, 1440, xres);
  TZqFieldOptions options;
  TZqTextObj* contained = opening->GetContainedObject(TZqTextObjTypes{zqobjTextObject});
  if (contained != nullptr && contained->IsFORMCHECKBOX()) options.Include(zqFieldHasFORMCHECKBOX);
  TParagraph* par = opening->ParentPar();
  const int32_t pos = opening->ParentPosInPar();
  // The handlers start from the closing marker's present width and may move this value, which is
  // the end of the field in twips.
  int32_t endMark = MulDiv(w, 1440, xres);
  bool handled = false;
  bool locked = false;
  if (E._InternalOnEditFieldGetSize) {
    E._InternalOnEditFieldGetSize(&E, opening->Name(), endMark, options, textWidth, length, par,
                                  pos, opening, handled, locked);
  }
  // The internal event goes first and can keep the public one out by setting locked. Without the
  // lock both run, and the public event gets the end mark as the internal one left it.
  if (!locked && E.FOnEditFieldGetSize) {
    bool answered = false;
    E.FOnEditFieldGetSize(&E, opening->Name(), endMark, options, textWidth, length, par, pos,
                          opening, answered);
    // The separate flag matters here: an unanswered public event does not take back an answer of
    // the internal one.
    handled = handled || answered;
  }
  if (!handled) return false;
  endMark = std::max(0, endMark);
  // The closing marker fills the gap between the contents and the end mark. An end of 2880 twips
  // at 96 pixels per inch is 192 pixels; with contents of 150 the gap is 42. Contents that reach
  // past the end give 0, so the gap is never negative.
  distance = std::max(0, MulDiv(endMark, xres, 1440) - embeddedWidth);
  // The caller adds distance to w at the end, so the marker's own width has to be 0 or the field
  // would end too far to the right.
  w = 0;
  TZqTextObjModes modes = closing->Mode();
  // This mode makes MeasureObject store the final width in the object once distance has been
  // added. The caller clears it earlier in the same pass, so it has to be set here anew each time.
  modes.Include(zqobjUseFixedWidthAndPaintObj);
  closing->SetMode(modes);
  return true;
}

// The page (0-based) of the bookmark an object names in the shown block;
// -1 without one.
static int32_t BookmarkPage(TZqRTFEnginePaint& E, TZqTextObj* obj) {
  TZqRTFDataBlock* block = E.DisplayedText();
  if (block == nullptr) return -1;
  const UnicodeString name = obj->Name_Spaces();
  // Walks the paragraphs in order and stops at the first bookmark of that name, letter case
  // ignored, so the first of several equal names wins.
  for (TParagraph* par = block->FirstPar(); par != nullptr; par = par->Next()) {
    for (size_t i = 0; i < par->_CharObjectIndex.size(); ++i) {
      // An index of 0 marks a character without an object, which spares the lookup for plain text.
      if (par->_CharObjectIndex[i] == 0) continue;
      TZqTextObj* o = par->GetObjectRef(static_cast<int32_t>(i));
      if (o == nullptr || o->ObjType() != zqobjBookmark || o->Mode().Contains(zqobjIsClosing) ||
          CompareText(o->Name_Spaces(), name) != 0) {
        continue;
      }
      // A paragraph can run over several pages, so the page is taken from the line that holds the
      // bookmark, with the line number clamped to the existing lines. A paragraph without lines
      // has only its own page number to offer.
      if (par->LineCount() > 0) {
        const int32_t lin = par->LineOfPos(static_cast<int32_t>(i), false);
        return par->Lines[static_cast<size_t>(std::clamp(lin, 0, par->LineCount() - 1))].PageNum;
      }
      return par->pagenr;
    }
  }
  return -1;
}

// Returns the text to show and gives w and h in pixels, while the object itself keeps its size in
// twips. The text is found first by object type, then handed to the class and text events, then
// measured, and last come class sizes, rotation and added widths. Without a paint canvas the
// results are also written to the object and the paragraph, so a measuring call changes the
// document's state. A null paragraph or a position without an object gives empty text and a size
// of 0.
UnicodeString TZqRTFEnginePaint::MeasureObject(const TZqMeasureObjectMode& MeasureObjectMode,
                                               TParagraph* Par, int32_t posinpar,
                                               int32_t PageNumber, int32_t xoff, int32_t maxx,
                                               int32_t YOff, int32_t maxy, TZqVirtPage* curr_page,
                                               int32_t& w, int32_t& h, TZqTextObj*& PaintObject,
                                               TCanvas* PaintCanvas, int32_t SectionID,
                                               bool& LockWidth) {
  UnicodeString result;
  // Saved before h is cleared; an object whose text turns out to have no width takes this height
  // further down.
  const int32_t incomingH = h;
  w = 0;
  h = 0;
  _CurrPaintedObjPageNumber = PageNumber;
  TObjectLock lock(*this);
  if (Par == nullptr) return result;
  TZqTextObj* obj = Par->GetObjectRef(posinpar);
  if (obj == nullptr) return result;
  // Lets code called from here reach the page. The lock object resets it on every return below.
  _MeasureObjectCurrPage = curr_page;
  TZqRTFDataCollectionBase* data = RTFData();
  TObjectMeasure m(*this, Par, posinpar, PaintCanvas);

  // Images placed relative to the paragraph or the page are left out: their parent page is not set
  // by measuring.
  if (!(obj->ObjType() == zqobjImage && (obj->Mode().Contains(zqobjRelativeToParagraph) ||
                                         obj->Mode().Contains(zqobjRelativeToPage)))) {
    obj->SetParentRTFPage(curr_page != nullptr ? curr_page->GetPageNr() : PageNumber);
  }
  // The page's own resolution goes before the engine's current one. Every conversion below uses
  // these two values, so pixels and twips of one call fit together.
  const int32_t xres = curr_page != nullptr && curr_page->FXPixelsPerInch > 0
                           ? curr_page->FXPixelsPerInch
                           : FCurrentXPixelsPerInch;
  const int32_t yres = curr_page != nullptr && curr_page->FYPixelsPerInch > 0
                           ? curr_page->FYPixelsPerInch
                           : FCurrentYPixelsPerInch;

  // Size to contents, outside painting.
  if (!MeasureObjectMode.Contains(zqMeasureInPaint) && obj->ObjType() == zqobjImage &&
      obj->Mode().Contains(zqobjSizeToContents)) {
    if (TZqObject* embedded = obj->ObjRef()) {
      int32_t cw = 0;
      int32_t ch = 0;
      embedded->GetContentsWH(cw, ch, false);
      if (cw > 0 && ch > 0 && cw != obj->Width() && ch != obj->Height()) {
        obj->SetWidth(cw);
        obj->SetHeight(ch);
        Par->prop.Include(paprMustInit);
        Par->prop.Include(paprMustReformat);
        // Only an image that stands in the text has a place in the line, so a positioned image
        // leaves the character positions alone.
        if (!obj->Mode().Contains(zqobjRelativeToParagraph) &&
            !obj->Mode().Contains(zqobjRelativeToPage) && posinpar < Par->CharCount &&
            static_cast<size_t>(posinpar) < Par->CharPos.size()) {
          TZqCharPos cp = Par->CharPos[static_cast<size_t>(posinpar)];
          // The position entry holds 16-bit pixels, hence the clamp before the cast; a larger
          // value would wrap round to a small one.
          cp.Height = static_cast<uint16_t>(std::clamp(MulDiv(ch, yres, 1440), 0, 0xFFFF));
          cp.Width = static_cast<uint16_t>(std::clamp(MulDiv(cw, xres, 1440), 0, 0xFFFF));
          Par->CharPos.Set(static_cast<size_t>(posinpar), cp);
          if (static_cast<size_t>(posinpar + 1) < Par->CharPos.size()) {
            Par->CharPos.SetMember(static_cast<size_t>(posinpar + 1), &TZqCharPos::xoff, cp.Width);
          }
        }
      }
    }
  }

  if (FOnMeasureObjectEvent) {
    // The canvas is made ready before the event so that the handler can measure with the
    // attributes of the run.
    TCanvas* ref = m.Prepare();
    bool handled = false;
    FOnMeasureObjectEvent(this, Par, posinpar, PageNumber, xoff, maxx, YOff, maxy, curr_page, w, h,
                          PaintObject, PaintCanvas, SectionID, LockWidth, ref, result, handled);
    // A handled event has the last word: its w, h and text go straight to the caller, and nothing
    // is stored in the object by this method.
    if (handled) return result;
    // The handler receives the paragraph and may change what stands at this position, so the
    // earlier pointer is not used any further.
    obj = Par->GetObjectRef(posinpar);
    if (obj == nullptr) return result;
  }

  // These three stay apart from w and h until the very end, because they are added after a rotated
  // object has had its sides swapped.
  int32_t distance = 0;
  int32_t extraWidth = 0;
  int32_t extraHeight = 0;
  TZqTextObjectClass* cls = nullptr;
  TObject* editor = dynamic_cast<TObject*>(OwnerControl());
  if (TZqTextObjectClasses* classes = ZqTextObjectClasses()) {
    cls = classes->Find(editor, this, obj);
    // A class with neither handler is treated as no class. Otherwise its mere presence would send
    // the object through the text measuring meant for classes and text events.
    if (cls != nullptr && !cls->FOnObjectClassCalcSize && !cls->FOnObjectClassGetText) {
      cls = nullptr;
    }
  }

  const uint32_t formatOptions = data->FormatOptions();
  const uint32_t formatOptionsEx2 = data->FormatOptionsEx2();
  const bool insertPointsHidden = FCurrentHiddenAtttrFlags.Contains(zqInsertpoints);
  bool paintCalcHandled = false;
  bool checkBox = false;
  // Records that an event supplied the height, so that an answer of 0 is not taken for a missing
  // height and replaced.
  bool eventHeight = false;
  // Paired marker objects show as code text only while their codes are
  // shown; they never paint as objects.
  auto showCode = [&](bool shown, TZqSpecialCharacterAttrKind kind) {
    // While the codes are not shown the text stays empty, and an empty text is measured with no
    // width, so the marker takes no room in the line.
    if (shown) {
      result = BuildCodeText(m, obj, kind);
      SetPaintCharset(PaintCanvas, 1);
    }
    PaintObject = nullptr;
  };
  switch (obj->ObjType()) {
    case zqobjTextObject: {
      const TZqWordCommands words(obj->Source());
      bool placeholder = false;
      result = FieldText(m, obj, words, PageNumber, curr_page, SectionID, paintCalcHandled,
                         placeholder);
      checkBox = SameText(obj->Name(), u"FORMCHECKBOX");
      const bool editField = SameText(obj->Name(), u"FORMEDITFIELD");
      // Check boxes and edit fields stay out of this block because their shown text is not their
      // stored value. Writing it back would replace "true" by a glyph code, or cut the hint off an
      // edit field.
      if (!checkBox && !editField) {
        // IParam is a width in twips: 1440 at 96 pixels per inch gives 96. Once w is above 0, the
        // default measuring below no longer takes the width of the text; a text event or class
        // still starts over from -1.
        if (obj->IParam() > 0 && MulDiv(w, 1440, xres) < obj->IParam()) {
          w = MulDiv(obj->IParam(), xres, 1440);
        }
        if (paintCalcHandled) {
          PaintObject = nullptr;
          break;
        }
        // The shown text becomes the stored result, which later calls fall back on. The
        // placeholder is kept out, since a stored "*" would from then on pass for a real result.
        if (!result.empty() && !placeholder) obj->SetParams(result);
      }
      const UnicodeString fontName = checkBox ? UnicodeString(u"Wingdings") : words.GetValue(u"f");
      if (TCanvas* canvas = m.Prepare()) {
        if (!fontName.empty()) {
          TZqRTFProps* props = data->RTFProps();
          // The name alone may show that a font is a symbol font; if not, the document's font
          // table is searched for an entry of that name with the symbol flag.
          bool symbol = TZqRTFProps::_FontIsSymbol(fontName);
          if (props != nullptr) {
            for (int32_t i = 0; i < props->FontMaxAnz() && !symbol; ++i) {
              if (CompareText(props->GetFontName(i), fontName) == 0) {
                symbol = props->GetFontIsSymbol(i);
              }
            }
          }
          SetCanvasFontName(canvas, MapFontName(fontName), symbol ? 2 : 1);
        }
        float size = 0;
        // A size that cannot be read counts as 0, and the font height of the run stays in force.
        try {
          size = words.GetValueF(u"s");
        } catch (const Exception&) {
          size = 0;
        }
        if (size > 0) {
          // The size is in points, 72 to the inch: 12 points at 96 pixels per inch and a scale of
          // 1 give 16. The minus sign asks for the height of the characters themselves, without
          // internal leading.
          canvas->Font().SetHeight(-static_cast<int32_t>(
              std::lround(static_cast<long double>(size) * FCurrentResizing * yres / 72)));
        }
      }
      PaintObject = nullptr;
      break;
    }
    case zqobjFootnote:
      // A footnote with a mark of its own shows the mark, not a number.
      result = obj->GetExtraProp(ZqFootnoteMarkProp);
      // The empty branch keeps the mark just read. Without a mark, a CParam other than 0 is the
      // number to show; at 0 the parameters are shown as they are.
      if (!result.empty()) {
      } else if (obj->CParam() != 0) {
        result = FootnoteNumberText(obj->Params(), obj->CParam());
      } else {
        result = obj->Params();
      }
      PaintObject = nullptr;
      break;
    case zqobjMergeField:
      // Such a field is flattened to nothing: the object and its character position both get a
      // width of 0, so the line layout and the object agree.
      if (obj->Name() == u"__TOC__" || insertPointsHidden) {
        obj->SetWidth(0);
        obj->SetHeight(0);
        if (posinpar < static_cast<int32_t>(Par->CharPos.size())) {
          Par->CharPos.SetMember(static_cast<size_t>(posinpar), &TZqCharPos::Width, 0);
        }
        Par->prop.Exclude(paprMustInit);
      } else {
        result = BuildCodeText(m, obj, zqInsertpoints);
        SetPaintCharset(PaintCanvas, 1);
      }
      PaintObject = nullptr;
      break;
    case zqobjHyperlink:
      showCode((formatOptions & zqShowHyperlinkCodes) != 0, zqHyperlink);
      break;
    case zqobjBookmark:
      showCode((formatOptions & zqShowBookmarkCodes) != 0, zqBookmarkedText);
      break;
    case zqobjTextProtection:
      showCode((formatOptionsEx2 & zqfShowProtectionObjects) != 0, zqProtectedText);
      break;
    case zqobjSPANStyle:
      showCode((formatOptions & zqShowSPANCodes) != 0, zqSPANStyle);
      break;
    case zqobjCode:
      if ((formatOptionsEx2 & zqfCodeObjectAsXMLTags) != 0) {
        // The bracket forms show how markers pair: an opening object named x gives "  [x[", its
        // closing one "]x] " and a single one " [x] ".
        if (obj->Mode().Contains(zqobjIsOpening)) {
          result = u"  [" + obj->Name() + u"[";
        } else if (obj->Mode().Contains(zqobjIsClosing)) {
          result = u"]" + obj->Name() + u"] ";
        } else {
          result = u" [" + obj->Name() + u"] ";
        }
        SetPaintCharset(PaintCanvas, 1);
      }
      PaintObject = nullptr;
      break;
    case zqobjReference: {
      const int32_t page = BookmarkPage(*this, obj);
      // The page is kept counting from 0, with -1 for a bookmark that was not found, while the
      // text counts from 1: page 4 shows "5".
      obj->SetCParam(page);
      if (page < 0) {
        // Source holds the number written by the last successful search, so a reference whose
        // bookmark is gone goes on showing it.
        result = obj->Source();
      } else {
        result = Decimal(page + 1);
        obj->SetSource(result);
      }
      PaintObject = nullptr;
      break;
    }
    case zqobjImage:
      w = MulDiv(obj->Width(), xres, 1440);
      h = MulDiv(obj->Height(), yres, 1440);
      // The object passed back here is the one to be painted; the text-like types above set this
      // to null instead.
      PaintObject = obj;
      break;
    case zqobjHorizontalLine: {
      w = 36;
      h = obj->Height() > 0 ? MulDiv(obj->Height(), yres, 1440) : MulDiv(36, xres, 1440);
      if (PaintCanvas != nullptr) {
        TColor color = clBlack;
        // A style decides alone once there is one: without a usable foreground colour it gives
        // black and IParam is not consulted. IParam is the colour for a line without a style, with
        // 0 giving black as well.
        if (TZqTextStyle* style = obj->Style()) {
          int32_t value = 0;
          color = style->AGet(ZqAT_FGColor, value) && value != 0x1FFFFFFF ? value : clBlack;
        } else if (obj->IParam() != 0) {
          color = obj->IParam();
        }
        PaintCanvas->Brush().SetColor(color);
      }
      break;
    }
    default:
      break;
  }

  bool classHandled = false;
  if (cls != nullptr && cls->FOnObjectClassGetText) {
    // The handler works on a copy, and the copy is taken over whether or not it reports the object
    // as handled. The report only decides if the text event and its measuring are skipped.
    UnicodeString text = result;
    cls->FOnObjectClassGetText(editor, this, MeasureObjectMode, cls, obj, text, curr_page,
                               classHandled);
    result = text;
  }
  const TZqTextObjType type = obj->ObjType();
  const bool namesShownMerge = type == zqobjMergeField && _sf;
  if (!classHandled && !checkBox && (cls != nullptr || FOnTextObjGetText) && type != zqobjImage &&
      type != zqobjHyperlink && type != zqobjHorizontalLine && !namesShownMerge) {
    TCanvas* canvas = m.Prepare();
    // Text in a hidden run takes no width, and the text event is not asked.
    if (m.Hidden) {
      w = 0;
    } else {
      // The value -1 means not answered. A handler that sets 0 or more has decided the size, and a
      // side left at -1 is measured from the text. With a class but no event, both sides are
      // measured.
      w = -1;
      h = -1;
      if (FOnTextObjGetText) {
        FOnTextObjGetText(PaintCanvas != nullptr ? PaintCanvas : canvas, obj, result, w, h,
                          PaintObject, xres, yres);
      }
      if (w >= 0) {
        // The default measuring further down respects this, so a width of 0 set by the event is
        // not replaced by the text width.
        LockWidth = true;
      } else {
        w = canvas != nullptr ? canvas->TextWidth(result) : 0;
      }
      if (h >= 0) {
        eventHeight = true;
      } else {
        h = w >= 1 && canvas != nullptr ? canvas->TextHeight(u"Ag") : incomingH;
      }
    }
  }
  if (type == zqobjHyperlink && FOnHyperlinkObjGetText) {
    // Hyperlinks follow the same -1 convention as above, but their event is asked only while the
    // codes are shown; otherwise the marker has no width.
    if ((formatOptions & zqShowHyperlinkCodes) != 0) {
      TCanvas* canvas = m.Prepare();
      w = -1;
      h = -1;
      FOnHyperlinkObjGetText(PaintCanvas != nullptr ? PaintCanvas : canvas, obj, result, w, h,
                             PaintObject, xres, yres);
      if (w >= 0) {
        LockWidth = true;
      } else {
        w = canvas != nullptr ? canvas->TextWidth(result) : 0;
      }
      if (h >= 0) {
        eventHeight = true;
      } else {
        h = w >= 1 && canvas != nullptr ? canvas->TextHeight(u"Ag") : incomingH;
      }
    } else {
      w = 0;
    }
  }

  if (PaintCanvas == nullptr) {
    TZqTextObjModes modes = obj->Mode();
    // The mode of an earlier pass is dropped first, so a field whose size event no longer answers
    // loses its fixed width.
    modes.Exclude(zqobjUseFixedWidthAndPaintObj);
    obj->SetMode(modes);
    if (type == zqobjMergeField && obj->Mode().Contains(zqobjIsOpening) &&
        obj->Mode().Contains(zqobjWithinEditable)) {
      // The opening marker hands its editable state on to its closing one, which is measured later
      // in the text.
      if (TZqTextObj* closing = obj->EndTag()) {
        TZqTextObjModes closingModes = closing->Mode();
        closingModes.Include(zqobjWithinEditable);
        closing->SetMode(closingModes);
      }
    }
    bool editFieldSized = false;
    if (type == zqobjMergeField && obj->Mode().Contains(zqobjIsClosing) &&
        (_InternalOnEditFieldGetSize || FOnEditFieldGetSize)) {
      TZqTextObj* opening = obj->StartTag();
      // The opening marker decides whether the field is editable. Without one, or outside an
      // editable field, the canvas stays null and the size events are not asked.
      TCanvas* canvas = opening != nullptr && opening->Mode().Contains(zqobjWithinEditable)
                            ? m.Prepare()
                            : nullptr;
      if (canvas != nullptr) {
        editFieldSized = SizeEditField(m, obj, opening, canvas, xoff, xres, yres, w, h, distance);
      }
    }
    if (editFieldSized) {
      // The field ends at the answered end mark.
    } else if (type == zqobjMergeField && insertPointsHidden) {
      w = 0;
    } else if (type == zqobjMergeField || type == zqobjTextObject || type == zqobjReference ||
               type == zqobjFootnote || type == zqobjCode || type == zqobjHyperlink ||
               type == zqobjBookmark || type == zqobjTextProtection || type == zqobjSPANStyle) {
      // Empty text needs no canvas, so the attributes are not set for markers that show nothing.
      TCanvas* canvas = result.empty() ? nullptr : m.Prepare();
      // Only a width that nobody has set is measured: a locked width or one already above 0, such
      // as the one from IParam, stays.
      if (!result.empty() && !LockWidth && w == 0)
        w = canvas != nullptr ? canvas->TextWidth(result) : 0;
      obj->SetWidth(MulDiv(w, 1440, xres));
      if (!result.empty() && h == 0 && !eventHeight) {
        // Without a canvas a height of 10 pixels is assumed, so that text does not end up with no
        // height.
        h = canvas != nullptr ? canvas->TextHeight(result) : 10;
      }
      obj->SetHeight(MulDiv(h, 1440, yres));
      Par->prop.Exclude(paprMustInit);
    }
  } else if (type == zqobjMergeField && insertPointsHidden) {
    // Painting does not measure again, so the text itself is removed to keep hidden insert points
    // off the page.
    result.clear();
  }

  if (cls != nullptr && cls->FOnObjectClassCalcSize) {
    // Runs after the default measuring, so the handler is given the sizes found so far, and before
    // rotation, so it works with the unrotated sides.
    cls->FOnObjectClassCalcSize(editor, this, m.Prepare(), MeasureObjectMode, cls, obj, xoff, xres,
                                yres, distance, w, extraWidth, h, extraHeight);
  }
  // A text of 100 by 20 pixels turned by a quarter takes 20 by 100 in the line. The additions
  // below come after the swap and so apply along the line, not along the text.
  if (obj->RenderMode().Contains(zqTextRotate90) || obj->RenderMode().Contains(zqTextRotate270)) {
    std::swap(w, h);
  }
  w += distance + extraWidth;
  h += extraHeight;
  // Brings the stored width up to date after distance was added. The gap of 42 pixels from the
  // edit field example is stored as 630 twips at 96 pixels per inch.
  if (obj->Mode().Contains(zqobjUseFixedWidthAndPaintObj)) {
    obj->SetWidth(MulDiv(w, 1440, xres));
    Par->prop.Exclude(paprMustInit);
  }
  return result;
}
