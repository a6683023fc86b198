// The header tables of an RTF file as the reader turns them into document
// data: the font and colour tables, the style sheet, the list table with
// its overrides, list references and old-style numbering, document
// information and user properties (document variables), the binary
// variables of this system, and header and footer texts. The routing of
// every destination, property word and character that the document tables,
// fields and objects own starts here too.
#include <algorithm>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/rtf/ZqRTFReader.h"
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
    case rdsParName:
    case rdsCellName:
    case rdsCellCommand:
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

// ================================================================= state

void TZqRTFReader::ResetDocumentState() {
  FFontTbl.Clear();
  FDeffNumber = 0;
  FColIndex = 0;
  last_red = last_green = 0;
  FStyleSheet.clear();
  FListsDefs.clear();
  FListOverrides.clear();
  FCurrentList = nullptr;
  FLevelText.clear();
  FPN = TZqRTFPNRecord{};
  FInfoItemName.clear();
  FInfoItemType = 0;
  FZqBinName.clear();
  FZqBinData.clear();
  FCurrentExString.clear();
  FElementName.clear();
  FStringBuilder = nullptr;
  FCurrFieldName.clear();
  FCurrFieldText.clear();
  FCurrFieldFormat.clear();
  FFieldIParam = FFieldFrameParam = FFieldModeParam = 0;
  FZqTextObjOpenTag = FZqTextObjCloseTag = 0;
  FTextObjList.clear();
  FWaitForInsertPoint = false;
  FLastOldInsertPoint = nullptr;
  FIgnoreNextField = false;
  FBookmarkList.clear();
  FLastOpenBookmark.clear();
  FLastOpenBookmarkTag = 0;
  FIsBookmarkStart = false;
  FDelayedTxtObj.clear();
  FChftnPar = nullptr;
  FChftnPos = -1;
  FPicture.reset();
  FPictureName.clear();
  FPictureSource.clear();
  FLastPictWasUnknown = false;
  FIgnoreNextPict = false;
  FShape = TZqRTFShapeState{};
  if (fShapeParam) fShapeParam->Clear();
  fShapewzName.clear();
  FShapePropName.clear();
  FShapePropValue.clear();
  FParPicName.clear();
  FParPicMode = 0;
  FParPicPending = false;
  FReadingStyle = nullptr;
}

void TZqRTFReader::FinishDocumentTables() {
  // Bookmarks that still wait for a paragraph go to the last one.
  if (!FDelayedTxtObj.empty() && FCurrentParagraph != nullptr) FlushDelayedObjects();
  FDelayedTxtObj.clear();
  FReadingStyle = nullptr;
  // Next and base styles by name, and the default style.
  TZqRTFStyleCollection* styles = FRTFProps != nullptr ? FRTFProps->ParStyles() : nullptr;
  if (styles == nullptr) return;
  for (auto& entry : FStyleSheet) {
    TZqRTFStyleElement* element = entry->FStyleElement;
    if (element == nullptr) continue;
    int32_t index = -1;
    if (entry->FNext >= 0) {
      if (TZqRTFReadStyle* next = StyleEntryOf(entry->FNext, index); next != nullptr &&
                                                                   !next->FStyleName.empty()) {
        element->SetNextStyleName(next->FStyleName);
      }
    }
    if (entry->FBasedOn >= 0 && entry->FBasedOn != entry->FNum) {
      TZqRTFReadStyle* base = StyleEntryOf(entry->FBasedOn, index);
      if (base != nullptr && base != entry.get() && !base->FStyleName.empty()) {
        // By name: a base the document does not have is remembered.
        TZqRTFStyleElement* baseElement = styles->GetStyle(base->FStyleName);
        const int32_t baseId = baseElement != nullptr ? baseElement->StyleID() : 0;
        if (baseId == 0) {
          element->GetTextStyle()->ASetStringProp(ZqAT_MissingBaseStyle, base->FStyleName);
        } else if (baseId != element->StyleID() &&
                   styles->CheckStyleIntegrity(element->GetTextStyle(), baseId) == zqStyleOk) {
          // A chain that leads back to the style itself is not made.
          element->GetTextStyle()->ASetBaseStyle(baseId);
        }
      }
    }
    if (entry->FIsDefault) element->SetIsDefault(true);
  }
}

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
      if (FOptNoNumStyles) return rdsSkip;
      return rdsListtable;
    case 38:
      if (current != rdsListtable) return rdsSkip;
      FListsDefs.push_back(std::make_unique<TZqRTFReadList>());
      FCurrentList = FListsDefs.back().get();
      FReadingStyle = nullptr;
      return rdsList;
    case 40: {
      if (current != rdsList || FCurrentList == nullptr) return rdsSkip;
      // A list has nine levels; further levels count for nothing.
      if (FCurrentList->FListLevelCount >= TZqRTFReadList::kMaxLevels) return rdsSkip;
      auto& level = FCurrentList->FListLevel[static_cast<size_t>(FCurrentList->FListLevelCount++)];
      level = std::make_unique<TZqTextStyle>(FRTFProps);
      FReadingStyle = level.get();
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
      FListOverrides.push_back(nullptr);
      return rdsListOverride;
    case 46:  // \listtext: the number a list paragraph shows
      if (FOptNoNumStyles) return rdsFormattedText;
      return rdsSkip;
    case 50:  // \pntext
      if (FOptNoNumStyles) return rdsNorm;
      return rdsSkip;
    case 47:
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
      static const char16_t* const kNames[] = {u"Title",    u"Subject",  u"Author",
                                               u"Keywords", u"Operator", u"DocComm",
                                               u"DocComm",  u"Manager",  u"Company",
                                               u"Category", u"HLinkBase"};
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
    case 34:
    case 13:
    case 15:
    case 16:
      FCurrentString.clear();
      return ActionID == 34   ? rdsElementName
             : ActionID == 13 ? rdsParName
             : ActionID == 15 ? rdsCellName
                              : rdsCellCommand;
    // -------------------------------------- fields, bookmarks, footnotes
    case 9:
      if (CollectsPlainText(current) && current != rdsFieldStringBuilder) return current;
      if (current == rdsFieldStringBuilder && Value != 2) return current;
      if (Value == 2 && (FStack->InField || NearestCollector() != nullptr)) {
        if (TZqRTFFieldCollector* c = NearestCollector()) c->FieldType = 2;
        return current;
      }
      StartField(Value);
      return rdsField;
    case 11:
      if (current != rdsField || NearestCollector() == nullptr) return rdsSkip;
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
      StartFieldResult();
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
          if (current == rdsShprslt || FStack->FIgnoreNextImg || FOptNoImages) {
            // Read past: its data is dropped.
            FStack->FIgnoreNextImg = false;
            return rdsSkip;
          }
          StartPicture(false);
          return rdsPicture;
        case 5:
          if (current == rdsSkip || current == rdsShprslt || FOptNoImages) return rdsSkip;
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
          return rdsShpText;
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
      // \zqmergevar, \pnseclvl and the words after "\*" this reader does
      // not know: skipped whole.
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
        if (FCurrentParagraph != nullptr && !IsTableOrRow(FCurrentParagraph)) {
          FCurrentParagraph->ASetBaseStyle(id);
        }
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
    case 503:
    case 504:
    case 513:
    case 514:
    case 515:
    case 516:
    case 517:
    case 529:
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
    case 531:
    case 532:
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
      // Hexadecimal data: every byte above the blank.
      if (FPicture && FPicture->pReading && !FPicture->HasBinData && eightBit && c > 32 &&
          c < 256) {
        const uint8_t b = static_cast<uint8_t>(c);
        FPicture->pData->Write(&b, 1);
      }
      return true;
    case rdszqextradata:
      if (FPicture && FPicture->zqextradata && c >= 0 && c < 256) {
        const uint8_t b = static_cast<uint8_t>(c);
        FPicture->zqextradata->Write(&b, 1);
      }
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
  }
  if (ending->FStartedBlock) LeaveTextBlock(ending);
  // The field collector of this group goes with it.
  if (ending->FFieldINST != nullptr && FStringBuilder == ending->FFieldINST.get()) {
    FStringBuilder = nullptr;
  }
}

// ================================================================= fonts

void TZqRTFReader::FontTableChar(int32_t c, bool eightBit) {
  TZqRTFFontTable& t = FFontTbl;
  if (c == ';' && t.chLastFontCH != u'$') {
    EndFontEntry();
    t.chLastFontCH = u';';
    return;
  }
  if (c < 32) return;
  t.chLastFontCH = static_cast<char16_t>(c);
  if (c == ' ' && t.aktfont.empty() && t.pendingBytes.empty()) return;
  if (eightBit && c < 256) {
    // Name bytes in the entry's code page, converted together so that
    // double-byte pairs (whose second byte may look like ASCII) stay whole.
    t.pendingBytes.push_back(static_cast<char>(c));
    return;
  }
  if (!t.pendingBytes.empty()) {
    const int32_t cp = t.aktCharset >= 1 ? CharsetToCodePage(t.aktCharset) : DocumentCodePage();
    t.aktfont += CodePageToWide(cp, t.pendingBytes);
    t.pendingBytes.clear();
  }
  t.aktfont.push_back(static_cast<char16_t>(c));
}

void TZqRTFReader::EndFontEntry() {
  TZqRTFFontTable& t = FFontTbl;
  if (!t.pendingBytes.empty()) {
    const int32_t cp = t.aktCharset >= 1 ? CharsetToCodePage(t.aktCharset) : DocumentCodePage();
    t.aktfont += CodePageToWide(cp, t.pendingBytes);
    t.pendingBytes.clear();
  }
  UnicodeString name = t.aktfont;
  const int32_t decision = FontNameRead(name, t);
  const bool registers = decision == 1 || (decision == 0 && !FOptIgnoreFonts);
  if (!registers) return;
  const int32_t nr = t.aktnr;
  if (nr >= 0 && nr <= TZqRTFFontTable::kMaxFontNumber) {
    const size_t cv = name.find(u"(CV)");
    if (cv != UnicodeString::npos) name = name.substr(0, cv);
    const size_t dollar = name.find(u'$');
    if (dollar != UnicodeString::npos) name = name.substr(0, dollar);
    name = Trim(name);
    int32_t charset = t.aktCharset;
    if (FOptIgnoreUnknownFonts && !name.empty() && !ZqFontInstalled(name)) {
      name = u"Arial";
      if (charset == 2) charset = 0;
    } else if (name.size() > 3 && name.ends_with(u" CE") && !ZqFontInstalled(name)) {
      name = Trim(name.substr(0, name.size() - 3));
    }
    const int32_t index = name.empty() ? 0 : FRTFProps->AddFontName(name);
    if (charset == 0 && FRTFProps->GetFontIsSymbol(index)) charset = 2;
    if (charset != 0 && charset != -1 && name == u"Free 3 of 9 Extended") charset = 1;
    int32_t codePage = 0;
    if (charset == 1) {
      codePage = HasOptCodePage && FOptCodePage >= 1 ? FOptCodePage : CharsetToCodePage(1);
    } else if (charset > 1) {
      codePage = CharsetToCodePage(charset);
    }
    const size_t at = static_cast<size_t>(nr);
    if (t.Known.size() <= at) {
      t.Known.resize(at + 1, false);
      t.FontIndex.resize(at + 1, 0);
      t.Charset.resize(at + 1, 0);
      t.CodePage.resize(at + 1, 0);
    }
    t.Known[at] = true;
    t.FontIndex[at] = index;
    t.Charset[at] = charset;
    t.CodePage[at] = codePage;
    if (nr == FDeffNumber && !FOptIgnoreFonts) {
      FDefaultFontNr = index;
      FAttrInterface->WriteValue(ZqAT_CharFont, index);
      if (charset >= 1) {
        FAttrInterface->WriteValue(ZqAT_CharCharset, charset);
      } else {
        FAttrInterface->DeleteValue(ZqAT_CharCharset);
      }
      FStartCharAttrs = FAttrInterface->CA();
      if (codePage > 0 && !(HasOptCodePage && FOptCodePage >= 1)) {
        SetCurrentCodePage(codePage);
        for (auto& group : FGroups) group->FCurrentCodePage = FCurrentCodePage;
      }
    }
  }
  t.aktnr = -1;
  t.aktCharset = 1;
  t.aktfont.clear();
}

void TZqRTFReader::SelectFont(int32_t N) {
  if (FStack->FDestination == rdsFontTbl) {
    // \f in the font table starts an entry; the name is not cleared here.
    FFontTbl.aktnr = N;
    FFontTbl.aktCharset = -1;
    return;
  }
  if (FOptIgnoreFonts || N < 0 || N > TZqRTFFontTable::kMaxFontNumber) return;
  const bool known = FFontTbl.Has(N);
  const size_t at = static_cast<size_t>(N);
  const int32_t index = known ? FFontTbl.FontIndex[at] : 0;
  const int32_t charset = known ? FFontTbl.Charset[at] : 0;
  const int32_t codePage = known ? FFontTbl.CodePage[at] : 0;
  if (FReadingStyle != nullptr) {
    FReadingStyle->ASet(ZqAT_CharFont, index);
    if (charset >= 1) {
      FReadingStyle->ASet(ZqAT_CharCharset, charset);
    } else {
      FReadingStyle->ADel(ZqAT_CharCharset);
    }
    return;
  }
  if (!known) {
    // A number the font table does not define keeps the font in force.
    return;
  }
  FAttrInterface->WriteValue(ZqAT_CharFont, std::min(index, 65534));
  if (charset >= 1) {
    FAttrInterface->WriteValue(ZqAT_CharCharset, std::min(charset, 255));
  } else {
    FAttrInterface->DeleteValue(ZqAT_CharCharset);
  }
  // A code page given as load option overrides the file's, as it does
  // for \ansicpg.
  const bool optionPage = HasOptCodePage && FOptCodePage >= 1;
  SetCurrentCodePage(optionPage ? FOptCodePage : codePage > 0 ? codePage : DocumentCodePage());
  FStack->FCurrentCodePage = FCurrentCodePage;
}

// ================================================================ styles

TZqRTFReadStyle* TZqRTFReader::StyleEntryOf(int32_t N, int32_t& index) {
  for (size_t i = 0; i < FStyleSheet.size(); ++i) {
    if (FStyleSheet[i]->FNum == N && FStyleSheet[i]->FStyle != nullptr &&
        FStack->FStyleEntry != FStyleSheet[i].get()) {
      index = static_cast<int32_t>(i);
      return FStyleSheet[i].get();
    }
  }
  // A number no entry has is taken as the entry index.
  if (N >= 0 && static_cast<size_t>(N) < FStyleSheet.size() &&
      FStack->FStyleEntry != FStyleSheet[static_cast<size_t>(N)].get()) {
    index = N;
    return FStyleSheet[static_cast<size_t>(N)].get();
  }
  index = -1;
  return nullptr;
}

int32_t TZqRTFReader::GetStyle(int32_t N) {
  int32_t index = -1;
  TZqRTFReadStyle* e = StyleEntryOf(N, index);
  if (e == nullptr || e->FStyle == nullptr) return 0;
  if (e->FUsedAs != 0) return e->FUsedAs;
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  if (styles == nullptr || e->FStyleName.empty()) return 0;
  if ((FLoadOptions & loDontOverwriteExistingStyles) != 0 || FOptDontOverwriteStyles) {
    if (TZqRTFStyleElement* existing = styles->GetStyle(e->FStyleName)) {
      e->FStyleElement = existing;
      e->FUsedAs = existing->StyleID();
      return e->FUsedAs;
    }
    if ((FLoadOptions & loIgnoreUnknownStyles) != 0) return 0;
  }
  TZqRTFStyleElement* element = styles->Add(e->FStyleName, 0xFFFFFFFFu);
  if (element == nullptr) return 0;
  element->SetTextStyle(e->FStyle.get());
  element->GetTextStyle()->ASetBaseStyle(0);
  element->SetKind(e->FKind == 2 ? zqIsCharStyle : zqIsParStyle);
  e->FStyleElement = element;
  e->FUsedAs = element->StyleID();
  return e->FUsedAs;
}

void TZqRTFReader::MakeDocumentStyles() {
  for (auto& entry : FStyleSheet) {
    if (entry->FUsedAs == 0 && !entry->FStyleName.empty() && FStack->FStyleEntry != entry.get()) {
      GetStyle(entry->FNum);
    }
  }
}

// ================================================================= lists

int32_t TZqRTFReader::ListLevelStyle(TZqRTFReadList* list, int32_t level) {
  if (list == nullptr || level < 1 || level > TZqRTFReadList::kMaxLevels) return 0;
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  if (numbers == nullptr) return 0;
  if (list->FUsedAs[0] == 0 && list->FListLevelCount > 0) {
    const bool grouped = list->FListLevelCount >= 2;
    int32_t group = 0;
    if (grouped) {
      // A group number no numbering style has yet: the document's own
      // outline groups count too.
      auto used = [numbers](int32_t g) {
        for (int32_t i = 0; i < numbers->Count(); ++i) {
          if (numbers->Items(i)->Group() == g) return true;
        }
        return false;
      };
      do {
        group = FRTFProps->NewOutlineGroup();
      } while (used(group));
    }
    for (int32_t l = 1; l <= list->FListLevelCount; ++l) {
      TZqTextStyle* attrs = list->FListLevel[static_cast<size_t>(l - 1)].get();
      auto* style = dynamic_cast<TZqRTFNumberingStyle*>(numbers->Add(u"", 0));
      if (style == nullptr) break;
      if (attrs != nullptr) style->SetTextStyle(attrs);
      TZqTextStyle* store = style->GetTextStyle();
      store->ASetBaseStyle(0);
      style->SetGroup(group);
      if (grouped) {
        style->SetLevelInGroup(l);
        store->ASet(ZqAT_NumberLevel, l);
      } else {
        style->SetLevelInGroup(0);
        store->ADel(ZqAT_NumberLevel);
      }
      style->SetName(u"Outline_" + IntToStr(l));
      list->FUsedAs[static_cast<size_t>(l - 1)] = style->Number();
    }
  }
  return list->FUsedAs[static_cast<size_t>(level - 1)];
}

void TZqRTFReader::ReadListWord(int32_t ActionID, int32_t Value) {
  const TZqRDS d = FStack->FDestination;
  TZqTextStyle* level = d == rdsListLevel ? FReadingStyle : nullptr;
  switch (ActionID) {
    case 512:  // \listid, \levelid
      if (d == rdsList && FCurrentList != nullptr) {
        FCurrentList->FListID = Value;
      } else if (d == rdsListOverride && !FListOverrides.empty()) {
        // The last list with that id.
        for (auto it = FListsDefs.rbegin(); it != FListsDefs.rend(); ++it) {
          if ((*it)->FListID == Value) {
            FListOverrides.back() = it->get();
            break;
          }
        }
      }
      return;
    case 518:
      if (level) level->ASet(ZqAT_Number_STARTAT, std::clamp(Value, -8388607, 8388607));
      return;
    case 519:
      if (level) level->ASet(ZqAT_NumberMode, std::clamp(Value, -1, 8388606) + 1);
      return;
    case 520:
      if (level) level->ASet(ZqAT_Number_ALIGN, std::clamp(Value, 0, 8388607));
      return;
    case 524:
      if (level) level->ASet(ZqAT_NumberINDENT, std::clamp(Value, -8388607, 8388607));
      return;
    case 525:
      if (level) level->ASet(ZqAT_Number_SPACE, std::clamp(Value, -8388607, 8388607));
      return;
    case 521:
    case 522:
    case 523:
    case 527:
    case 528:
      if (level && Value >= 1) {
        const int32_t bit = ActionID == 521   ? 1
                            : ActionID == 522 ? 2
                            : ActionID == 523 ? 4
                            : ActionID == 527 ? 32
                                              : 64;
        level->ASetAdd(ZqAT_NumberFLAGS, bit);
      }
      return;
    case 526:
      if (level && (Value == 1 || Value == 2)) {
        level->ASetAdd(ZqAT_NumberFLAGS, Value == 1 ? 8 : 16);
      }
      return;
    case 531: {  // \ls
      if (d == rdsListOverride || d == rdsListOverrideTable || FOptNoNumStyles) return;
      TZqTextStyle* style = FReadingStyle;
      if (d == rdsListLevel || d == rdsList || d == rdsListtable) return;
      if (Value == 0) {
        if (style != nullptr) {
          style->ADel(ZqAT_NumberStyle);
        } else {
          ParDel(ZqAT_NumberStyle);
        }
        return;
      }
      if (Value < 1 || static_cast<size_t>(Value) > FListOverrides.size()) return;
      TZqRTFReadList* list = FListOverrides[static_cast<size_t>(Value - 1)];
      if (list == nullptr) return;
      const int32_t id = ListLevelStyle(list, 1);
      if (id == 0) return;
      if (style != nullptr) {
        style->ASet(ZqAT_NumberStyle, id);
        return;
      }
      if (d != rdsNorm) return;
      PrepareParagraph();
      ParSet(ZqAT_NumberStyle, id);
      if (!FPN.Reading && FCurrentParagraph != nullptr) FCurrentParagraph->ADel(ZqAT_NumberFLAGS);
      return;
    }
    case 532: {  // \ilvl
      if (d == rdsListOverride || d == rdsListLevel || FOptNoNumStyles) return;
      const int32_t lvl = std::clamp(Value, 0, 8) + 1;
      if (FReadingStyle != nullptr) {
        FReadingStyle->ASet(ZqAT_NumberLevel, lvl);
      } else if (d == rdsNorm) {
        ParSet(ZqAT_NumberLevel, lvl);
      }
      return;
    }
    default:
      return;
  }
}

void TZqRTFReader::EndLevelText() {
  UnicodeString text = FLevelText;
  FLevelText.clear();
  if (FCurrentList == nullptr || FCurrentList->FListLevelCount == 0 || text.empty()) return;
  TZqTextStyle* level =
      FCurrentList->FListLevel[static_cast<size_t>(FCurrentList->FListLevelCount - 1)].get();
  if (level == nullptr) return;
  if (text.back() == u';' && text.front() > 31) text.pop_back();
  // A length beyond the text read: the ";" that ends the group is not part
  // of the number text.
  if (static_cast<size_t>(text.front()) + 1 > text.size() - 1 && text.size() > 1 &&
      text.back() == u';') {
    text.pop_back();
  }
  // The first character is the length; a length beyond the text read
  // takes only what is there.
  const size_t n = text.front();
  text = text.substr(1, std::min(n, text.size() - 1));
  level->ASetStringProp(ZqAT_NumberTEXT, text);
}

// ============================================================ old numbering

void TZqRTFReader::ReadPNWord(int32_t ActionID, int32_t Value) {
  const bool inGroup = FPN.Reading && FStack->FDestination == rdsPNDef;
  TZqTextStyle* style = FReadingStyle;
  const bool text = style == nullptr;
  if (text && FStack->FDestination != rdsNorm && !inGroup) return;
  if (inGroup) {
    switch (ActionID) {
      case 533:
        if (Value >= 1 && Value <= 9) FPN.Level = Value;
        return;
      case 534:
        FPN.Type = Value;
        return;
      case 535:
        FPN.Indent = std::clamp(Value, -8388607, 8388607);
        return;
      case 536:
        if (Value >= 0 && Value <= TZqRTFFontTable::kMaxFontNumber) FPN.Font = Value;
        return;
      case 537:
        if (Value >= 0 && Value <= 500) FPN.Size = Value / 2;
        return;
      case 538:
        FPN.Flags |= Value;
        return;
      case 539:
        FPN.Start = std::clamp(Value, -8388607, 8388607);
        return;
      default:
        return;
    }
  }
  auto set = [&](int32_t code, int32_t value) {
    value = std::clamp(value, -8388607, 8388607);
    if (style != nullptr) {
      style->ASet(code, value);
    } else {
      PrepareParagraph();
      ParSet(code, value);
    }
  };
  auto add = [&](int32_t bits) {
    if (style != nullptr) {
      style->ASetAdd(ZqAT_NumberFLAGS, bits);
    } else {
      PrepareParagraph();
      ParAdd(ZqAT_NumberFLAGS, bits);
    }
  };
  switch (ActionID) {
    case 533:
      if (Value < 1 || Value > 10) return;
      set(ZqAT_NumberStyle, 0);
      set(ZqAT_NumberLevel, Value);
      if (style == nullptr && FCurrentParagraph != nullptr) {
        FCurrentParagraph->ADel(ZqAT_NumberFLAGS);
      }
      return;
    case 534:
      set(ZqAT_NumberMode, Value);
      return;
    case 535:
      set(ZqAT_NumberINDENT, Value);
      return;
    case 536:
      if (Value < 0 || Value > TZqRTFFontTable::kMaxFontNumber || !FFontTbl.Has(Value)) return;
      set(ZqAT_NumberFONT, FFontTbl.FontIndex[static_cast<size_t>(Value)]);
      if (FFontTbl.CodePage[static_cast<size_t>(Value)] > 0) {
        SetCurrentCodePage(FFontTbl.CodePage[static_cast<size_t>(Value)]);
      }
      return;
    case 537:
      if (Value >= 0 && Value <= 500) set(ZqAT_NumberFONTSIZE, Value * 50);
      return;
    case 538:
    case 540:
      add(Value);
      return;
    case 539:
      if (style != nullptr) {
        style->ASet(ZqAT_Number_STARTAT, std::clamp(Value, -8388607, 8388607));
      } else {
        FNeedNumberStart = std::clamp(Value, -8388607, 8388607);
      }
      return;
    default:
      return;
  }
}

void TZqRTFReader::EndPNGroup() {
  TZqRTFPNRecord pn = FPN;
  FPN = TZqRTFPNRecord{};
  if (FOptNoNumStyles) return;
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  if (numbers == nullptr) return;
  int32_t kind = 0;
  switch (pn.Type) {
    case 1: kind = 3; break;
    case 2: kind = 4; break;
    case 3: kind = 5; break;
    case 4: kind = 6; break;
    case 5: kind = 7; break;
    case 6: kind = 8; break;
    case 7: kind = 9; break;
    case 8: kind = 10; break;
    case 19: kind = 2; break;
    case 24: kind = 1; break;
    default: kind = 0;
  }
  UnicodeString font;
  int32_t fontIndex = -1;
  if (pn.Font >= 0 && FFontTbl.Has(pn.Font)) {
    fontIndex = FFontTbl.FontIndex[static_cast<size_t>(pn.Font)];
    font = FRTFProps->GetFontName(fontIndex);
  }
  const bool symbol = fontIndex >= 0 && FRTFProps->GetFontIsSymbol(fontIndex);
  TZqTextStyle* style = FReadingStyle;
  if (style != nullptr) {
    if (kind == 0 && symbol) kind = 1;
    if (kind == 0) return;
  } else if (kind == 0) {
    kind = symbol ? 1 : 3;
  }
  const int32_t id =
      numbers->AddNumberStyle(static_cast<TZqNumberStyle>(kind), pn.TextB, pn.TextA, font,
                              pn.Indent, pn.Size, (pn.Flags & 2) != 0, 0, 0);
  const int32_t level = pn.Level >= 1 ? pn.Level : 1;
  if (style != nullptr) {
    style->ASet(ZqAT_NumberStyle, id);
    style->ASet(ZqAT_NumberLevel, level);
    return;
  }
  if (FWorkRTFData == nullptr) return;
  PrepareParagraph();
  if (FCurrentParagraph == nullptr) return;
  // On the group as well: the paragraph takes the group's state again
  // after the next group closes.
  ParSet(ZqAT_NumberStyle, id);
  ParSet(ZqAT_NumberLevel, level);
  if (pn.Start != 0) ParSet(ZqAT_NumberStart, pn.Start);
}

// ============================================================ information

void TZqRTFReader::EndGenerator(const UnicodeString& text) {
  // "Quorvex_" followed by the version of this system.
  FWrittenByGenerator = Utf8Encode(text);
  const size_t at = FWrittenByGenerator.find("Quorvex_");
  if (at == std::string::npos) return;
  size_t i = at + 8;
  long double version = 0;
  while (i < FWrittenByGenerator.size() && FWrittenByGenerator[i] >= '0' &&
         FWrittenByGenerator[i] <= '9' && version < 1e6L) {
    version = version * 10 + (FWrittenByGenerator[i++] - '0');
  }
  if (i < FWrittenByGenerator.size() && FWrittenByGenerator[i] == '.') {
    long double scale = 0.1L;
    ++i;
    while (i < FWrittenByGenerator.size() && FWrittenByGenerator[i] >= '0' &&
           FWrittenByGenerator[i] <= '9' && scale > 1e-9L) {
      version += (FWrittenByGenerator[i++] - '0') * scale;
      scale /= 10;
    }
  }
  FWrittenByQuorvexVersion = version;
  if (version > 0 && version < 5.11L - 1e-9L) FOptIgnoreKeepN = true;
}

void TZqRTFReader::StoreVariable(const UnicodeString& name, const UnicodeString& text,
                                 int32_t type) {
  if (FOptNoVariables || name.empty()) return;
  TZqRTFExtraDataCollection* vars = FRTFDataCollection->RTFVariables();
  if (vars == nullptr) return;
  TZqRTFExtraDataItem* item = vars->Find(name, zqxText);
  if (item == nullptr) {
    if (FOptDontAddRTFVariables) return;
    vars->AddString(name, text, false);
    item = vars->Find(name, zqxText);
    if (item == nullptr) return;
  } else if (!item->Options().Contains(zqxLoadFromRTF)) {
    return;
  }
  item->SetName(name);
  item->SetMode(zqxText);
  TZqRTFExtraDataOptions options = item->Options();
  options.Include(zqxSaveToRTF);
  item->SetOptions(options);
  item->Settext(text);
  item->SetSubType(type == 3    ? zqxNumber
                   : type == 11 ? zqxBoolean
                   : type == 30 ? zqxString
                   : type == 64 ? zqxDate
                                : zqxDefault);
}

void TZqRTFReader::StoreBinaryVariable() {
  const UnicodeString name = FZqBinName;
  std::string data = std::move(FZqBinData);
  FZqBinData.clear();
  if (FOptNoVariables || name.empty()) return;
  TZqRTFExtraDataCollection* vars = FRTFDataCollection->RTFVariables();
  if (vars == nullptr) return;
  TZqRTFExtraDataItem* item = vars->Find(name, zqxData);
  if (item == nullptr) {
    if (FOptDontAddRTFVariables) return;
    item = vars->AddStreamItem(name);
    if (item == nullptr) return;
  } else if (!item->Options().Contains(zqxLoadFromRTF)) {
    return;
  }
  TMemoryStream& stream = item->data();
  stream.Clear();
  if (data.empty()) return;
  stream.Write(data.data(), static_cast<int64_t>(data.size()));
  // Decoding stops at the first character that is not a hex digit.
  HexDecodeStream(stream);
  stream.SetPosition(0);
}

// ====================================================== headers and footers

bool TZqRTFReader::EnterTextBlock(bool footer, int32_t range) {
  if (FOptOnlyBody || FLoadBodyOnly || FClipboardOperation || FStack->AllIgnore ||
      FRTFDataCollection == nullptr) {
    FStack->AllIgnore = true;
    return false;
  }
  const TZqPagePropertyKind kind = footer ? zqIsFooter : zqIsHeader;
  if (range < 0 || range >= ZqPagePropertyRangeCount) range = 0;
  const bool facing = DefLayout.hasFacingP || Layout.hasFacingP;
  const UnicodeString name = FElementName;
  FElementName.clear();
  if (!facing && range == zqraOnOddPages &&
      FRTFDataCollection->Find(kind, zqraOnAllPages, FSectionID, name) == nullptr) {
    range = zqraOnAllPages;
  }
  TZqPagePropertyKind blockKind = kind;
  TZqPagePropertyRange blockRange = static_cast<TZqPagePropertyRange>(range);
  // Without facing pages the left and right texts are not shown, nor a
  // first-page text without a title page: read, but into a block that is
  // marked deleted.
  if (!facing && (range == zqraOnOddPages || range == zqraOnEvenPages ||
                  (range == zqraOnFirstPage && !Layout.hasTitlePg))) {
    blockKind = zqIsDeleted;
    blockRange = zqraIgnored;
  }
  FlushRun();
  FlushBufferedChars();
  TZqRTFDataBlock* block = FRTFDataCollection->Append(blockKind, blockRange, name);
  if (block == nullptr) {
    FStack->AllIgnore = true;
    return false;
  }
  block->SetUsedForSectionID(FSectionID);
  TZqRTFReaderStack* g = FStack;
  g->FStartedBlock = true;
  g->RestoreRTFData = FWorkRTFData;
  g->RestoreCurrentPar = FCurrentParagraph;
  g->RestoreNeedNewPage = FNeedNewPageNextTime;
  g->RestoreNeedStackAssign = FNeedStackAssign;
  g->RestoreSpecialText = FSpecialText;
  FNeedNewPageNextTime = false;
  FNeedStackAssign = false;
  SetWorkBlock(block);
  FSpecialText = true;
  SetCurrentCodePage(DocumentCodePage());
  g->FCurrentCodePage = FCurrentCodePage;
  g->AClear();
  g->TabstopClear();
  g->ASetBaseStyle(0);
  g->ParNrStyle = 0;
  g->InTable = false;
  return true;
}

void TZqRTFReader::LeaveTextBlock(TZqRTFReaderStack* ending) {
  FlushRun();
  FlushBufferedChars();
  // A last \par leaves no empty paragraph behind.
  if (FWorkRTFData != nullptr && FCurrentParagraph != nullptr &&
      FCurrentParagraph->CharCount == 0 && FCurrentParagraph->PrevPar() != nullptr &&
      FCurrentParagraph->ParentPar() == nullptr && !FCurrentParagraph->HasChildren()) {
    TParagraph* gone = FCurrentParagraph;
    FCurrentParagraph = gone->PrevPar();
    delete gone->UnlinkParagraph();
  }
  if (FCurrentParagraph != nullptr) FCurrentParagraph->Optimize();
  if (!FDelayedTxtObj.empty() && FCurrentParagraph != nullptr) FlushDelayedObjects();
  WorkBlockFinished();
  FWorkRTFData = ending->RestoreRTFData;
  FCurrentParagraph = ending->RestoreCurrentPar;
  FNeedNewPageNextTime = ending->RestoreNeedNewPage;
  FNeedStackAssign = ending->RestoreNeedStackAssign;
  FSpecialText = ending->RestoreSpecialText;
  ending->FStartedBlock = false;
  ending->AClear();
  SetCurrentCodePage(DocumentCodePage());
  lastSpaceSLValid = false;
  lastSpaceSLMULT = -1;
}
