// The header tables of an RTF file as the reader turns them into document
// data: the font and colour tables, the style sheet, the list table with
// its overrides, list references and old-style numbering, document
// information and user properties (document variables), the binary
// variables of this system, and header and footer texts.
#include <algorithm>
#include <memory>
#include <utility>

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

// ================================================================= state

void TZqRTFReader::ResetDocumentState() {
  FFontTbl.Clear();
  FDeffNumber = 0;
  FColIndex = 0;
  last_red = last_green = 0;
  FStyleSheet.clear();
  FStyleSheetLinked = false;
  FListsDefs.clear();
  FListOverrides.clear();
  FParListOverride = 0;
  FListOverridesFromZero = false;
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
  // Bookmarks that still wait for a paragraph go to the last one, or to
  // one after the table that the text ends on.
  if (!FDelayedTxtObj.empty() && FCurrentParagraph != nullptr) {
    LeaveTableOrRow();
    FlushDelayedObjects();
  }
  FDelayedTxtObj.clear();
  FReadingStyle = nullptr;
  LinkDocumentStyles();
}

void TZqRTFReader::LinkDocumentStyles() {
  // Next and base styles by name, and the default style.
  TZqRTFStyleCollection* styles = FRTFProps != nullptr ? FRTFProps->ParStyles() : nullptr;
  if (styles == nullptr) return;
  for (auto& entry : FStyleSheet) {
    TZqRTFStyleElement* element = entry->FStyleElement;
    if (element == nullptr) continue;
    int32_t index = -1;
    if (entry->FNext >= 0) {
      if (TZqRTFReadStyle* next = StyleEntryOf(entry->FNext, index);
          next != nullptr && !next->FStyleName.empty()) {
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
          LeaveToBaseStyle(element->GetTextStyle(), baseElement->GetTextStyle());
        }
      }
    }
    if (entry->FIsDefault) element->SetIsDefault(true);
  }
}

void TZqRTFReader::LeaveToBaseStyle(TZqTextStyle* style, TZqTextStyle* base) {
  // Writers state a based-on style's whole format, what the base gives
  // too; held as the style's own, a later change of the base would no
  // longer reach it. The values written in full are the indents, spacing,
  // alignments and the character bits.
  for (int32_t code : {ZqAT_IndentLeft, ZqAT_IndentRight, ZqAT_IndentFirst, ZqAT_SpaceBefore,
                       ZqAT_SpaceAfter, ZqAT_Alignment, ZqAT_VertAlignment}) {
    int32_t own = 0;
    if (style->AGet(code, own) && base->AGetDefInherited(code, 0) == own) style->ADel(code);
  }
  int32_t mask = 0;
  int32_t on = 0;
  if (!style->AGet(ZqAT_CharStyleMask, mask)) return;
  style->AGet(ZqAT_CharStyleON, on);
  // Only the bits that differ from the base stay.
  mask &= on ^ StyleCharBits(base);
  if (mask == 0) {
    style->ADel(ZqAT_CharStyleMask);
    style->ADel(ZqAT_CharStyleON);
  } else {
    style->ASet(ZqAT_CharStyleMask, mask);
    style->ASet(ZqAT_CharStyleON, on & mask);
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
    const int32_t cp = NameCodePage(t.aktCharset);
    t.aktfont += CodePageToWide(cp, t.pendingBytes);
    t.pendingBytes.clear();
  }
  t.aktfont.push_back(static_cast<char16_t>(c));
}

void TZqRTFReader::EndFontEntry() {
  TZqRTFFontTable& t = FFontTbl;
  if (!t.pendingBytes.empty()) {
    const int32_t cp = NameCodePage(t.aktCharset);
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
    } else if (charset == 0) {
      // ANSI: Western text whatever page the document names.
      codePage = 1252;
    } else if (charset > 1) {
      codePage = MacCharsetCodePage(charset);
      if (codePage == 0 && charset != kSameAsDocumentCharset) codePage = CharsetToCodePage(charset);
    }
    // A code page the entry names itself decides over its charset's.
    if (t.aktCodePage > 0) codePage = t.aktCodePage;
    // The document keeps the Windows charset of the text's code page: Mac
    // charsets and "same as the document" are of no use to other readers.
    if (charset >= 77 && charset <= 81) {
      charset = std::max(CodePageToCharset(MacToWindowsPage(codePage)), 0);
    } else if (charset == kSameAsDocumentCharset) {
      const int32_t page = DocumentCodePage();
      charset = std::max(CodePageToCharset(page >= 10000 ? MacToWindowsPage(page) : page), 0);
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
  t.aktCodePage = 0;
  t.aktfont.clear();
}

int32_t TZqRTFReader::NameCodePage(int32_t charset) const {
  if (charset == 0) return 1252;
  if (const int32_t mac = MacCharsetCodePage(charset)) return mac;
  if (charset < 1 || charset == kSameAsDocumentCharset) return DocumentCodePage();
  return CharsetToCodePage(charset);
}

int32_t TZqRTFReader::MacCharsetCodePage(int32_t charset) {
  switch (charset) {
    case 77:
      return 10000;
    case 78:
      return 10001;
    case 79:
      return 10003;
    case 80:
      return 10008;
    case 81:
      return 10002;
    default:
      return 0;
  }
}

int32_t TZqRTFReader::MacToWindowsPage(int32_t page) {
  switch (page) {
    case 10001:
      return 932;
    case 10002:
      return 950;
    case 10003:
      return 949;
    case 10006:
      return 1253;
    case 10007:
      return 1251;
    case 10008:
      return 936;
    default:
      return 1252;
  }
}

void TZqRTFReader::SelectFont(int32_t N) {
  if (FStack->FDestination == rdsFontTbl) {
    // \f in the font table starts an entry; the name is not cleared here.
    FFontTbl.aktnr = N;
    FFontTbl.aktCharset = -1;
    FFontTbl.aktCodePage = 0;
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

// A list of two or more levels is an outline group; so is a list that an
// override restarts, so that each of its instances keeps its own count.
bool TZqRTFReader::ListIsGrouped(const TZqRTFReadList* list) const {
  if (list->FListLevelCount >= 2) return true;
  for (const TZqRTFReadListOverride& over : FListOverrides) {
    if (over.List == list && over.HasRestart()) return true;
  }
  return false;
}

// An override that restarts the list's first level is a list instance of
// its own, numbered with styles of its own. One that restarts deeper levels
// only numbers with the list's styles, so that a restarted level shows the
// numbers of the levels above it, which count on in the list; the restart
// is the start of the override's first paragraph at that level
// (StartRestartedLevel).
int32_t TZqRTFReader::ListLevelStyle(TZqRTFReadList* list, int32_t level,
                                     TZqRTFReadListOverride* over) {
  if (list == nullptr || level < 1 || level > TZqRTFReadList::kMaxLevels) return 0;
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  if (numbers == nullptr) return 0;
  if (over != nullptr && !over->Restarts[0]) over = nullptr;
  std::array<int32_t, TZqRTFReadList::kMaxLevels>& usedAs =
      over != nullptr ? over->FUsedAs : list->FUsedAs;
  if (usedAs[0] == 0 && list->FListLevelCount > 0) {
    const bool grouped = ListIsGrouped(list);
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
      if (over != nullptr && over->Restarts[static_cast<size_t>(l - 1)]) {
        store->ASet(ZqAT_Number_STARTAT, over->Start[static_cast<size_t>(l - 1)]);
      }
      style->SetGroup(group);
      if (grouped) {
        style->SetLevelInGroup(l);
        store->ASet(ZqAT_NumberLevel, l);
      } else {
        style->SetLevelInGroup(0);
        store->ADel(ZqAT_NumberLevel);
      }
      style->SetName(u"Outline_" + IntToStr(l));
      usedAs[static_cast<size_t>(l - 1)] = style->Number();
    }
  }
  return usedAs[static_cast<size_t>(level - 1)];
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
            FListOverrides.back().List = it->get();
            break;
          }
        }
      }
      return;
    case 518:
      if (level) level->ASet(ZqAT_Number_STARTAT, std::clamp(Value, -8388607, 8388607));
      if (d == rdsListOverrideLevel && !FListOverrides.empty()) {
        TZqRTFReadListOverride& over = FListOverrides.back();
        if (over.LevelCount > 0) {
          over.Start[static_cast<size_t>(over.LevelCount - 1)] = std::clamp(Value, 0, 32767);
        }
      }
      return;
    case 596:  // \listoverridestartat: the level starts at the override's own number
      if (d == rdsListOverrideLevel && !FListOverrides.empty() && Value >= 1) {
        TZqRTFReadListOverride& over = FListOverrides.back();
        if (over.LevelCount > 0) over.Restarts[static_cast<size_t>(over.LevelCount - 1)] = true;
      }
      return;
    case 529:  // \levelpicture: a picture bullet
      if (level) FLevelPicture = true;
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
      if (d == rdsListOverride && Value == 0 && FListOverrides.size() == 1) {
        FListOverridesFromZero = true;
      }
      if (d == rdsListOverride || d == rdsListOverrideTable || d == rdsListOverrideLevel ||
          FOptNoNumStyles) {
        return;
      }
      TZqTextStyle* style = FReadingStyle;
      if (d == rdsListLevel || d == rdsList || d == rdsListtable) return;
      // The n-th override is \ls n, or \ls n - 1 in a table counted from 0.
      if (FListOverridesFromZero && Value >= 0 && Value < MaxInt) ++Value;
      if (style == nullptr && d == rdsNorm) FParListOverride = 0;
      if (Value == 0) {
        if (style != nullptr) {
          style->ADel(ZqAT_NumberStyle);
        } else {
          ParDel(ZqAT_NumberStyle);
        }
        return;
      }
      if (Value < 1 || static_cast<size_t>(Value) > FListOverrides.size()) return;
      TZqRTFReadListOverride& over = FListOverrides[static_cast<size_t>(Value - 1)];
      TZqRTFReadList* list = over.List;
      if (list == nullptr) return;
      const int32_t id = ListLevelStyle(list, 1, &over);
      if (id == 0) return;
      if (style != nullptr) {
        style->ASet(ZqAT_NumberStyle, id);
        return;
      }
      if (d != rdsNorm) return;
      FParListOverride = Value;
      PrepareParagraph();
      ParSet(ZqAT_NumberStyle, id);
      if (FPNStartOnPar) {
        ParDel(ZqAT_NumberStart);
        FPNStartOnPar = false;
      }
      if (!FPN.Reading && FCurrentParagraph != nullptr) FCurrentParagraph->ADel(ZqAT_NumberFLAGS);
      // A list of levels without \ilvl means its first level: counted with
      // that level, not as a list of its own.
      if (ListIsGrouped(list) && FCurrentParagraph != nullptr &&
          !FCurrentParagraph->AHasAttrib(ZqAT_NumberLevel)) {
        ParSet(ZqAT_NumberLevel, 1);
      }
      return;
    }
    case 532: {  // \ilvl
      if (d == rdsListOverride || d == rdsListOverrideLevel || d == rdsListLevel ||
          FOptNoNumStyles) {
        return;
      }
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

// The first paragraph of a list override at a level that the override
// restarts starts that level at the override's number; the override's next
// paragraphs count on from it.
void TZqRTFReader::StartRestartedLevel(TParagraph* par) {
  if (par == nullptr || FParListOverride < 1 ||
      static_cast<size_t>(FParListOverride) > FListOverrides.size()) {
    return;
  }
  TZqRTFReadListOverride& over = FListOverrides[static_cast<size_t>(FParListOverride - 1)];
  if (!over.HasRestart() || FStack->AGetDef(ZqAT_NumberStyle, 0) == 0) return;
  const auto level = static_cast<size_t>(
      std::clamp(FStack->AGetDef(ZqAT_NumberLevel, 1), 1, TZqRTFReadList::kMaxLevels) - 1);
  if (!over.Restarts[level] || over.Begun[level]) return;
  over.Begun[level] = true;
  if (par->AHasAttrib(ZqAT_NumberStart)) return;
  // Without a number of its own the level starts where the list says.
  int32_t start = over.Start[level];
  if (start < 1 && over.List != nullptr && level < over.List->FListLevel.size() &&
      over.List->FListLevel[level] != nullptr) {
    start = over.List->FListLevel[level]->AGetDef(ZqAT_Number_STARTAT, 1);
  }
  start = std::clamp(start, 1, 32767);
  par->ASet(ZqAT_NumberStart, start);
  // The group carries it too, as a \pnstart would; the next paragraph
  // drops it.
  FStack->ASet(ZqAT_NumberStart, start);
}

// A level whose bullet is a picture shows the bullet character its text
// gives instead; one without such a character shows a plain bullet.
void TZqRTFReader::EndListLevel() {
  TZqTextStyle* level = FReadingStyle;
  const bool picture = FLevelPicture;
  FLevelPicture = false;
  if (!picture || level == nullptr) return;
  UnicodeString text;
  if (level->AGetStringProp(ZqAT_NumberTEXT, text) && !text.empty()) return;
  level->ASetStringProp(ZqAT_NumberTEXT, UnicodeString(1, u'\u2022'));
  level->ASet(ZqAT_NumberMode, 24);
  level->ADel(ZqAT_CharCharset);
  level->ASetFontName(u"Arial");
}

void TZqRTFReader::EndLevelText() {
  UnicodeString text = FLevelText;
  FLevelText.clear();
  if (FCurrentList == nullptr || FCurrentList->FListLevelCount == 0 || text.empty()) return;
  TZqTextStyle* level =
      FCurrentList->FListLevel[static_cast<size_t>(FCurrentList->FListLevelCount - 1)].get();
  if (level == nullptr) return;
  if (text.back() == u';' && text.front() > 31) text.pop_back();
  if (text.empty()) return;
  // The first character is the length; a length beyond the text read takes
  // only what is there, without the ";" that ends the group.
  const size_t n = text.front();
  text.erase(0, 1);
  if (n > text.size() && !text.empty() && text.back() == u';') text.pop_back();
  text.resize(std::min(n, text.size()));
  level->ASetStringProp(ZqAT_NumberTEXT, text);
}

// ============================================================ old numbering

void TZqRTFReader::ReadPNWord(int32_t ActionID, int32_t Value) {
  if ((FLoadOptions & loIgnoreNumberDefs) != 0) return;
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
    case 1:
      kind = 3;
      break;
    case 2:
      kind = 4;
      break;
    case 3:
      kind = 5;
      break;
    case 4:
      kind = 6;
      break;
    case 5:
      kind = 7;
      break;
    case 6:
      kind = 8;
      break;
    case 7:
      kind = 9;
      break;
    case 8:
      kind = 10;
      break;
    case 19:
      kind = 2;
      break;
    case 24:
      kind = 1;
      break;
    default:
      kind = 0;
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
  const int32_t id = numbers->AddNumberStyle(static_cast<TZqNumberStyle>(kind), pn.TextB, pn.TextA,
                                             font, pn.Indent, pn.Size, (pn.Flags & 2) != 0, 0, 0);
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
  // The start of an old-style group is where its list begins: a paragraph
  // with the same numbering as the one before counts on (writers repeat
  // the group, start included, at every paragraph), and one of a list of
  // the list table counts as that list says.
  TParagraph* before = FCurrentParagraph->PrevPar();
  const bool goesOn = before != nullptr && before->AGetDef(ZqAT_NumberStyle, 0) == id &&
                      before->AGetDef(ZqAT_NumberLevel, 1) == level;
  ParSet(ZqAT_NumberStyle, id);
  ParSet(ZqAT_NumberLevel, level);
  if (pn.Start != 0 && !goesOn) {
    ParSet(ZqAT_NumberStart, pn.Start);
    FPNStartOnPar = true;
  }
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
  // A load of text alone (a paste) leaves the document's headers and
  // footers alone, but takes those of a section the text starts itself.
  const bool ownSection = std::find(FStartedSections.begin(), FStartedSections.end(),
                                    FSectionID) != FStartedSections.end();
  if (FOptOnlyBody || ((FLoadBodyOnly || FClipboardOperation) && !ownSection) ||
      FStack->AllIgnore || (FLoadOptions & loIgnoreHeaderFooter) != 0 ||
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
  // Text read before the block (list text held for its paragraph) stays
  // in the text it was read in, on a paragraph: a table or row that is
  // current after a row's end holds none.
  if (!FRun.empty() || !FWBuffer.empty()) LeaveTableOrRow();
  FlushRun();
  FlushBufferedChars();
  TZqRTFDataBlock* block = FRTFDataCollection->Append(blockKind, blockRange, name);
  if (block == nullptr) {
    FStack->AllIgnore = true;
    return false;
  }
  block->SetUsedForSectionID(FSectionID);
  if (blockKind != zqIsDeleted) FReadTextBlocks.push_back(block);
  EnterBlock(block);
  return true;
}

// A damaged file can hold headers and footers that no page shows: one of
// a section that the body never starts (a header left open takes the rest
// of the file, its next \sect included), or one that follows another of
// the same kind, pages, section and name (pages show the first). Both are
// read, but into blocks set aside, so that what the document shows is
// what it holds, and what a save writes.
void TZqRTFReader::SetAsideUnshownTextBlocks() {
  if (FReadTextBlocks.empty() || FRTFDataCollection == nullptr) return;
  std::vector<int32_t> sections;
  // The text read (the document's body once the load is done).
  if (TZqRTFDataBlock* body = FRTFData) {
    const TParagraph* first = body->_FFirstPar();
    if (first == nullptr || !first->prop.Contains(paprNewSection)) sections.push_back(0);
    for (const TParagraph* p = first; p != nullptr; p = p->Next()) {
      if (p->prop.Contains(paprNewSection)) sections.push_back(p->SectionID);
    }
  } else {
    sections.push_back(0);
  }
  for (TZqRTFDataBlock* block : FReadTextBlocks) {
    const bool shown =
        std::find(sections.begin(), sections.end(), block->UsedForSectionID()) !=
            sections.end() &&
        FRTFDataCollection->Find(block->Kind(), block->Range(), block->UsedForSectionID(),
                                 block->Name()) == block;
    if (shown) continue;
    block->SetKind(zqIsDeleted);
    block->SetRange(zqraIgnored);
  }
  FReadTextBlocks.clear();
}

namespace {

// Moves what a block restores from one group record to another.
void MoveBlockRestore(TZqRTFReaderStack& from, TZqRTFReaderStack& to) {
  to.FStartedBlock = from.FStartedBlock;
  to.RestoreRTFData = from.RestoreRTFData;
  to.RestoreCurrentPar = from.RestoreCurrentPar;
  to.RestoreNeedNewPage = from.RestoreNeedNewPage;
  to.RestoreNeedStackAssign = from.RestoreNeedStackAssign;
  to.RestoreSpecialText = from.RestoreSpecialText;
  to.RestoreNeedNewColumn = from.RestoreNeedNewColumn;
  to.RestoreNewSectionPending = from.RestoreNewSectionPending;
  to.RestoreMergeBand = from.RestoreMergeBand;
  to.RestoreMergeParText = std::move(from.RestoreMergeParText);
  to.RestoreMergeVarText = std::move(from.RestoreMergeVarText);
  to.RestoreLastOpenBookmark = std::move(from.RestoreLastOpenBookmark);
  to.RestoreLastOpenBookmarkTag = from.RestoreLastOpenBookmarkTag;
  to.RestoreTableVar = std::move(from.RestoreTableVar);
  to.OuterBlock = std::move(from.OuterBlock);
  from.FStartedBlock = false;
}

}  // namespace

void TZqRTFReader::EnterBlock(TZqRTFDataBlock* block) {
  TZqRTFReaderStack* g = FStack;
  if (g->FStartedBlock) {
    // The group holds a block already: this one nests in it.
    auto outer = std::make_unique<TZqRTFReaderStack>(FRTFProps);
    MoveBlockRestore(*g, *outer);
    g->OuterBlock = std::move(outer);
  }
  g->FStartedBlock = true;
  g->RestoreRTFData = FWorkRTFData;
  g->RestoreCurrentPar = FCurrentParagraph;
  g->RestoreNeedNewPage = FNeedNewPageNextTime;
  g->RestoreNeedStackAssign = FNeedStackAssign;
  g->RestoreSpecialText = FSpecialText;
  // A column break waiting in the text outside is not the block's.
  g->RestoreNeedNewColumn = FNeedNewColumn;
  FNeedNewColumn = false;
  // Nor is a section that the body's next paragraph starts (a header
  // right after \sect is the new section's).
  g->RestoreNewSectionPending = FNewSectionPending;
  FNewSectionPending = false;
  // A report band's mark belongs to a paragraph of the text it was read
  // in: the block's paragraph ends do not take one read outside.
  g->RestoreMergeBand = FMergeBand;
  g->RestoreMergeParText = std::move(FMergeParText);
  g->RestoreMergeVarText = std::move(FMergeVarText);
  FMergeBand = 0;
  FMergeParText.clear();
  FMergeVarText.clear();
  // A bookmark open outside is not one that the block's next one ends.
  g->RestoreLastOpenBookmark = FLastOpenBookmark;
  g->RestoreLastOpenBookmarkTag = FLastOpenBookmarkTag;
  FLastOpenBookmark.clear();
  FLastOpenBookmarkTag = 0;
  // The block builds its own tables; those of the text outside wait,
  // open rows and cells included, until the block is left.
  g->RestoreTableVar = std::make_unique<TZqRTFTableVar>(std::move(FTableVar));
  FTableVar = TZqRTFTableVar{};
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
}

void TZqRTFReader::LeaveTextBlock(TZqRTFReaderStack* ending) {
  FlushRun();
  // List text still held goes to the block's last paragraph, or to one
  // after the table the block ends with.
  if (!FWBuffer.empty()) LeaveTableOrRow();
  FlushHeldText();
  // A last \par leaves no empty paragraph behind.
  if (FWorkRTFData != nullptr && FCurrentParagraph != nullptr &&
      FCurrentParagraph->CharCount == 0 && FCurrentParagraph->PrevPar() != nullptr &&
      FCurrentParagraph->ParentPar() == nullptr && !FCurrentParagraph->HasChildren()) {
    TParagraph* gone = FCurrentParagraph;
    FCurrentParagraph = gone->PrevPar();
    delete gone->UnlinkParagraph();
  }
  if (FCurrentParagraph != nullptr) FCurrentParagraph->Optimize();
  if (!FDelayedTxtObj.empty() && FCurrentParagraph != nullptr) {
    LeaveTableOrRow();
    FlushDelayedObjects();
  }
  // Rows the block left open take their definitions before its levels go.
  CloseTableLevels(0);
  // Like the document, a block never ends with a table. Report groups are
  // the body's only: whether the body has any, read before or after this
  // block, changes nothing here.
  if (FWorkRTFData != nullptr && !FClipboardOperation) {
    TParagraph* last = FWorkRTFData->LastPar();
    if (last != nullptr && last->ParagraphType() == zqIsTable) {
      TParagraph* par = FWorkRTFData->InsertParEx(last, false);
      par->SetLoadedCharAttr(FAttrInterface->GetCharAttr());
      FCurrentParagraph = par;
    }
  }
  WorkBlockFinished();
  FTableVar = ending->RestoreTableVar ? std::move(*ending->RestoreTableVar) : TZqRTFTableVar{};
  ending->RestoreTableVar.reset();
  FWorkRTFData = ending->RestoreRTFData;
  FCurrentParagraph = ending->RestoreCurrentPar;
  FNeedNewPageNextTime = ending->RestoreNeedNewPage;
  FNeedStackAssign = ending->RestoreNeedStackAssign;
  FSpecialText = ending->RestoreSpecialText;
  FNeedNewColumn = ending->RestoreNeedNewColumn;
  FNewSectionPending = FNewSectionPending || ending->RestoreNewSectionPending;
  // A mark that no paragraph end of the block took ends with it.
  FMergeBand = ending->RestoreMergeBand;
  FMergeParText = std::move(ending->RestoreMergeParText);
  FMergeVarText = std::move(ending->RestoreMergeVarText);
  ending->RestoreMergeBand = 0;
  FLastOpenBookmark = ending->RestoreLastOpenBookmark;
  FLastOpenBookmarkTag = ending->RestoreLastOpenBookmarkTag;
  ending->FStartedBlock = false;
  // The block this one nested in, begun in the same group, is left next.
  if (ending->OuterBlock != nullptr) {
    std::unique_ptr<TZqRTFReaderStack> outer = std::move(ending->OuterBlock);
    MoveBlockRestore(*outer, *ending);
  }
  ending->AClear();
  SetCurrentCodePage(DocumentCodePage());
  lastSpaceSLValid = false;
  lastSpaceSLMULT = -1;
}
