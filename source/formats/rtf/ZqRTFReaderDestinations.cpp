// Where the RTF reader's destinations, property words and characters of
// the document tables, fields and objects go: which destination a word
// enters, what ends with it, and which reader text a character joins.
#include <algorithm>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/rtf/ZqRTFReader.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextObj.h"

namespace {

// The attribute that holds the flags of a style-sheet entry (automatic
// update 32, hidden 64, additive 512): kept for the writer and dialogs.
constexpr int32_t kStyleFlagsCode = 180;
// Entries made into document styles at once while the sheet is this small;
// later ones when the text uses them.
constexpr int32_t kMaxEagerStyles = 500;
// Colour entries mapped at most.
constexpr int32_t kMaxColorIndex = 1024;

// The name a style-sheet entry gives: its text without one trailing ";".
UnicodeString EntryName(const UnicodeString& text) {
  UnicodeString name = Trim(text);
  if (!name.empty() && name.back() == u';') name.pop_back();
  return Trim(name);
}

// Destinations whose characters become a text of the reader (a footnote,
// an information item, a field instruction...). Fields, pictures,
// bookmarks and footnotes inside them have no paragraph of their own: a
// field gives its result text, the others are skipped.
bool CollectsPlainText(TZqRDS d) {
  switch (d) {
    case rdsFootnote:
    case rdsInfoItem:
    case rdsInfoItemName:
    case rdsBookmark:
    case rdsAnyString:
    case rdsAnySVString:
    case rdsFldrSlt:
    case rdsMergePar:
    case rdsMergeVar:
    case rdsParName:
    case rdsCellName:
    case rdsCellCommand:
    case rdsZqTable:
    case rdsStyleSheet:
    case rdsListName:
    case rdsPNTextA:
    case rdsPNTextB:
    case rdsFieldParams:
    case rdsFieldStringBuilder:
    case rdsElementName:
    case rdsLevelText:
    case rdsFontTbl:
    case rdsColorTable:
    case rdsPicName:
    case rdsPicSource:
    case rdsParPic:
    case rdsffname:
    case rdsffdeftext:
    case rdsffformat:
    case rdsShpSN:
    case rdsShpSV:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ============================================================ destinations

TZqRDS TZqRTFReader::ReadDocumentDestination(int32_t ActionID, int32_t Value) {
  const TZqRDS current = FStack->FDestination;
  switch (ActionID) {
    // ------------------------------------------------------ header tables
    case 18:
      FFontTbl.aktnr = -1;
      FFontTbl.aktfont.clear();
      FFontTbl.pendingBytes.clear();
      return rdsFontTbl;
    case 19:
      FColIndex = 0;
      last_red = last_green = 0;
      return rdsColorTable;
    case 35:
      if (FOptNoStyles) return rdsSkip;
      return rdsStyleSheet;
    case 37:
      if (FOptNoNumStyles || (FLoadOptions & loIgnoreListTable) != 0) return rdsSkip;
      return rdsListtable;
    case 38:
      if (current != rdsListtable) return rdsSkip;
      FListsDefs.push_back(std::make_unique<TZqRTFReadList>());
      FCurrentList = FListsDefs.back().get();
      FReadingStyle = nullptr;
      return rdsList;
    case 40: {
      // A level an override formats anew: only its start is taken.
      if (current == rdsListOverrideLevel) return rdsListOverrideLevel;
      if (current != rdsList || FCurrentList == nullptr) return rdsSkip;
      // A list has nine levels; further levels count for nothing.
      if (FCurrentList->FListLevelCount >= TZqRTFReadList::kMaxLevels) return rdsSkip;
      auto& level = FCurrentList->FListLevel[static_cast<size_t>(FCurrentList->FListLevelCount++)];
      level = std::make_unique<TZqTextStyle>(FRTFProps);
      FReadingStyle = level.get();
      FLevelPicture = false;
      return rdsListLevel;
    }
    case 43:
      if (FCurrentList == nullptr || current != rdsListLevel) return rdsSkip;
      FLevelText.clear();
      return rdsLevelText;
    case 39:
    case 44:
    case 45:
      return rdsSkip;
    case 41:
      return rdsListOverrideTable;
    case 42:
      if (current != rdsListOverrideTable) return rdsSkip;
      FListOverrides.emplace_back();
      return rdsListOverride;
    case 85:  // \lfolevel: the overrides of one level, in the order of the levels
      if (current != rdsListOverride || FListOverrides.empty() ||
          FListOverrides.back().LevelCount >= TZqRTFReadList::kMaxLevels) {
        return rdsSkip;
      }
      ++FListOverrides.back().LevelCount;
      return rdsListOverrideLevel;
    case 46:  // \listtext: the number a list paragraph shows
      if (FOptNoNumStyles || (FLoadOptions & loDontIgnoreNumberText) != 0) return rdsFormattedText;
      return rdsSkip;
    case 50:  // \pntext
      if (FOptNoNumStyles || (FLoadOptions & loDontIgnoreNumberText) != 0) return rdsNorm;
      return rdsSkip;
    case 47:
      if ((FLoadOptions & loIgnoreNumberDefs) != 0) return rdsSkip;
      FPN = TZqRTFPNRecord{};
      FPN.Reading = true;
      return rdsPNDef;
    case 48:
    case 49:
      // Texts of a list paragraph are not taken twice.
      if (current != rdsPNDef && FReadingStyle == nullptr && FCurrentParagraph != nullptr &&
          FCurrentParagraph->AGetDef(ZqAT_NumberStyle, 0) != 0) {
        return rdsSkip;
      }
      FCurrentString.clear();
      return ActionID == 48 ? rdsPNTextA : rdsPNTextB;
    // -------------------------------------------------------- information
    case 22:
      return Value == 1 ? rdsUserProps : rdsInfoGroup;
    case 21: {
      static const char16_t* const kNames[] = {u"Title",    u"Subject",  u"Author",   u"Keywords",
                                               u"Operator", u"DocComm",  u"DocComm",  u"Manager",
                                               u"Company",  u"Category", u"HLinkBase"};
      if (Value == 1000) {
        // \staticval: the value of the user property named before.
        if (current != rdsUserProps) return rdsSkip;
      } else if (Value >= 0 && Value <= 10 && Value != 6) {
        FInfoItemName = kNames[Value];
        FInfoItemType = 0;
      } else {
        return rdsSkip;
      }
      FCurrentString.clear();
      return rdsInfoItem;
    }
    case 70:
      FInfoItemName = u"Generator";
      FInfoItemType = 0;
      FCurrentString.clear();
      return rdsInfoItem;
    case 23:
      FCurrentString.clear();
      FInfoItemType = 0;
      return rdsInfoItemName;
    case 24:
      FZqBinName.clear();
      FZqBinData.clear();
      return rdsZqBinInfo;
    case 25:
      FCurrentString.clear();
      return rdsAnyString;
    case 26:
      FZqBinData.clear();
      return rdsZqBinDataHex;
    // ------------------------------------------- headers, footers, names
    case 32:
    case 33:
      if (!EnterTextBlock(ActionID == 33, Value)) return rdsSkip;
      return rdsNorm;
    case 14:  // the name of the next table
    case 34:
    case 13:
    case 15:
    case 16:
      // Inside a text being collected (a footnote's...) the names have
      // nothing to name, and collecting them would clear that text.
      if (CollectsPlainText(current)) return rdsSkip;
      FCurrentString.clear();
      return ActionID == 14   ? rdsZqTable
             : ActionID == 34 ? rdsElementName
             : ActionID == 13 ? rdsParName
             : ActionID == 15 ? rdsCellName
                              : rdsCellCommand;
    // -------------------------------------- fields, bookmarks, footnotes
    case 9:
      if (CollectsPlainText(current) && current != rdsFieldStringBuilder) return current;
      if (current == rdsFieldStringBuilder && Value != 2) return current;
      // \formfield in a field's instruction or group makes it a form
      // field; one in a field's result starts a form field of its own.
      if (TZqRTFFieldCollector* c = NearestCollector();
          Value == 2 && (FStack->InField || c != nullptr) &&
          !(c != nullptr && c->ResultStarted && current != rdsField)) {
        if (c != nullptr) c->FieldType = 2;
        return current;
      }
      StartField(Value);
      return rdsField;
    case 11:
      // An instruction after the result has begun, or after text that
      // opened the field already, would change a field whose opening half
      // is made (and whose group would then end as an instruction).
      if (current != rdsField || NearestCollector() == nullptr ||
          NearestCollector()->ResultStarted || NearestCollector()->Tag != 0) {
        return rdsSkip;
      }
      FStringBuilder = NearestCollector();
      return rdsFieldStringBuilder;
    case 12:
      if (current != rdsField) return rdsSkip;
      FCurrentString.clear();
      return rdsFieldParams;
    case 17:
      if (current != rdsField || NearestCollector() == nullptr) {
        // A result without its field is read as text.
        return current == rdsField ? rdsNorm : current;
      }
      if (TZqRTFFieldCollector* c = NearestCollector(); c->ResultStarted || c->Tag != 0) {
        // A second result, or one after text that opened the field
        // already, goes on with the first.
        return c->ResultStarted ? c->ResultDestination : rdsNorm;
      }
      StartFieldResult();
      if (TZqRTFFieldCollector* c = NearestCollector()) {
        c->ResultStarted = true;
        c->ResultDestination = FStack->FDestination;
      }
      return FStack->FDestination;
    case 71:
    case 72:
    case 73:
      FCurrentExString.clear();
      return ActionID == 71 ? rdsffname : ActionID == 72 ? rdsffdeftext : rdsffformat;
    case 27:
      if (CollectsPlainText(current)) return rdsSkip;
      FCurrentString.clear();
      return rdsFootnote;
    case 30:
    case 31:
      if (FOptNoBookmarks || CollectsPlainText(current)) return rdsSkip;
      FIsBookmarkStart = ActionID == 30;
      FCurrentString.clear();
      return rdsBookmark;
    // --------------------------------------------------- pictures, shapes
    case 3:
    case 5:
    case 4:
    case 6:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
    case 65:
    case 75:
    case 76:
    case 78:
    case 79:
    case 54:
    case 80: {
      // Pictures and shapes are read in ZqRTFReaderObjects.cpp: the
      // destination it chose is in the group already.
      if (CollectsPlainText(current) && current != rdsShpSV) return rdsSkip;
      switch (ActionID) {
        case 3:
          if (current == rdsSkip) return rdsSkip;
          if (fShapewzName.substr(0, 21) == u"PowerPlusWaterMarkObj") {
            StartPicture(false);
            if (FPicture) FPicture->zqDrawAsBitmap = true;
            return rdsPicture;
          }
          // A shape gives one picture.
          if (current == rdsShprslt || FStack->FIgnoreNextImg || ShapeMadePicture() ||
              FOptNoImages || (FLoadOptions & loIgnoreGraphics) != 0) {
            // Read past: its data is dropped.
            FStack->FIgnoreNextImg = false;
            return rdsSkip;
          }
          StartPicture(false);
          return rdsPicture;
        case 5:
          if (current == rdsSkip || current == rdsShprslt || FOptNoImages ||
              (FLoadOptions & (loIgnoreGraphics | loIgnoreQuorvexObjects)) != 0) {
            return rdsSkip;
          }
          StartPicture(true);
          return rdsPicture;
        case 6:
          StartShape();
          FShape.shpbypara = false;
          FShape.shpbychar = true;
          return rdsNorm;
        case 4:
          return FLastPictWasUnknown ? rdsNorm : rdsSkip;
        case 60:
          StartShape();
          return rdsShpinst;
        case 61:
          FStack->FIgnoreNextImg = true;
          return rdsShprslt;
        case 62:
          // The text of a shape that shows a picture is another rendition
          // of that picture.
          return ShapeMadePicture() ? rdsSkip : rdsShpText;
        case 63:
          FShapePropName.clear();
          FCurrentString.clear();
          return rdsShpSN;
        case 64:
          FShapePropValue.clear();
          FCurrentString.clear();
          return rdsShpSV;
        case 65:
          FShapePropName.clear();
          FShapePropValue.clear();
          return rdsShpSP;
        case 75:
        case 76:
          FCurrentExString.clear();
          return ActionID == 75 ? rdsPicName : rdsPicSource;
        case 78:
          if (!FPicture || !FPicture->pReading) return rdsSkip;
          FPicture->zqextradata = std::make_unique<TMemoryStream>();
          FExtraHex = THexData{};
          FExtraHex.EndAtOther = false;
          FExtraHex.Most = ZqMaxObjectDataBytes;
          return rdszqextradata;
        case 79:
          return rdszqobjdata;
        default:  // 54, 80
          FCurrentExString.clear();
          FParPicMode = Value;
          return rdsParPic;
      }
    }
    default:
      // \printim, \tc, \picprop, \blipuid, \do, \zqfldfrm, \nonesttables,
      // \pnseclvl and the words after "\*" this reader does not know:
      // skipped whole.
      return rdsSkip;
  }
}

void TZqRTFReader::DocumentDestinationEnd(TZqRTFReaderStack* ending, TZqRTFReaderStack* outer) {
  // What the destination gives belongs to the text around it: paragraph
  // attributes go to the outer group, which the paragraph takes again.
  FStack = outer;
  try {
    DestinationEndIn(ending, outer);
  } catch (...) {
    FStack = ending;
    throw;
  }
  FStack = ending;
}

void TZqRTFReader::DestinationEndIn(TZqRTFReaderStack* ending, TZqRTFReaderStack* outer) {
  switch (ending->FDestination) {
    case rdsListLevel:
      EndListLevel();
      FReadingStyle = nullptr;
      break;
    case rdsList:
      FReadingStyle = nullptr;
      break;
    case rdsLevelText:
      EndLevelText();
      break;
    case rdsPNDef:
      EndPNGroup();
      break;
    case rdsPNTextA:
    case rdsPNTextB: {
      const UnicodeString text = FCurrentString;
      FCurrentString.clear();
      const bool after = ending->FDestination == rdsPNTextA;
      if (FPN.Reading) {
        (after ? FPN.TextA : FPN.TextB) = text;
      } else if (FReadingStyle != nullptr) {
        FReadingStyle->ASetStringProp(after ? ZqAT_NumberTEXTA : ZqAT_NumberTEXTB, text);
      } else if (FWorkRTFData != nullptr) {
        PrepareParagraph();
        const int32_t code = after ? ZqAT_NumberTEXTA : ZqAT_NumberTEXTB;
        if (FCurrentParagraph != nullptr) FCurrentParagraph->ASetStringProp(code, text);
        FStack->ASetStringProp(code, text);
      }
      break;
    }
    case rdsInfoItemName:
      FInfoItemName = Trim(FCurrentString);
      FCurrentString.clear();
      break;
    case rdsInfoItem: {
      const UnicodeString text = FCurrentString;
      FCurrentString.clear();
      if (FInfoItemName == u"Generator") EndGenerator(text);
      StoreVariable(FInfoItemName, text, FInfoItemType);
      break;
    }
    case rdsAnyString:
      if (outer->FDestination == rdsZqBinInfo) {
        FZqBinName = Trim(FCurrentString);
      }
      FCurrentString.clear();
      break;
    case rdsZqBinDataHex:
      StoreBinaryVariable();
      break;
    case rdsElementName:
      FElementName = FCurrentString;
      FCurrentString.clear();
      break;
    case rdsZqTable:
      // Taken by the next table this text opens; a later name replaces it.
      FTableVar.FPendingTableName = FCurrentString;
      FCurrentString.clear();
      break;
    case rdsParName:
    case rdsCellName:
    case rdsCellCommand: {
      const UnicodeString text = FCurrentString;
      FCurrentString.clear();
      if (FWorkRTFData == nullptr || FReadingStyle != nullptr) break;
      PrepareParagraph();
      if (FCurrentParagraph == nullptr) break;
      if (ending->FDestination == rdsParName) {
        FCurrentParagraph->SetName(text);
      } else {
        FCurrentParagraph->ASetStringProp(
            ending->FDestination == rdsCellName ? ZqAT_PAR_NAME : ZqAT_PAR_COMMAND, text);
      }
      break;
    }
    case rdsFieldStringBuilder:
      EndInstruction(ending);
      break;
    case rdsField:
      EndField(ending);
      break;
    case rdsFieldParams:
      // The parameters stay in the text collector for the field object.
      break;
    case rdsffname:
      FCurrFieldName = FCurrentExString;
      FCurrentExString.clear();
      break;
    case rdsffdeftext:
      FCurrFieldText = FCurrentExString;
      FCurrentExString.clear();
      break;
    case rdsffformat:
      FCurrFieldFormat = FCurrentExString;
      FCurrentExString.clear();
      break;
    case rdsBookmark:
      EndBookmark(FIsBookmarkStart);
      break;
    case rdsFootnote:
      EndFootnote();
      break;
    case rdsPicture:
      EndPicture();
      break;
    case rdsPicName:
      FPictureName = FCurrentExString;
      FCurrentExString.clear();
      break;
    case rdsPicSource:
      FPictureSource = FCurrentExString;
      FCurrentExString.clear();
      break;
    case rdsParPic:
      FParPicName = Trim(FCurrentExString);
      FCurrentExString.clear();
      FParPicPending = !FParPicName.empty();
      break;
    case rdsShpSN:
      FShapePropName = FCurrentString;
      FCurrentString.clear();
      break;
    case rdsShpSV:
      FShapePropValue = FCurrentString;
      FCurrentString.clear();
      break;
    case rdsShpSP:
      ShapePropertyEnd();
      break;
    case rdsShpinst:
      // The shape's pictures are read; later pictures are not its.
      FShape.Reading = false;
      break;
    default:
      break;
  }
}

// ============================================================ properties

bool TZqRTFReader::ReadDocumentProperty(int32_t ActionID, int32_t Value) {
  const TZqRDS d = FStack->FDestination;
  switch (ActionID) {
    case 2:
    case 3:
    case 4:
      if (d != rdsColorTable) return true;
      if (ActionID == 2) {
        last_red = std::clamp(Value, 0, 255);
      } else if (ActionID == 3) {
        last_green = std::clamp(Value, 0, 255);
      } else if (FColIndex >= 0 && FColIndex <= kMaxColorIndex) {
        const int32_t blue = std::clamp(Value, 0, 255);
        const bool black = last_red == 0 && last_green == 0 && blue == 0;
        ColorMapTable[static_cast<size_t>(FColIndex)] =
            FColIndex == 0 || !black ? FRTFProps->AddColor(last_red, last_green, blue) : 15;
      }
      return true;
    case 12:
      if (d == rdsFontTbl) FFontTbl.aktCharset = Value;
      return true;
    case 545:
      FDeffNumber = Value;
      return true;
    // ----------------------------------------------------------- styles
    case 500:
      if (FStack->FStyleEntry != nullptr || (FStack->InStyleDef && d == rdsStyleSheet)) {
        if (TZqRTFReadStyle* e = FStack->FStyleEntry) {
          e->FNum = Value;
          e->FKind = 0;
        }
        return true;
      }
      if (d != rdsNorm || FOptNoParStyles || FReadingStyle != nullptr) return true;
      {
        const int32_t id = Value == 0 ? 0 : GetStyle(Value);
        FStack->ParNrStyle = id;
        FStack->ASetBaseStyle(id);
        // A cell's paragraph that ended keeps its style: the next one,
        // not yet made, takes this one from the group.
        if (TParagraph* par = ParagraphTakingProps()) par->ASetBaseStyle(id);
        if (id != 0 && FRTFProps->ParStyles() != nullptr) {
          // The style's raised or lowered text is not doubled by the text's.
          if (TZqTextStyle* style = FRTFProps->ParStyles()->GetTextStyle(id)) {
            int32_t on = 0;
            if (style->AGet(ZqAT_CharStyleON, on)) {
              const int32_t bits = on & (ZqStyleBit(afsSuper) | ZqStyleBit(afsSub));
              if (bits != 0) FAttrInterface->SetCharStyles(bits, 0);
            }
          }
        }
      }
      return true;
    case 501:
      if (FStack->FStyleEntry != nullptr) {
        FStack->FStyleEntry->FNum = Value;
        FStack->FStyleEntry->FKind = 2;
        return true;
      }
      if (FOptNoCharStyles || FReadingStyle != nullptr) return true;
      {
        const int32_t id = GetStyle(Value);
        if (id > 0) {
          FAttrInterface->WriteValue(ZqAT_CharStyleSheet, std::min(id, 65534));
        } else {
          FAttrInterface->DeleteValue(ZqAT_CharStyleSheet);
        }
      }
      return true;
    case 506:
    case 507:
      if (TZqRTFReadStyle* e = FStack->FStyleEntry) {
        if (Value >= 0) (ActionID == 506 ? e->FBasedOn : e->FNext) = Value;
      }
      return true;
    case 585:
      if (TZqRTFReadStyle* e = FStack->FStyleEntry) e->FIsDefault = Value != 0;
      return true;
    case 505:
    case 508:
    case 510:
      if (TZqRTFReadStyle* e = FStack->FStyleEntry) {
        // The words come without a number (which reads as 0): only a
        // negative number switches them off.
        if (Value >= 0) {
          e->FStyle->ASetAdd(kStyleFlagsCode, ActionID == 505 ? 512 : ActionID == 508 ? 64 : 32);
        }
      }
      return true;
    case 513:
      // \outlinelevelN: level N + 1 of the outline (N from 0); 9 and other
      // numbers make body text.
      ReadParagraphProperty(568, Value >= 0 && Value <= 8 ? Value + 1 : 0);
      return true;
    case 503:
    case 504:
    case 514:
    case 515:
    case 516:
    case 517:
    case 530:
    case 546:
    case 547:
    case 548:
    case 549:
      return true;
    // ----------------------------------------------------- lists, numbers
    case 512:
    case 518:
    case 519:
    case 520:
    case 521:
    case 522:
    case 523:
    case 524:
    case 525:
    case 526:
    case 527:
    case 528:
    case 529:
    case 531:
    case 532:
    case 596:
      ReadListWord(ActionID, Value);
      return true;
    case 533:
    case 534:
    case 535:
    case 536:
    case 537:
    case 538:
    case 539:
    case 540:
      ReadPNWord(ActionID, Value);
      return true;
    case 541:
      FInfoItemType = Value;
      return true;
    default:
      break;
  }
  if ((ActionID >= 252 && ActionID <= 294) || ActionID == 322 || ActionID == 325 ||
      (ActionID >= 328 && ActionID <= 334) || ActionID == 336 || ActionID == 337 ||
      ActionID == 338) {
    if (!ReadShapeWord(ActionID, Value)) ReadPictureWord(ActionID, Value);
    return true;
  }
  return false;
}

// ============================================================ characters

bool TZqRTFReader::DocumentChar(int32_t c, bool eightBit) {
  switch (FStack->FDestination) {
    case rdsFontTbl:
      FontTableChar(c, eightBit);
      return true;
    case rdsColorTable:
      if (c == ';') {
        if (FColIndex <= kMaxColorIndex - 1) {
          ++FColIndex;
          ColorMapTable[static_cast<size_t>(FColIndex)] = 0;
        }
        last_red = last_green = 0;
      }
      return true;
    case rdsLevelText:
      if (c >= 0) FLevelText.push_back(static_cast<char16_t>(c));
      return true;
    case rdsFieldStringBuilder:
      if (FStringBuilder != nullptr) {
        char16_t ch = static_cast<char16_t>(c);
        if (eightBit && c >= 0x80) {
          const UnicodeString wide =
              CodePageToWide(FCurrentCodePage, std::string(1, static_cast<char>(c)));
          if (wide.size() == 1) ch = wide[0];
        }
        if (ch >= 32 || ch == 9) FStringBuilder->Instruction.push_back(ch);
      }
      return true;
    case rdsPicture:
    case rdszqextradata:
      // Hexadecimal data (an escape's byte counts as read).
      if (eightBit && TakesHexData()) ReadHexData(c);
      return true;
    case rdsZqBinDataHex:
      if (c > 32 && c < 256) FZqBinData.push_back(static_cast<char>(c));
      return true;
    case rdsPicName:
    case rdsPicSource:
    case rdsParPic:
    case rdsffname:
    case rdsffdeftext:
    case rdsffformat:
    case rdsElementName: {
      char16_t ch = static_cast<char16_t>(c);
      if (eightBit && c >= 0x80) {
        const UnicodeString wide =
            CodePageToWide(FCurrentCodePage, std::string(1, static_cast<char>(c)));
        if (wide.size() == 1) ch = wide[0];
      }
      if (ch < 32) return true;
      if (FStack->FDestination == rdsElementName) {
        FCurrentString.push_back(ch);
      } else {
        FCurrentExString.push_back(ch);
      }
      return true;
    }
    case rdsFldrSlt: {
      // The result of a field that becomes the object's parameters.
      char16_t ch = static_cast<char16_t>(c);
      if (eightBit && c >= 0x80) {
        const UnicodeString wide =
            CodePageToWide(FCurrentCodePage, std::string(1, static_cast<char>(c)));
        if (wide.size() == 1) ch = wide[0];
      }
      if (ch >= 32 || ch == 9) FCurrentString.push_back(ch);
      return true;
    }
    case rdsShpSN:
    case rdsShpSV: {
      // Property names and values are texts of the shape.
      char16_t ch = static_cast<char16_t>(c);
      if (eightBit && c >= 0x80) {
        const UnicodeString wide =
            CodePageToWide(FCurrentCodePage, std::string(1, static_cast<char>(c)));
        if (wide.size() == 1) ch = wide[0];
      }
      if (ch >= 32) FCurrentString.push_back(ch);
      ReadShapeTextChar(ch);
      return true;
    }
    case rdsListtable:
    case rdsList:
    case rdsListLevel:
    case rdsListOverrideTable:
    case rdsListOverride:
    case rdsListOverrideLevel:
    case rdsPNDef:
    case rdsInfoGroup:
    case rdsUserProps:
    case rdsZqBinInfo:
    case rdsField:
      // Blanks and stray characters between the words of a table. In a
      // field they are the start of a result without \fldrslt.
      return FStack->FDestination != rdsField;
    default:
      return false;
  }
}

// ================================================================ groups

void TZqRTFReader::DocumentGroupOpened(TZqRTFReaderStack* entry) {
  // A group directly inside the style sheet is one style entry.
  if (entry->FDestination == rdsStyleSheet && !entry->InStyleDef) {
    auto style = std::make_unique<TZqRTFReadStyle>();
    style->FStyle = std::make_unique<TZqTextStyle>(FRTFProps);
    entry->FStyleEntry = style.get();
    FReadingStyle = style->FStyle.get();
    FStyleSheet.push_back(std::move(style));
    FCurrentString.clear();
    entry->InStyleDef = true;
  }
}

void TZqRTFReader::DocumentGroupClosing(TZqRTFReaderStack* ending) {
  if (TZqRTFReadStyle* e = ending->FStyleEntry) {
    e->FStyleName = EntryName(FCurrentString);
    e->FUsedAs = 0;
    FCurrentString.clear();
    FReadingStyle = nullptr;
    ending->FStyleEntry = nullptr;
    if (!FOptOnlyAddUsedStyles && static_cast<int32_t>(FStyleSheet.size()) <= kMaxEagerStyles) {
      MakeDocumentStyles();
    }
  } else if (ending->FDestination == rdsStyleSheet && !ending->InStyleDef && !FStyleSheetLinked) {
    FStyleSheetLinked = true;
    LinkDocumentStyles();
  }
  while (ending->FStartedBlock) LeaveTextBlock(ending);
  // The field collector of this group goes with it.
  if (ending->FFieldINST != nullptr && FStringBuilder == ending->FFieldINST.get()) {
    FStringBuilder = nullptr;
  }
}
