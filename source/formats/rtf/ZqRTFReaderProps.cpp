// Property words of the RTF reader: character formatting, paragraph
// formatting (indents, alignment, spacing, keep rules, tabs, borders and
// shading) and the generated characters and objects.
#include <algorithm>
#include <cstdlib>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "source/formats/rtf/ZqRTFReader.h"
#include "source/formats/rtf/ZqRTFReaderBorderSides.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqDropCap.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextStyleCells.h"

namespace {

// The 24-bit values an attribute cell holds.
constexpr int32_t kMaxCellValue = 8388607;
// The range is symmetric, so a value keeps its sign when it is cut: 9000000 becomes 8388607 and
// -9000000 becomes -8388607.
int32_t ClampCell(int32_t v) { return std::clamp(v, -kMaxCellValue, kMaxCellValue); }

// The largest value a character attribute keeps (16 bits, 65535 reserved).
constexpr int32_t kMaxCharValue = 65534;

}  // namespace

// ============================================================ attribute ops

bool TZqRTFReader::IsTableOrRow(const TParagraph* par) const {
  // A null paragraph counts as neither, so a true result also tells the caller that the pointer
  // may be dereferenced, while a false one does not.
  return par != nullptr &&
         (par->ParagraphType() == zqIsTable || par->ParagraphType() == zqIsTableRow);
}

// The paragraph that paragraph properties read now belong to: none for a
// table or row, and none for a cell's paragraph that \par has ended (the
// properties are the next paragraph's, made when its text comes).
TParagraph* TZqRTFReader::ParagraphTakingProps() const {
  if (FCurrentParagraph == nullptr || IsTableOrRow(FCurrentParagraph) || CellParagraphEnded()) {
    return nullptr;
  }
  return FCurrentParagraph;
}

// Writes twice: to the paragraph being read, if it takes properties, and always to the group
// state, from which paragraphs begun later carry the value on. Writing only one of them would let
// the current paragraph and the following ones differ.
void TZqRTFReader::ParSet(int32_t code, int32_t value) {
  value = ClampCell(value);
  if (TParagraph* par = ParagraphTakingProps()) par->ASet(code, value);
  FStack->ASet(code, value);
}

// Like ParSet, but for cells made of flags: the new bits join those already there, so border sides
// or paragraph flags read one after another add up.
void TZqRTFReader::ParAdd(int32_t code, int32_t bits) {
  if (TParagraph* par = ParagraphTakingProps()) par->ASetAdd(code, bits);
  FStack->ASetAdd(code, bits);
}

// Takes the value out of both the paragraph and the group state, so that the paragraph style
// decides it again.
void TZqRTFReader::ParDel(int32_t code) {
  if (TParagraph* par = ParagraphTakingProps()) par->ADel(code);
  FStack->ADel(code);
}

// Returns the bits that the style both decides (mask) and switches on. A 0 bit therefore means
// either "off" or "not decided". With mask 3 and on-bits 1 the result is 1; if either cell is
// absent it is 0.
int32_t TZqRTFReader::StyleCharBits(TZqTextStyle* style) {
  if (style == nullptr) return 0;
  TZqCharAttr props;
  style->AGetCharProps(props, true, true);
  if (!props.Has(ZqAT_CharStyleON) || !props.Has(ZqAT_CharStyleMask)) return 0;
  return props.Value(ZqAT_CharStyleON) & props.Value(ZqAT_CharStyleMask);
}

// True if the paragraph style already yields this value without help. A code that the style chain
// does not set counts as 0, so asking for 0 matches there too. Style number 0 means no style, and
// then the answer is false even for 0.
bool TZqRTFReader::StyleGives(int32_t code, int32_t value) {
  TZqTextStyle* base = FStack->BaseStyleNr() != 0 ? FStack->ABaseStyle() : nullptr;
  return base != nullptr && base->AGetDefInherited(code, 0) == value;
}

// Stores a value that may be the default one, choosing between three ways. A value the style gives
// anyway is deleted, so the paragraph keeps following its style. A value that contradicts one set
// in the style needs a plain ASet, so that it overrides: with a style alignment of 2, a 0 read
// here is stored as an explicit 0. Otherwise ASetNeutral is used.
void TZqRTFReader::ParSetNeutral(int32_t code, int32_t value) {
  value = ClampCell(value);
  if (StyleGives(code, value)) {
    ParDel(code);
    return;
  }
  TZqTextStyle* base = FStack->BaseStyleNr() != 0 ? FStack->ABaseStyle() : nullptr;
  int32_t styleValue = 0;
  const bool overrides = base != nullptr && base->AGet(code, styleValue) && styleValue != value;
  // This tests the current paragraph itself, not ParagraphTakingProps: after an ended cell
  // paragraph the same choice is made, but par is null and only the group state receives the
  // value.
  if (FCurrentParagraph != nullptr && !IsTableOrRow(FCurrentParagraph)) {
    TParagraph* par = ParagraphTakingProps();
    if (overrides) {
      if (par != nullptr) par->ASet(code, value);
      FStack->ASet(code, value);
    } else {
      if (par != nullptr) par->ASetNeutral(code, value);
      FStack->ASetNeutral(code, value);
    }
    return;
  }
  // With no paragraph, or with a table or row current, only the group state is written.
  if (FStack->ParNrStyle == 0) {
    FStack->ASetNeutral(code, value);
  } else {
    FStack->ASet(code, value);
  }
}

// The variant for words read while a table or row is current: it touches the group state alone and
// never a paragraph.
void TZqRTFReader::GroupNeutral(int32_t code, int32_t value) {
  value = ClampCell(value);
  // What the style chain gives, its default included, stays the style's,
  // as in ParSetNeutral: the paragraph read after a table must go on
  // following its style.
  if (StyleGives(code, value)) {
    FStack->ADel(code);
    return;
  }
  TZqTextStyle* base = FStack->BaseStyleNr() != 0 ? FStack->ABaseStyle() : nullptr;
  if (base == nullptr) {
    FStack->ASetNeutral(code, value);
  } else {
    FStack->ASet(code, value);
  }
}

// ================================================================ dispatch

void TZqRTFReader::ReadProperty(int32_t ActionID, int32_t Value, bool SectionDefault) {
  // Recorded before anything else, so words in skipped destinations count as the last word too.
  lastTagActionID = ActionID;
  if (FStack->FDestination == rdsSkip) {
    // Binary data must be consumed even in skipped text, because its raw bytes may look like
    // braces or control words to the parser.
    if (ActionID == 1) ReadBinary(Value);
    return;
  }
  // Any word other than \par (318) ends the state "the last word was \par". The handler of 318
  // sets it again after ending the paragraph.
  if (ActionID != 318) FLastWasPar = false;
  try {
    switch (ActionID) {
      case 1:
        ReadBinary(Value);
        return;
      case 542:
        // \ansicpg: the code page of 8-bit text where no font and no
        // "-codepage" decides.
        if (Value > 0 && Value <= 65535 && IsValidCodePage(static_cast<uint32_t>(Value))) {
          // Remembered even when the code page option wins, since DocumentCodePage and later font
          // changes may still need the document's own page.
          FAnsiCodePage = Value;
          if (!(HasOptCodePage && FOptCodePage >= 1)) {
            SetCurrentCodePage(Value);
            // All open groups get the new page, not just the innermost, so that closing a group
            // does not bring the former page back.
            for (auto& group : FGroups) group->FCurrentCodePage = FCurrentCodePage;
          }
        }
        return;
      case 595:
        // \cpg: the code page of a font's text, over its charset's.
        if (FStack->FDestination == rdsFontTbl && Value > 0 && Value <= 65535 &&
            IsValidCodePage(static_cast<uint32_t>(Value))) {
          FFontTbl.aktCodePage = Value;
        }
        return;
      case 543:
        // The count is held by the reader and by the group; both must change together.
        // Out-of-range counts are cut to 0..255.
        FUNICharCount = std::clamp(Value, 0, 255);
        FStack->FUNICharCount = FUNICharCount;
        return;
      default:
        break;
    }
    // The order of these tests is the routing rule: the fixed number ranges claim a word first,
    // then ReadDocumentProperty may accept it by returning true, and whatever is left goes to
    // ReadParagraphProperty, which drops numbers it does not know. A new word must therefore be
    // kept out of the ranges of the earlier branches.
    if ((ActionID >= 5 && ActionID <= 25) || ActionID == 44 || ActionID == 45 || ActionID == 569 ||
        ActionID == 571 || ActionID == 572 || ActionID == 574 ||
        (ActionID >= 578 && ActionID <= 584)) {
      ReadCharacterProperty(ActionID, Value);
    } else if ((ActionID >= 58 && ActionID <= 66)) {
      ReadBorderProperty(ActionID, Value);
    } else if ((ActionID >= 295 && ActionID <= 315) || ActionID == 319 || ActionID == 320 ||
               ActionID == 323 || ActionID == 324) {
      ReadPageProperty(ActionID, Value, SectionDefault);
    } else if (IsTableAction(ActionID)) {
      ReadTableProperty(ActionID, Value);
    } else if (ReadDocumentProperty(ActionID, Value)) {
      // Fonts, colours, styles, lists, fields, pictures and shapes.
    } else {
      ReadParagraphProperty(ActionID, Value);
    }
  } catch (const Exception& e) {
    // The file caused it: reported, and the reading goes on.
    Problem(e.Message() + u" at " + IntToStr(GetReadPosition()));
  }
}

// ============================================================== characters

void TZqRTFReader::ReadCharacterProperty(int32_t ActionID, int32_t Value) {
  // While a style is being defined, FReadingStyle is set and the words change that style;
  // otherwise they change the attributes of the text to come. The two helpers below hide this
  // difference from most cases.
  TZqTextStyle* style = FReadingStyle;
  auto setValue = [&](int32_t code, int32_t value) {
    if (style != nullptr) {
      // A negative value means "remove the attribute" in both branches, which is why callers pass
      // -1 to clear something.
      if (value < 0) {
        style->ADel(code);
      } else {
        style->ASet(code, ClampCell(value));
      }
    } else {
      FAttrInterface->WriteValue(code, value < 0 ? -1 : std::min(value, kMaxCharValue));
    }
  };
  auto setBits = [&](int32_t bits, bool on) {
    if (style != nullptr) {
      style->ASetCharStyle(on, bits);
      return;
    }
    // The first argument names the bits being decided and the second their state, so switching off
    // is recorded as a decision and can override a style.
    FAttrInterface->SetCharStyles(bits, on ? bits : 0);
    // Bits that the paragraph style already gives as asked are left to the
    // style, like the paragraph values of StyleGives.
    TZqTextStyle* base = FStack->BaseStyleNr() != 0 ? FStack->ABaseStyle() : nullptr;
    // The whole request must match: when several bits are asked for at once, one that differs from
    // the style keeps all of them as explicit attributes.
    if (base == nullptr || (StyleCharBits(base) & bits) != (on ? bits : 0)) {
      return;
    }
    TZqCharAttr ca;
    FAttrInterface->GetCA(ca);
    // Only the bits of this request lose their decision. With mask 5, on-bits 4 and a request for
    // bit 1, mask 4 and on-bits 4 remain. When no bit is left, both cells go, as they are
    // meaningful only as a pair.
    const int32_t mask = ca.Value(ZqAT_CharStyleMask) & ~bits;
    if (mask == 0) {
      ca.Remove(ZqAT_CharStyleMask);
      ca.Remove(ZqAT_CharStyleON);
    } else {
      ca.Set(ZqAT_CharStyleMask, mask);
      ca.Set(ZqAT_CharStyleON, ca.Value(ZqAT_CharStyleON) & mask);
    }
    FAttrInterface->SetCA(ca);
  };
  // In a definition a value of 1 or more switches a bit on; in text any
  // value but 0.
  const bool on = style != nullptr ? Value >= 1 : Value != 0;
  // The option affects text only; style definitions still receive their font styles.
  const bool fontStylesIgnored = style == nullptr && FOptIgnoreFontStyle;
  switch (ActionID) {
    case 5:  // \plain
      // \plain inside a font or colour table returns to normal text. This comes before the style
      // check, so it happens during a style definition as well.
      if (FStack->FDestination == rdsFontTbl || FStack->FDestination == rdsColorTable) {
        FStack->FDestination = rdsNorm;
      }
      if (style != nullptr) return;
      FLoadAsDeletedText = false;
      // The starting attributes are restored first; the document's default font and size are then
      // laid over them, so this order matters.
      FAttrInterface->SetCA(FStartCharAttrs);
      if (!FOptIgnoreFonts) {
        if (FDefaultFontNr >= 0) FAttrInterface->WriteValue(ZqAT_CharFont, FDefaultFontNr);
        // The default size is kept in hundredths of a point: 1200 gives 12.0.
        if (FDefaultFontSize > 0) {
          FAttrInterface->SetFontSize(static_cast<float>(FDefaultFontSize) / 100.0f);
        }
        // The default font is the font in force: its charset decides the
        // code page of 8-bit text again.
        if (FFontTbl.Has(FDeffNumber)) {
          const int32_t page = FFontTbl.CodePage[static_cast<size_t>(FDeffNumber)];
          const bool optionPage = HasOptCodePage && FOptCodePage >= 1;
          // Order of precedence: the code page option, then the page of the default font, then
          // that of the document. The group gets a copy, so the reader and the group agree.
          SetCurrentCodePage(optionPage ? FOptCodePage : page > 0 ? page : DocumentCodePage());
          FStack->FCurrentCodePage = FCurrentCodePage;
        }
      }
      return;
    case 6:
      if (!fontStylesIgnored) setBits(ZqStyleBit(afsBold), on);
      return;
    case 7:
      if (!fontStylesIgnored) setBits(ZqStyleBit(afsItalic), on);
      return;
    case 8:
      // Switching off works even when font styles are ignored, and also drops the underline
      // colour.
      if (Value == 0) {
        setBits(ZqStyleBit(afsUnderline), false);
        setValue(ZqAT_UnderlineMode, 200);
        setValue(ZqAT_UnderlineColor, -1);
      } else if (!fontStylesIgnored) {
        // A mode left by an earlier underline word is removed first, so that the plain underline
        // bit alone decides.
        setValue(ZqAT_UnderlineMode, -1);
        setBits(ZqStyleBit(afsUnderline), true);
      }
      return;
    case 9:
      if (!fontStylesIgnored) setValue(ZqAT_UnderlineMode, Value);
      return;
    case 10:
      setValue(ZqAT_UnderlineColor, Value == 0 && style == nullptr ? -1 : MapColor(Value));
      return;
    case 11:
      SelectFont(Value);
      return;
    case 12:  // \fcharset: only the font table has a use for it
      if (FStack->FDestination == rdsFontTbl) FFontTbl.aktCharset = Value;
      return;
    case 13:
      // Sizes that are not positive, or beyond 999.5 points, are ignored.
      if (Value <= 0 || Value > 1999 || FOptIgnoreFontSize) return;
      if (style != nullptr) {
        // The word counts half points. A style stores hundredths of a point, while SetFontSize
        // takes points: 24 becomes 1200 here and 12.0 in the text branch.
        style->ASet(ZqAT_CharFontSize, Value * 50);
      } else {
        FAttrInterface->SetFontSize(static_cast<float>(Value) / 2.0f);
      }
      return;
    case 14:
      setValue(ZqAT_CharColor, MapColor(Value));
      return;
    case 15: {
      // Colour 0 of the table is "automatic": no background.
      const int32_t index = MapColor(Value);
      setValue(ZqAT_CharBGColor, index == 0 ? -1 : index);
      return;
    }
    case 16: {
      // The old value is read first so that the other effect bits survive. If nothing is stored it
      // stays 0, and a result of 0 removes the attribute instead of storing it.
      int32_t effect = 0;
      if (style != nullptr) {
        style->AGet(ZqAT_CharEffect, effect);
      } else {
        FAttrInterface->ReadValue(ZqAT_CharEffect, effect);
      }
      effect = on ? (effect | 0x40) : (effect & ~0x40);
      setValue(ZqAT_CharEffect, effect == 0 ? -1 : effect);
      return;
    }
    case 17:
      if (!FOptNoafsProtected) setBits(ZqStyleBit(afsProtected), on);
      return;
    case 18:
      setBits(ZqStyleBit(afsHidden), on);
      return;
    case 19:
      setBits(ZqStyleBit(afsSuper) | ZqStyleBit(afsSub), false);
      return;
    case 20:
      // Superscript and subscript exclude each other, so the opposite bit is cleared before this
      // one is set. Switching one off leaves the other alone.
      if (on) setBits(ZqStyleBit(afsSub), false);
      setBits(ZqStyleBit(afsSuper), on);
      return;
    case 21:
      if (on) setBits(ZqStyleBit(afsSuper), false);
      setBits(ZqStyleBit(afsSub), on);
      return;
    case 22:
    case 23: {
      // Raised by n: n (0..32767); lowered by n: 32768 + n. A negative
      // number moves the other way; numbers from 32768 on store 0.
      const bool up = ActionID == 22;
      // Examples: raised by 6 gives 6, lowered by 6 gives 32774, raised by -6 gives 32774 and
      // lowered by -6 gives 6. The lower limit is tested before the sign is turned, so the
      // smallest integer cannot overflow.
      int32_t level = 0;
      if (Value >= 0 && Value < 32768) {
        level = up ? Value : 32768 + Value;
      } else if (Value < 0) {
        const int32_t n = Value < -32767 ? 32767 : -Value;
        level = up ? 32768 + n : n;
      }
      setValue(ZqAT_CharLevel, level);
      return;
    }
    case 24:
    case 25:
      // A 0 on either of the two words clears both kinds of strike-out; a value other than 0
      // replaces one kind by the other.
      if (Value == 0) {
        setBits(ZqStyleBit(afsStrikeOut) | ZqStyleBit(afsDoubleStrikeOut), false);
      } else {
        const int32_t onBit = ZqStyleBit(ActionID == 24 ? afsStrikeOut : afsDoubleStrikeOut);
        const int32_t offBit = ZqStyleBit(ActionID == 24 ? afsDoubleStrikeOut : afsStrikeOut);
        setBits(offBit, false);
        setBits(onBit, true);
      }
      return;
    case 569:
      if (style == nullptr)
        FAttrInterface->WriteValue(ZqAT_CharSpacing, ZqEncodeCharSpacing(Value));
      return;
    case 572:
      FLastWasHyphen = true;
      return;
    case 574:
      setBits(ZqStyleBit(afsUppercaseStyle), on);
      return;
    case 583:
      setBits(ZqStyleBit(afsLowercaseStyle), on);
      return;
    case 584:
      setBits(ZqStyleBit(afsSmallCaps), on);
      return;
    case 44: {
      // Indexed by the value itself: 1 is the en dash, 2 the em dash and 3 the bullet. Entry 0 is
      // a filler that the range check keeps from being used.
      static constexpr int32_t kChars[4] = {0, 0x2013, 0x2014, 0x2022};
      if (Value < 1 || Value > 3) return;
      // Like any object: never into a table or row, which hold no text.
      PrepareForObject();
      if (TZqTextObj* obj = AppendTextObject(zqobjTextObject, u"UNICODEC", false, false, u"")) {
        obj->SetCParam(kChars[Value]);
      }
      return;
    }
    case 45:
      // Inside the footnote's own text the number is the footnote's: it is
      // not part of that text.
      if (FStack->FDestination == rdsFootnote) return;
      OutputChar('#', false);
      // The pending run must reach the paragraph before CharCount is read, or the position would
      // not be that of the mark. If five characters stood before it, the count is now 6 and the
      // mark is at 5.
      FlushRun();
      // The footnote that follows may take this mark.
      FChftnPar = FCurrentParagraph;
      FChftnPos = FCurrentParagraph != nullptr ? FCurrentParagraph->CharCount - 1 : -1;
      return;
    case 571: {
      if (FStack->FDestination != rdsNorm) return;
      // Values up to 3, including 0 and negative ones, give a date, 4 gives the time and anything
      // above the page number.
      const char16_t* name = Value <= 3 ? u"DATE" : Value == 4 ? u"TIME" : u"PAGE";
      PrepareForObject();
      AppendTextObject(zqobjTextObject, name, false, false, u"");
      return;
    }
    case 578:
      // Offset, colour and width only wait here; the line object is made by words 581 and 582, so
      // these words must come before it.
      FHzLineOffset = Value;
      return;
    case 579:
      FHzLineColor = Value;
      return;
    case 580:
      FHzLineWidth = Value;
      return;
    case 581:
    case 582: {
      if (FStack->FDestination != rdsNorm) return;
      PrepareForObject();
      // Word 581 has a unit 20 times as large as that of 582: a 3 becomes 60. The product is
      // formed in 64 bits and cut afterwards, so large values cannot overflow.
      const int64_t height = ActionID == 581 ? static_cast<int64_t>(Value) * 20 : Value;
      if (TZqTextObj* obj = AppendTextObject(zqobjHorizontalLine, u"", false, false, u"")) {
        obj->SetHeight(static_cast<int32_t>(std::clamp<int64_t>(height, 0, kMaxCellValue)));
        obj->SetWidth(std::clamp(FHzLineWidth, 0, kMaxCellValue));
        obj->SetIParam(FHzLineColor);
        obj->SetCParam(FHzLineOffset);
      }
      // Cleared so that the next line does not inherit the settings of this one.
      FHzLineOffset = FHzLineColor = FHzLineWidth = 0;
      return;
    }
    default:
      return;
  }
}

// =============================================================== paragraphs

void TZqRTFReader::ApplyLineSpacing() {
  // Runs after the spacing word as well as after the multiple word, because the meaning of the
  // number depends on both. After \sl360 the distance 360 is stored; a following \slmult1 turns it
  // into a line height of 150 percent and deletes the distance. Until a spacing has been read
  // there is nothing to apply.
  if (!lastSpaceSLValid) return;
  TZqTextStyle* style = FReadingStyle;
  if (lastSpaceSLMULT == 1) {
    // Multiples of single spacing (240 twips) in percent, halves to even.
    const int64_t n = std::llabs(static_cast<int64_t>(lastSpaceSL));
    const int64_t scaled = n * 100;
    int64_t percent = scaled / 240;
    const int64_t rest = scaled % 240;
    // Examples: 276 gives exactly 115. 6 gives 2 with rest 120, a half, and stays at the even 2;
    // 18 gives 7 with the same rest and goes up to 8.
    if (rest * 2 > 240 || (rest * 2 == 240 && (percent & 1) != 0)) ++percent;
    const int32_t value = static_cast<int32_t>(std::min<int64_t>(percent, kMaxCellValue));
    if (style != nullptr) {
      // In a style, exactly single spacing is stored as 0, not as 100 percent. The text branch
      // passes the 100 on to ParSetNeutral.
      style->ASet(ZqAT_LineHeight, lastSpaceSL == 240 ? 0 : value);
      style->ADel(ZqAT_SpaceBetween);
      return;
    }
    ParSetNeutral(ZqAT_LineHeight, value);
    // Line height and distance are alternatives: whichever is stored, the other is deleted, so a
    // paragraph does not carry both from different words.
    ParDel(ZqAT_SpaceBetween);
  } else {
    if (style != nullptr) {
      style->ASet(ZqAT_SpaceBetween, ClampCell(lastSpaceSL));
      style->ADel(ZqAT_LineHeight);
      return;
    }
    ParSetNeutral(ZqAT_SpaceBetween, lastSpaceSL);
    ParDel(ZqAT_LineHeight);
  }
}

void TZqRTFReader::ReadParagraphProperty(int32_t ActionID, int32_t Value) {
  TZqTextStyle* style = FReadingStyle;
  switch (ActionID) {
    case 26:
      ResetParagraph(false);
      return;
    case 27:
    case 28:
    case 29: {
      const int32_t code = ActionID == 27   ? ZqAT_IndentLeft
                           : ActionID == 28 ? ZqAT_IndentRight
                                            : ZqAT_IndentFirst;
      // Indents are stored as plain values, zero included, unless the style gives the same. With a
      // style indent of 720, \li720 deletes the paragraph's own value and \li0 stores a 0 that
      // overrides the style.
      if (style != nullptr) {
        style->ASet(code, ClampCell(Value));
      } else if (StyleGives(code, ClampCell(Value))) {
        ParDel(code);
      } else {
        ParSet(code, Value);
      }
      return;
    }
    case 30:
      if (style != nullptr) {
        style->ASet(ZqAT_Alignment, Value);
      } else if (IsTableOrRow(FCurrentParagraph)) {
        GroupNeutral(ZqAT_Alignment, Value);
        FCurrentParagraph->ADel(ZqAT_Alignment);
        FNeedStackAssign = true;
      } else {
        ParSetNeutral(ZqAT_Alignment, Value);
      }
      return;
    case 31:
      if (style != nullptr) {
        // Inside a table or a row definition, vertical alignment is a property of the cell, not of
        // the paragraph.
        style->ASet(ZqAT_VertAlignment, Value);
      } else if (FStack->InTable || FStack->FInTROWD) {
        SetCellDefinition(ZqAT_VertAlignment, Value, true);
      } else {
        ParSetNeutral(ZqAT_VertAlignment, Value);
      }
      return;
    case 32:
    case 35: {
      const int32_t code = ActionID == 32 ? ZqAT_SpaceBefore : ZqAT_SpaceAfter;
      // Negative spacing before or after a paragraph counts as 0.
      const int32_t v = std::max(Value, 0);
      if (style != nullptr) {
        style->ASet(code, ClampCell(v));
      } else {
        ParSetNeutral(code, v);
      }
      return;
    }
    case 33:
      // 1000 (and the single spacing of 0) stand for automatic spacing.
      lastSpaceSL = Value == 1000 ? 0 : Value;
      lastSpaceSLValid = true;
      ApplyLineSpacing();
      return;
    case 34:
      lastSpaceSLMULT = Value;
      if (Value == 1) ApplyLineSpacing();
      return;
    case 36:
      if (style != nullptr) return;
      if (!FStack->InTable) ParSetNeutral(ZqAT_ParKeep, 1);
      return;
    case 640:
      if (style == nullptr) FDropCapLines = std::clamp(Value, 1, kZqDropCapMaxLines);
      return;
    case 641:
      if (style == nullptr) FDropCapKind = Value == 2 ? zqdcInMargin : Value == 1 ? zqdcInText : 0;
      return;
    case 37:
      if (style != nullptr) return;
      if (!FStack->InTable && !FOptIgnoreKeepN) ParSetNeutral(ZqAT_ParKeepN, 1);
      return;
    case 38:
      // Value 2 protects the paragraph and creates it if needed; other values only leave a mark
      // for later use.
      if (Value == 2) {
        PrepareParagraph();
        if (FCurrentParagraph != nullptr) FCurrentParagraph->ASet(ZqAT_ParProtected, 1);
      } else if (EndsParagraphs(FStack->FDestination)) {
        // A band's mark belongs to a paragraph of the text it is read in;
        // read where no paragraph ends (a table of the header, text an
        // object collects) it marks none.
        FMergeBand = Value;
      }
      return;
    case 39:
      // Kind, fill and colour describe the tab stop that comes next. They are held until word 42
      // or 43 gives the position, so they must precede it.
      FNextTabKind = Value;
      return;
    case 40:
      FNextTabFill = Value;
      return;
    case 41:
      FNextTabColor = MapColor(Value);
      return;
    case 42:
    case 43: {
      const int32_t pos =
          std::clamp(Value, -zq_cells::kTabPositionOffset, zq_cells::kTabPositionLimit);
      // Clamping comes before the casts, so a number from the file cannot produce an enum value
      // out of range. Word 43 makes a bar tab whatever kind was announced.
      const auto kind =
          static_cast<TTabKind>(ActionID == 43 ? tkBarTab : std::clamp(FNextTabKind, 0, 3));
      const auto fill = static_cast<TTabFill>(std::clamp(FNextTabFill, 0, 7));
      const int32_t color = std::clamp(FNextTabColor, 0, 255);
      if (style != nullptr) {
        style->TabstopAdd(pos, kind, fill, color);
      } else {
        if (FCurrentParagraph != nullptr && !IsTableOrRow(FCurrentParagraph)) {
          FCurrentParagraph->TabstopAdd(pos, kind, fill, color);
        }
        FStack->TabstopAdd(pos, kind, fill, color);
      }
      // Back to the defaults, because each tab stop needs its own preceding words.
      FNextTabKind = FNextTabFill = FNextTabColor = 0;
      return;
    }
    case 46: {
      // The word counts hundredths of a percent: 2500 gives 25. From 1 to 99 the result is 1,
      // since the division would otherwise make faint shading vanish. The sign is dropped in 64
      // bits, so the smallest integer has an absolute value too.
      const int64_t n = std::llabs(static_cast<int64_t>(Value));
      const int32_t percent =
          n >= 1 && n <= 99 ? 1 : static_cast<int32_t>(std::min<int64_t>(n / 100, kMaxCellValue));
      if (style != nullptr) {
        style->ASet(ZqAT_ShadingValue, percent);
      } else {
        ParSetNeutral(ZqAT_ShadingValue, percent);
      }
      return;
    }
    case 47:
    case 48: {
      int32_t index = Value < 0 ? 0 : MapColor(Value);
      // Index 0 stands for no definite colour, so a real one is looked up instead: white for a
      // negative number of word 47, black otherwise.
      if (index == 0) {
        if (ActionID == 47 && Value < 0) {
          index = FRTFProps->AddColor(255, 255, 255);
        } else {
          index = FRTFProps->AddColor(0, 0, 0);
        }
      }
      const int32_t code = ActionID == 47 ? ZqAT_BGColor : ZqAT_FGColor;
      if (style != nullptr) {
        style->ASet(code, index);
      } else {
        ParSetNeutral(code, index);
      }
      return;
    }
    case 49:
      if (style != nullptr) {
        style->ASet(ZqAT_ShadingType, Value);
      } else {
        ParSetNeutral(ZqAT_ShadingType, Value);
      }
      return;
    case 67:
    case 69:
    case 73:
    case 76: {
      const int32_t code = ActionID == 67   ? ZqAT_PAR_FORMAT
                           : ActionID == 69 ? ZqAT_paresK
                           : ActionID == 73 ? ZqAT_ParID
                                            : ZqAT_ParFlags;
      if (FStack->FDestination != rdsNorm) return;
      // These values belong to this one paragraph: it is created first if necessary, and nothing
      // goes to the group state, so later paragraphs do not take them over.
      PrepareParagraph();
      if (FCurrentParagraph != nullptr) FCurrentParagraph->ASet(code, ClampCell(Value));
      return;
    }
    case 70:
      if (style == nullptr) ParSetNeutral(ZqAT_NoWrap, 1);
      return;
    case 71:
      // ReadBorderProperty reads this number: 4.0 makes border words use the cells shared by all
      // sides instead of those of a single side.
      FWrittenByQuorvexVersion = 4.0L;
      return;
    case 74:
      if (FStack->FDestination != rdsNorm) return;
      PrepareParagraph();
      if (FCurrentParagraph != nullptr) FCurrentParagraph->prop.Include(paprHidden);
      return;
    case 75:
      if (FWorkRTFData != nullptr) FWorkRTFData->SetReadonly(true);
      return;
    case 335:
      if (FStack->FDestination != rdsStyleSheet && style == nullptr) {
        ParAdd(ZqAT_ParFlags, Value == 1 ? 32 : 64);
      }
      return;
    case 586:
      // \contextualspace: mostly on a list style, for all its paragraphs.
      if (Value == 0) return;
      if (style != nullptr) {
        style->ASetAdd(ZqAT_ParFlags, kZqParFlagContextualSpace);
      } else if (FStack->FDestination == rdsNorm) {
        ParAdd(ZqAT_ParFlags, kZqParFlagContextualSpace);
      }
      return;
    case 321:
      // The direction is the paragraph's own, as its other properties:
      // it reaches the paragraph these words stand in.
      FStack->IsRTLPar = Value == 1;
      if (style == nullptr && FStack->FDestination == rdsNorm) {
        // When no paragraph takes properties, as after an ended cell paragraph, the direction is
        // kept by the group state alone.
        if (TParagraph* par = ParagraphTakingProps()) {
          if (Value == 1) {
            par->prop.Include(paprRightToLeft);
          } else {
            par->prop.Exclude(paprRightToLeft);
          }
        }
      }
      return;
    case 568:
      if (style != nullptr) {
        style->ASet(ZqAT_ParIsOutline, ClampCell(Value));
      } else if (Value == 0 || StyleGives(ZqAT_ParIsOutline, ClampCell(Value))) {
        if (FCurrentParagraph != nullptr) FCurrentParagraph->ADel(ZqAT_ParIsOutline);
      } else if (FCurrentParagraph != nullptr && FCurrentParagraph->ParagraphType() == zqIsSTDPar) {
        FCurrentParagraph->ASet(ZqAT_ParIsOutline, ClampCell(Value));
      } else {
        FNeedOutlineLevel = ClampCell(Value);
      }
      return;
    case 316:  // \pagebb
      if (FOptNoPageBreaks) return;
      PrepareParagraph();
      if (FCurrentParagraph != nullptr) FCurrentParagraph->prop.Include(paprNewPage);
      return;
    case 317:  // \page, \column
      // The column break is tested before the page break option and so is unaffected by it. It is
      // only noted here, while a page break ends the paragraph immediately.
      if (Value == 10) {
        FNeedNewColumn = true;
        return;
      }
      if (FOptNoPageBreaks) return;
      EndParagraph(true);
      return;
    case 318:
      EndParagraph(false);
      FLastWasPar = true;
      return;
    case 326:
      FIgnoreNext_Par = true;
      return;
    case 327:
      FNeedNewPageNextTime = true;
      return;
    default:
      // Words of tables, styles, lists, fonts, fields, pictures and shapes
      // are read by the later stages of this reader; here they are dropped.
      return;
  }
}

// Border words work in two steps: 58 to 62 select a side and what it belongs to, and 63 to 66 then
// set line, width, colour and distance for that selection. The selection stays in force until
// another one replaces it, so several of the latter may follow one selector.
void TZqRTFReader::ReadBorderProperty(int32_t ActionID, int32_t Value) {
  TZqTextStyle* style = FReadingStyle;
  switch (ActionID) {
    case 58:
      FBorderSide = 11;
      FBorderRange = 0;
      return;
    case 59:
      FBorderSide = Value;
      FBorderRange = 0;
      return;
    case 60:
      FBorderSide = Value;
      FBorderRange = 1;
      return;
    case 61:
      FBorderSide = Value;
      FBorderRange = 2;
      return;
    case 62:
      FBorderSide = Value;
      FBorderRange = 3;
      return;
    default:
      break;
  }
  // Ranges 1 and 2 belong to tables and share the words, but not the storage, of paragraph
  // borders.
  if (FBorderRange == 1 || FBorderRange == 2) {
    ReadTableBorderProperty(ActionID, Value);
    return;
  }
  // Table-style borders are not kept.
  if (FBorderRange != 0 || FBorderSide < 0 || FBorderSide > 11) return;
  const TZqRTFBorderSide& side = kZqRTFBorderSides[FBorderSide];
  // The side number was checked above, so it can index the table; an entry without a flag is a
  // side that paragraphs do not keep.
  if (side.Flag == 0) return;
  const long double version = FWrittenByQuorvexVersion;
  // Version 0 means that no such version was announced, and the cells of the single sides are
  // used.
  const bool oldBorders = version > 0 && version < 5;
  auto set = [&](int32_t code, int32_t value) {
    if (style != nullptr) {
      style->ASet(code, ClampCell(value));
    } else {
      ParSet(code, value);
    }
  };
  auto addFlag = [&](int32_t bits) {
    if (style != nullptr) {
      style->ASetAdd(ZqAT_BorderFlags, bits);
    } else {
      ParAdd(ZqAT_BorderFlags, bits);
    }
  };
  switch (ActionID) {
    case 63:
      // "No border" words change nothing, not even a border set before.
      if (Value == 1) return;
      // The flag makes the side exist; type, width and colour alone do not set it.
      addFlag(side.Flag);
      if (Value != 0) {
        const bool roundsTo4 = version >= 3.5L && version < 4.5L;
        set(roundsTo4 ? ZqAT_BorderType : side.Type, Value);
      } else if (style == nullptr) {
        // A single line replaces a line type that the paragraph carries
        // over from the paragraphs before it.
        int32_t carried = 0;
        TParagraph* par = FCurrentParagraph;
        const bool fromPar = par != nullptr && !IsTableOrRow(par) &&
                             (par->AGet(side.Type, carried) || par->AGet(ZqAT_BorderType, carried));
        // The group state is asked only if the paragraph has neither its own side type nor the
        // shared one. The 0 for a single line is then written only where another type would show
        // through.
        if (!fromPar) {
          carried = 0;
          if (!FStack->AGet(side.Type, carried)) FStack->AGet(ZqAT_BorderType, carried);
        }
        if (carried != 0) set(side.Type, 0);
      }
      return;
    case 64: {
      const int32_t width = std::clamp(Value, 0, 750);
      if (width == 0) return;
      set(oldBorders ? ZqAT_BorderWidth : side.Width, width);
      return;
    }
    case 65: {
      // Colour 0 (and a number the colour table does not define) leaves
      // the colour as it is.
      if (Value == 0 || MapColor(Value) == 0) return;
      set(oldBorders ? ZqAT_BorderColor : side.Color, MapColor(Value));
      return;
    }
    case 66: {
      if (Value == 0) return;
      if (oldBorders) {
        // Distances of version 3 files are scaled by 2.5 and truncated: 20 becomes 50 and 3
        // becomes 7. Version 4.0 takes the number unchanged.
        const bool version3 = version >= 3 && version < 4;
        set(ZqAT_PaddingAll, version3 ? static_cast<int32_t>(Value * 2.5) : Value);
      } else if (side.Padding != 0) {
        set(side.Padding, Value);
      }
      return;
    }
    default:
      return;
  }
}
