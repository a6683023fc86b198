// The RTF writer: its class, options, the preparation pass that numbers
// the styles and lists in use, and the document header up to the opening
// of the body group.
#include "source/formats/rtf/ZqRTFWriter.h"

#include <algorithm>
#include <cstdio>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

UnicodeString ZqRTFWriterGeneratorText;

namespace {

int32_t RTFObjectCharset(const TObject* object) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(object));
}

std::string Hex2(int32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value) & 0xFF);
  return text;
}

}  // namespace

// ================================================================ class

TZqRTFWriter::TZqRTFWriter(TZqRTFDataCollectionBase* Owner)
    : TZqCustomTextWriter(Owner), FontList(std::make_unique<TStringList>()) {}

TZqRTFWriter::~TZqRTFWriter() = default;

bool TZqRTFWriter::AcceptsFormatName(const UnicodeString& Name) {
  return SameText(Name, u"RTF") || SameText(Name, u"DOC") || SameText(Name, ClassNameOfClass());
}

void TZqRTFWriter::SetOptions(const UnicodeString& optstr) {
  const UnicodeString opts = PreparedOptions(optstr);
  if (!opts.empty()) {
    auto has = [&](std::u16string_view probe) { return opts.find(probe) != UnicodeString::npos; };
    if (has(u"-nonumberprops,")) FOptNoNumberProps = true;
    if (has(u"-writehighlight,")) FOptWriteHighlight = true;
    if (has(u"-cellmaxwidth,")) FOptcellmaxwidth = true;
    if (has(u"-onlystandardheadfoot,")) FOptOnlyStandardHeadFoot = true;
    if (has(u"-nospanstyles,")) FOptNoSpanStyles = true;
    if (has(u"-nocharstyles,")) FOptNoCharStyles = true;
    if (has(u"-ignoretablesetags,")) FOptIgnoreTableSETags = true;
    if (has(u"-asciimode,")) FOptASCIIMode = true;
    if (has(u"-noquorvexprops,")) FOptNoQuorvexProps = true;
    if (has(u"-remove_fldrslt,")) FOptRemove_fldrslt = true;
  }
  TZqCustomTextWriter::SetOptions(optstr);
}

bool TZqRTFWriter::W(std::string_view Text) {
  FNeedSpace = false;
  return WriteString(Text);
}

bool TZqRTFWriter::Wd(std::string_view Text) {
  const bool ok = WriteString(Text);
  FNeedSpace = true;
  return ok;
}

bool TZqRTFWriter::Wv(std::string_view Text, int32_t Value) {
  return WriteStringAndValue(Text, Value);
}

int32_t TZqRTFWriter::ColorIndex(int32_t PaletteIndex) const {
  // An index the colour table does not hold reads as the automatic colour:
  // a large number here would be a reference no reader can resolve.
  if (PaletteIndex < 0 || PaletteIndex >= static_cast<int32_t>(FBaseColorMap.size())) return 0;
  return FBaseColorMap[static_cast<size_t>(PaletteIndex)];
}

int32_t TZqRTFWriter::FindFontIndex(const UnicodeString& Name, int32_t Charset) const {
  return std::max(FontPosition(Name, Charset), 0);
}

int32_t TZqRTFWriter::FontPosition(const UnicodeString& Name, int32_t Charset) const {
  const auto found = FFontPositions.find(FontKey(Name, Charset));
  return found != FFontPositions.end() ? found->second : -1;
}

void TZqRTFWriter::PushState() {
  if (FWrtStackCount >= static_cast<int32_t>(FWrtStack.size())) {
    FWrtStack.resize(FWrtStack.size() + 10);
  }
  FWrtStack[static_cast<size_t>(FWrtStackCount++)] = CurrData;
}

void TZqRTFWriter::PopState() {
  if (FWrtStackCount <= 0) return;
  CurrData = FWrtStack[static_cast<size_t>(--FWrtStackCount)];
}

TZqRTFStyleElement* TZqRTFWriter::ParStyleOf(int32_t styleNr) const {
  if (styleNr == 0 || FRTFProps == nullptr || FRTFProps->ParStyles() == nullptr) return nullptr;
  return FRTFProps->ParStyles()->GetStyle(styleNr);
}

TZqRTFStyleElement* TZqRTFWriter::ParStyleOf(TZqTextStyle* store) const {
  return store != nullptr ? ParStyleOf(store->BaseStyleNr()) : nullptr;
}

// ========================================================== preparation

void TZqRTFWriter::MarkNumberStyleUsed(TParagraph* par) {
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  if (numbers == nullptr) return;
  int32_t level = 0;
  bool skip = false;
  TZqRTFNumberingStyle* style = numbers->FindParNumberStyle(par, level, skip);
  if (style == nullptr || style->Used()) return;
  if (style->Group() < 1) {
    ++FUsedNumberStyles;
    style->SetUsed(true);
    return;
  }
  if (std::find(FUsedNumberGroups.begin(), FUsedNumberGroups.end(), style->Group()) ==
      FUsedNumberGroups.end()) {
    FUsedNumberGroups.push_back(style->Group());
    style->SetUsed(true);
  }
}

int32_t TZqRTFWriter::ListKey(const TZqRTFNumberingStyle* style) {
  return style->Group() > 0 ? -style->Group() : style->Number();
}

// Other readers take a restart only from a list override: such a paragraph
// is noted here, its override written with the list table.
void TZqRTFWriter::NoteListRestart(TParagraph* par) {
  int32_t start = 0;
  if (!par->AGet(ZqAT_NumberStart, start) || start < 0) return;
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  if (numbers == nullptr) return;
  int32_t level = 0;
  bool skip = false;
  TZqRTFNumberingStyle* style = numbers->FindParNumberStyle(par, level, skip);
  if (style == nullptr || skip) return;
  const int32_t restarted =
      style->Group() > 0 ? std::clamp(level, 1, TZqRTFNumberStyleCollection::kLevels) : 1;
  FListRestarts.push_back({par, style, restarted, std::min(start, 32767)});
}

void TZqRTFWriter::MarkStyleRecursive(TZqRTFStyleElement* style, int depth) {
  // Base and next styles may refer to each other; the depth bounds a loop.
  if (style == nullptr || style->_RTF_ID > 1 || depth > 64) return;
  if (TZqTextStyle* store = style->GetTextStyle()) {
    TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
    if (numbers != nullptr) {
      int32_t level = 0;
      bool skip = false;
      TZqRTFNumberingStyle* num = numbers->FindParNumberStyle(store, level, skip);
      if (num != nullptr && !num->Used()) {
        if (num->Group() < 1) {
          ++FUsedNumberStyles;
          num->SetUsed(true);
        } else if (std::find(FUsedNumberGroups.begin(), FUsedNumberGroups.end(), num->Group()) ==
                   FUsedNumberGroups.end()) {
          FUsedNumberGroups.push_back(num->Group());
          num->SetUsed(true);
        }
      }
    }
    style->_RTF_ID = 2;
    MarkStyleRecursive(ParStyleOf(store->BaseStyleNr()), depth + 1);
  } else {
    style->_RTF_ID = 2;
  }
  const UnicodeString next = style->NextStyleName();
  if (!next.empty()) MarkStyleRecursive(FRTFProps->ParStyles()->GetStyle(next), depth + 1);
}

void TZqRTFWriter::PrepareWriting() {
  FUsedNumberStyles = 0;
  FUsedNumberGroups.clear();
  FListRestarts.clear();
  FRestartOverride.clear();
  FListOverrideInUse.clear();
  FInitializeWritingText.clear();
  FGlobalSectionID = 0;
  FWrtStackCount = 0;
  TZqRTFDataBlock* block = FRTFData;
  TParagraph* first = block != nullptr ? block->_FFirstPar() : nullptr;
  if (first != nullptr && first->prop.Contains(paprNewSection)) FGlobalSectionID = first->SectionID;

  const bool noStyleTable = (FStoreOptions & soNoStyleTable) != 0;
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  if (TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles()) {
    for (int32_t i = 0; i < numbers->Count(); ++i) numbers->Items(i)->SetUsed(false);
  }
  if (styles != nullptr) {
    const bool all = (FStoreOptions & soAllStylesInCollection) != 0;
    for (int32_t i = 0; i < styles->Count(); ++i) {
      TZqRTFStyleElement* style = styles->Items(i);
      style->_RTF_ID = all && !style->Name().empty() ? 1 : 0;
    }
  }
  // One walk through the paragraphs of every block: the fonts of all of
  // them for the font table and, in the block being written, the numbering
  // and paragraph styles in use. Each walk costs a trip through memory per
  // paragraph, more than the little done there.
  TZqFontCharsetUse fontUse(FRTFProps->FontMaxAnz());
  // Paragraphs without a style say "\s0", the number of the "Normal"
  // entry for every reader; ours reads them back without a style. A style
  // of that name that nothing names by number (the one the reader makes of
  // such an entry) is written as that entry, so that the sheet defines
  // what the paragraphs name, as the file read did.
  FStyleZero = nullptr;
  TZqRTFStyleElement* normal =
      styles != nullptr && !noStyleTable && !FOptNoStyles ? styles->GetStyle(u"Normal") : nullptr;
  if (normal != nullptr && normal->Kind() != zqIsParStyle) normal = nullptr;
  const int32_t normalNr = normal != nullptr ? normal->StyleID() : 0;
  bool normalNamed = false;
  int32_t lastStyleNr = 0;
  TZqAttrCache* attributes = FRTFProps->Attributes();
  // Each attribute entry is asked for its character style once per save,
  // not at every run that uses it.
  std::vector<uint8_t> charStyleChecked(static_cast<size_t>(attributes->CacheCount()) + 1, 0);
  // Without any entry that names a character style the characters need no
  // look at all.
  bool anyCharStyle = false;
  for (int32_t i = 1; i <= attributes->CacheCount() && !anyCharStyle; ++i) {
    TZqCharAttr record;
    anyCharStyle = attributes->GetCharAttr(static_cast<uint32_t>(i), record) &&
                   record.Has(ZqAT_CharStyleSheet);
  }
  auto markUsed = [&](TParagraph* p) {
    MarkNumberStyleUsed(p);
    NoteListRestart(p);
    if (!noStyleTable && p->BaseStyleNr() != lastStyleNr) {
      if (TZqRTFStyleElement* style = ParStyleOf(p->BaseStyleNr())) style->_RTF_ID = 1;
    }
    lastStyleNr = p->BaseStyleNr();
    // Character styles of the runs: without an entry their runs would
    // lose the reference to them.
    if (noStyleTable || FOptNoCharStyles || !anyCharStyle) return;
    uint32_t lastIndex = 0;
    for (int32_t i = 0; i < p->CharCount; ++i) {
      const uint32_t index = p->CharAttr[static_cast<size_t>(i)] & 0xFFFFFF;
      if (index == lastIndex || p->IsCharObject(i)) continue;
      lastIndex = index;
      if (index < charStyleChecked.size()) {
        if (charStyleChecked[index] != 0) continue;
        charStyleChecked[index] = 1;
      }
      TZqCharAttr record;
      if (attributes->GetCharAttr(index, record) && record.Has(ZqAT_CharStyleSheet)) {
        TZqRTFStyleElement* style = ParStyleOf(record.Value(ZqAT_CharStyleSheet));
        if (style != nullptr && style->_RTF_ID == 0) style->_RTF_ID = 1;
      }
    }
  };
  bool blockWalked = false;
  for (int32_t b = 0; b < FRTFDataCollection->Count(); ++b) {
    TZqRTFDataBlock* other = FRTFDataCollection->GetItem(b);
    const bool written = other == block && !blockWalked;
    blockWalked = blockWalked || written;
    for (TParagraph* p = other->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (p->ParagraphType() == zqIsSTDPar) fontUse.AddStore(*p);
      fontUse.AddEntries(*p);
      if (written) markUsed(p);
      normalNamed = normalNamed || (normalNr != 0 && p->BaseStyleNr() == normalNr);
    }
  }
  // A block outside the collection (a text box's, say) is walked on its own.
  if (!blockWalked) {
    for (TParagraph* p = first; p != nullptr; p = p->Next()) {
      fontUse.AddEntries(*p);
      markUsed(p);
      normalNamed = normalNamed || (normalNr != 0 && p->BaseStyleNr() == normalNr);
    }
  }
  if (normalNr != 0 && !normalNamed) {
    // Text boxes keep their paragraphs in blocks of their own.
    for (TZqRTFDataBlock* box : FRTFDataCollection->ReportRTFDataList()) {
      for (TParagraph* p = box != nullptr ? box->_FFirstPar() : nullptr; p != nullptr && !normalNamed;
           p = p->Next()) {
        normalNamed = p->BaseStyleNr() == normalNr;
      }
    }
    // Based-on and next styles and character styles name it by number too.
    for (int32_t i = 0; i < styles->Count() && !normalNamed; ++i) {
      TZqRTFStyleElement* style = styles->Items(i);
      if (style == normal) continue;
      const TZqTextStyle* store = style->GetTextStyle();
      normalNamed = (store != nullptr && store->BaseStyleNr() == normalNr) ||
                    (!style->NextStyleName().empty() &&
                     styles->GetStyle(style->NextStyleName()) == normal);
    }
    for (int32_t i = 1; i <= attributes->CacheCount() && anyCharStyle && !normalNamed; ++i) {
      TZqCharAttr record;
      normalNamed = attributes->GetCharAttr(static_cast<uint32_t>(i), record) &&
                    record.Has(ZqAT_CharStyleSheet) &&
                    record.Value(ZqAT_CharStyleSheet) == normalNr;
    }
  }
  fontUse.AddStyles(*FRTFProps);
  if (styles != nullptr && !noStyleTable && !FOptNoStyles) {
    for (int32_t i = 0; i < styles->Count(); ++i) {
      if (styles->Items(i)->_RTF_ID == 1) MarkStyleRecursive(styles->Items(i), 0);
    }
    if (normal != nullptr && normal->_RTF_ID > 0 && !normalNamed) FStyleZero = normal;
    int32_t n = 0;
    for (int32_t i = 0; i < styles->Count(); ++i) {
      TZqRTFStyleElement* style = styles->Items(i);
      if (style == FStyleZero) {
        style->_RTF_ID = 0;
      } else if (style->_RTF_ID > 0) {
        style->_RTF_ID = ++n;
      }
    }
  }
  // The list text states the number each paragraph shows: a document that
  // was never laid out (one just loaded) has its numbers counted here.
  if (block != nullptr && (FUsedNumberStyles > 0 || !FUsedNumberGroups.empty()) &&
      (FStoreOptions & soDontSaveListText) == 0) {
    block->RenumberText(nullptr);
  }
  TZqAttrCache* cache = FRTFProps->Attributes();
  FontCharAttrMap.assign(static_cast<size_t>(cache->CacheCount()) + 1, -1);
  cache->GetFontCharsetList(FRTFDataCollection, FontList.get(), FontCharAttrMap,
                            TZqGetFontCharsetList{}, &fontUse);
  MergeAlikeFonts();
}

// =============================================================== header

bool TZqRTFWriter::WriteHeader() {
  // The size of text that states none is the document's plain-text size,
  // the one it is shown in. The attributes for the next typed text follow
  // the caret: taken here, a style or run without a size of its own would
  // be written at the size of wherever the caret stood.
  FDefaultFontSize = 1100;
  if (TZqOwnedCharAttrInterface* def = FRTFDataCollection->ANSITextAttr()) {
    int32_t size = 0;
    if (def->AGet(ZqAT_CharFontSize, size) && size > 0) FDefaultFontSize = size;
  }
  FCurrCharIndex = -1;
  FStartedPar = nullptr;
  FWritingTable = 0;
  IndexForWhite = FRTFProps->AddColor(0xFFFFFF);
  FBaseColorMap.assign(static_cast<size_t>(FRTFProps->PaletteSize()) + 1, 0);
  FNeedEndPar = true;
  FCurrCharAttr[0] = TZqCharAttr{};
  FCurrCharAttr[1] = TZqCharAttr{};
  FCurrCharId = 0;
  FCurrParId = 0;
  for (auto& side : FCurrParAttr) side.fill(0);
  CurrData = TZqWrtStack{};
  FCloseNumberBracket = false;
  FLastParHadStyle = false;
  FLastParStyle = nullptr;
  FLastOutlineNr = 0;
  FIgnoreNextPlain = false;
  FNeedPard = false;
  FNeedPlain = true;
  FFieldOpen = 0;
  FHyperOpen = 0;
  FLastWasRTL = false;
  FLastWasSLMULT1 = false;
  FUseLSListSyntax = false;
  FCellFieldMarks.clear();
  const bool result = TZqCustomTextWriter::WriteHeader();

  const bool startTags = (FStoreOptions & soNoRTFStartTags) == 0 && !FOptNoStartTags;
  if (startTags) {
    W("{\\rtf1\\ansi\\deff0");
    if ((FStoreOptions & soUseUnicode) == 0) Wv("\\uc1\\ansicpg", FOptCodePage);
    Wv("\\deftab", FRTFDataCollection->Header().DefaultTabstop());
  }
  if ((FStoreOptions & soNoFontTable) == 0) WriteFontTable();
  // Asked at every font change and paragraph start: worked out once.
  FFontCodePages.clear();
  for (int32_t i = 0; i < FontList->Count(); ++i) FFontCodePages.push_back(ComputeFontCodePage(i));
  FRunCodePage = (FStoreOptions & soNoFontTable) == 0 ? FontCodePage(0) : FOptCodePage;
  WriteColorTable();
  if (!FOptNoPageInfo && (FStoreOptions & soNoPageFormatInRTF) == 0) WritePageFormat();
  if (!FInitializeWritingText.empty()) W(UnicodeToCodePage(1252, FInitializeWritingText));
  if (!FOptOnlyBody && (FStoreOptions & soNoHeaderText) == 0) WriteHeadFootLayout();
  if (!ZqRTFWriterGeneratorText.empty()) {
    W("{\\*\\generator ");
    W(EscapeText(ZqRTFWriterGeneratorText));
    W("-PRM;}");
  }
  if ((FStoreOptions & soNoRTFVariables) == 0 && !FOptNoVariables) WriteVariables();
  if (!FOptNoNumStyles && !FOptNoNumberProps &&
      (FStoreOptions & (soDontSaveListStyle | soSaveOldPNNumbering)) == 0 &&
      (FUsedNumberStyles > 0 || !FUsedNumberGroups.empty())) {
    WriteListTable();
  }
  if (!FOptNoStyles && (FStoreOptions & soNoStyleTable) == 0) WriteStyleSheet();
  W("{");
  return result && !FError;
}

int32_t TZqRTFWriter::WrittenFontCharset(int32_t position) const {
  if (position < 0 || position >= FontList->Count()) return -1;
  return WrittenCharset(FontList->Strings(position), RTFObjectCharset(FontList->Objects(position)));
}

int32_t TZqRTFWriter::WrittenCharset(const UnicodeString& Font, int32_t Charset) const {
  int32_t charset = Charset;
  // Charset 1 is "whatever the system uses": other readers then take
  // 8-bit escapes in their own page, not the one in \ansicpg, and every
  // accented letter written as \'xx comes out wrong. The page the file
  // is written in names the charset instead. Charsets of no Windows page
  // (the Mac ones, "same as the document") are named the same way.
  if (charset == 1 || charset > 255 || (charset >= 77 && charset <= 81)) {
    charset = std::max(CodePageToCharset(FOptCodePage), 0);
  }
  if (TZqRTFProps::_FontIsSymbol(EntryFontName(Font))) charset = 2;
  return charset;
}

UnicodeString TZqRTFWriter::EntryFontName(const UnicodeString& Font) {
  const size_t dollar = Font.find(u'$');
  if (dollar == UnicodeString::npos) return Font;
  return Trim(std::u16string_view(Font).substr(0, dollar));
}

size_t TZqRTFWriter::TFontKeyHash::operator()(const TFontKey& key) const {
  return std::hash<std::u16string_view>()(key.Name) ^ (static_cast<size_t>(key.Charset) * 0x9E3779B1u);
}

bool TZqRTFWriter::TFontKeyEqual::operator()(const TFontKey& a, const TFontKey& b) const {
  if (Compares != nullptr) ++*Compares;
  return a.Charset == b.Charset && a.Name == b.Name;
}

TZqRTFWriter::TFontKey TZqRTFWriter::FontKey(const UnicodeString& Font, int32_t Charset) const {
  return {UpperCase(EntryFontName(Font)), WrittenCharset(Font, Charset)};
}

void TZqRTFWriter::MergeAlikeFonts() {
  const int32_t count = FontList->Count();
  std::vector<int32_t> to(static_cast<size_t>(count), 0);
  FFontPositions.clear();
  FFontPositions.reserve(static_cast<size_t>(count));
  auto kept = std::make_unique<TStringList>();
  for (int32_t i = 0; i < count; ++i) {
    TObject* charset = FontList->Objects(i);
    const auto [entry, added] = FFontPositions.try_emplace(
        FontKey(FontList->Strings(i), RTFObjectCharset(charset)), kept->Count());
    if (added) kept->AddObject(FontList->Strings(i), charset);
    to[static_cast<size_t>(i)] = entry->second;
  }
  if (kept->Count() == count) return;
  for (int32_t& position : FontCharAttrMap) {
    if (position >= 0 && position < count) position = to[static_cast<size_t>(position)];
  }
  FontList = std::move(kept);
}

int32_t TZqRTFWriter::FontCodePage(int32_t position) const {
  if (position >= 0 && static_cast<size_t>(position) < FFontCodePages.size()) {
    return FFontCodePages[static_cast<size_t>(position)];
  }
  return ComputeFontCodePage(position);
}

int32_t TZqRTFWriter::ComputeFontCodePage(int32_t position) const {
  // The page a reader takes 8-bit text of the font in: ANSI (0) and the
  // symbol charset read as Western text.
  const int32_t charset = WrittenFontCharset(position);
  // Without a font the file's own page applies.
  if (charset < 0) return FOptCodePage > 0 ? FOptCodePage : 1252;
  if (charset == 0 || charset == 2) return 1252;
  const int32_t page = CharsetToCodePage(charset);
  return IsValidCodePage(static_cast<uint32_t>(page)) ? page : 1252;
}

void TZqRTFWriter::WriteFontTable() {
  W("{\\fonttbl");
  for (int32_t i = 0; i < FontList->Count(); ++i) {
    const UnicodeString name = EntryFontName(FontList->Strings(i));
    const int32_t charset = WrittenFontCharset(i);
    Wv("{\\f", i);
    Wv("\\fnil\\fcharset", charset);
    W(" ");
    // Braces, backslashes and semicolons in a name would end the entry or
    // the table early: they are escaped like text.
    W(EscapeEntryName(name));
    W(";}");
  }
  W("}");
}

void TZqRTFWriter::WriteColorTable() {
  const int32_t count = FRTFProps->PaletteSize();
  bool anyUsed = false;
  for (int32_t i = 0; i < count; ++i) {
    FBaseColorMap[static_cast<size_t>(i)] = i;
    anyUsed = anyUsed || FRTFProps->PaletteEntryUsed(i);
  }
  if (!anyUsed || (FStoreOptions & soNoColorTableInRTF) != 0) return;
  W("{\\colortbl");
  int32_t position = 0;
  char text[64];
  for (int32_t i = 0; i < count; ++i) {
    if (!FRTFProps->PaletteEntryUsed(i)) {
      // Not in the table: a reference to it reads as the automatic colour
      // instead of pointing at whatever entry has that position.
      FBaseColorMap[static_cast<size_t>(i)] = 0;
      continue;
    }
    const TColor color = FRTFProps->GetColorTable(i);
    const int n = std::snprintf(text, sizeof text, "\\red%d\\green%d\\blue%d;", color & 0xFF,
                                (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    W(std::string_view(text, static_cast<size_t>(n)));
    FBaseColorMap[static_cast<size_t>(i)] = position++;
  }
  W("}");
}

void TZqRTFWriter::WritePageFormat() {
  TZqRTFSectionProps* layout = FGlobalSectionID > 0
                                   ? FRTFDataCollection->GetSectionProps(FGlobalSectionID)
                                   : &FRTFDataCollection->Header();
  if (layout->Landscape()) {
    Wd(FRTFDataCollection->HasLandscapeSections() ? "\\lndscpsxn" : "\\landscape");
  }
  if (layout->marginmirror() != 0) Wd("\\margmirror");
  if (!FOptNoQuorvexProps) {
    int32_t printMode = 0;
    if (FRTFDataCollection->PrintParameter() != nullptr) {
      printMode = static_cast<int32_t>(FRTFDataCollection->PrintParameter()->PrintHeaderFooter());
    }
    Wv("\\zqprheadfoot", printMode);
  }
  Wv("\\paperw", layout->PageWidth());
  Wv("\\paperh", layout->PageHeight());
  Wv("\\margl", layout->LeftMargin());
  Wv("\\margr", layout->RightMargin());
  Wv("\\margt", layout->TopMargin());
  Wv("\\margb", layout->BottomMargin());
  Wv("\\headery", layout->MarginHeader());
  Wv("\\footery", layout->MarginFooter());
  const TZqPageFrameProps& frame = layout->PageFrame();
  if (frame.Contains(zqpag_Enabled)) {
    if (frame.Contains(zqpag_Header)) Wd("\\pgbrdrhead");
    if (frame.Contains(zqpag_Footer)) Wd("\\pgbrdrfoot");
    if (frame.Contains(zqpag_Top)) W("\\pgbrdrt\\brdrw10\\brsp480");
    if (frame.Contains(zqpag_Bottom)) W("\\pgbrdrb\\brdrw10\\brsp480");
    if (frame.Contains(zqpag_Left)) W("\\pgbrdrl\\brdrw10\\brsp480");
    if (frame.Contains(zqpag_Right)) W("\\pgbrdrr\\brdrw10\\brsp480");
    Wv("\\pgbrdropt", 32);
  }
}

void TZqRTFWriter::WriteHeadFootLayout() {
  auto exists = [this](TZqPagePropertyRange range) {
    return FRTFDataCollection->Find(zqIsHeader, range, FGlobalSectionID, u"*") != nullptr ||
           FRTFDataCollection->Find(zqIsFooter, range, FGlobalSectionID, u"*") != nullptr;
  };
  SpecialPG = exists(zqraOnLastPage) || exists(zqraNotOnFirstAndLastPages);
  if (SpecialPG) {
    odd_pages_def = zqraOnLastPage;
    even_pages_def = zqraNotOnFirstAndLastPages;
  } else {
    odd_pages_def = zqraOnOddPages;
    even_pages_def = zqraOnEvenPages;
  }
  TitlePG = exists(zqraOnFirstPage) || exists(zqraNotOnFirstPage);
  FacingPG = SpecialPG || exists(odd_pages_def) || exists(even_pages_def);
  Wd("\\endnhere\\sectdefaultcl");
  if (SpecialPG && !FOptNoQuorvexProps) Wd("\\zqspecialhf");
  if (TitlePG) Wd("\\titlepg");
  // Facing pages are a setting of the whole document: a later section's
  // left or right text needs it as much as the first section's.
  bool facing = FacingPG;
  for (int32_t b = 0; b < FRTFDataCollection->Count() && !facing; ++b) {
    const TZqRTFDataBlock* block = FRTFDataCollection->GetItem(b);
    if (block->Kind() != zqIsHeader && block->Kind() != zqIsFooter) continue;
    const TZqPagePropertyRange range = block->Range();
    facing = range == zqraOnOddPages || range == zqraOnEvenPages ||
             range == zqraOnLastPage || range == zqraNotOnFirstAndLastPages;
  }
  if (facing) Wd("\\facingp");
}

void TZqRTFWriter::WriteVariables() {
  TZqRTFExtraDataCollection* vars = FRTFDataCollection->RTFVariables();
  if (vars == nullptr) return;
  auto typeNumber = [](TZqRTFExtraSubType subType) {
    switch (subType) {
      case zqxNumber:
        return 3;
      case zqxBoolean:
        return 11;
      case zqxDate:
        return 64;
      default:
        return 30;
    }
  };
  // Pass 0: information, 1: user properties, 2: binary data.
  // The binary pass writes words of our own.
  for (int pass = 0; pass < (FOptNoQuorvexProps ? 2 : 3); ++pass) {
    bool opened = false;
    for (int32_t i = 0; i < vars->Count(); ++i) {
      TZqRTFExtraDataItem* item = vars->GetItem(i);
      if (item == nullptr || !item->Options().Contains(zqxSaveToRTF)) continue;
      const UnicodeString lower = LowerCase(std::u16string_view(item->Name()));
      // Information items are written as words, which are lower case; the
      // names of user properties and binary items are texts that a reader
      // takes as they stand, so they keep the case the user gave them.
      const std::string name = EscapeText(pass == 0 ? lower : item->Name());
      if (pass < 2) {
        if (item->Mode() != zqxText || item->text().empty()) continue;
        const bool standard = item->IsStandardRTFInfo();
        if (pass == 0) {
          if (!standard || lower == u"generator") continue;
          if (lower == u"databases" && item->text() == u"DATA,LOOP10,LOOP100") continue;
          if (!opened) W("{\\info");
          opened = true;
          W("{\\*\\");
          W(name);
          W(" ");
          WriteTranslatedString(std::u16string_view(item->text()));
          W("}\r\n");
        } else {
          if (standard) continue;
          if (!opened) W("{\\*\\userprops ");
          opened = true;
          W("{\\propname ");
          W(name);
          Wv("}\\proptype", typeNumber(item->SubType()));
          W("{\\staticval ");
          WriteTranslatedString(std::u16string_view(item->text()));
          W("}\r\n");
        }
      } else {
        if (item->Mode() != zqxData || item->data().Size() == 0) continue;
        if (!opened) W("{\\*\\zqbininfo");
        opened = true;
        W("{\\zqbinname ");
        W(name);
        Wv("}\\proptype", typeNumber(item->SubType()));
        W("{\\zqbindata ");
        WriteHexEncoded(item->data(), 0);
        W("}\r\n");
      }
    }
    if (opened) W("}");
  }
}

void TZqRTFWriter::WriteListTable() {
  TZqRTFNumberStyleCollection* numbers = FRTFProps->NumberStyles();
  if (numbers == nullptr) return;
  int32_t listNr = 1;
  W("{\\*\\listtable");
  // The levels of a group, or a single list's one level; the first level
  // starting at firstStart when that is 0 or more.
  auto writeGroup = [&](const TZqNumberGroupItems& items, int32_t id, bool assign,
                        int32_t firstStart) {
    Wv("{\\list\\listtemplateid", id);
    W("\r\n");
    for (int32_t level = 1; level <= TZqRTFNumberStyleCollection::kLevels; ++level) {
      TZqRTFNumberingStyle* style = items[static_cast<size_t>(level - 1)];
      if (style == nullptr) continue;
      if (assign) style->_RTF_ID = id;
      W("{");
      WriteListLevel(style, level, level == 1 ? firstStart : -1);
      W("}\r\n");
    }
    Wv("\\listid", id);
    W("}");
  };
  auto writeSimple = [&](TZqRTFNumberingStyle* style, int32_t id, int32_t start) {
    Wv("{\\list\\listtemplateid", id);
    W("\\listsimple{");
    WriteListLevel(style, 1, start);
    Wv("}\\listid", id);
    W("}");
  };
  for (const int32_t group : FUsedNumberGroups) {
    TZqNumberGroupItems items{};
    if (numbers->InitGroupArray(group, items) <= 0) continue;
    writeGroup(items, listNr, true, -1);
    ++listNr;
  }
  for (int32_t i = 0; i < numbers->Count(); ++i) {
    TZqRTFNumberingStyle* style = numbers->Items(i);
    if (!style->Used() || style->Group() >= 1) continue;
    style->_RTF_ID = listNr;
    writeSimple(style, listNr, -1);
    ++listNr;
  }
  // A list restarted at its first level is a list of its own that starts
  // there: readers take the override's start below, but some count the
  // paragraphs of all overrides of one list together.
  std::vector<int32_t> restartLists;
  int32_t list = listNr;
  for (const TListRestart& restart : FListRestarts) {
    const int32_t base = restart.Style->_RTF_ID;
    int32_t id = 0;
    if (base >= 1 && base < listNr && restart.Level == 1) {
      id = list++;
      TZqNumberGroupItems items{};
      if (restart.Style->Group() > 0 && numbers->InitGroupArray(restart.Style->Group(), items) > 0) {
        writeGroup(items, id, false, restart.Start);
      } else {
        writeSimple(restart.Style, id, restart.Start);
      }
    }
    restartLists.push_back(id);
  }
  W("}");
  W("{\\*\\listoverridetable");
  for (int32_t n = 1; n < listNr; ++n) {
    Wv("{\\listoverride\\listid", n);
    Wv("\\listoverridecount0\\ls", n);
    W("}");
  }
  // Each restart goes on in an override of its own: the restarted level
  // starts at the paragraph's number, the levels before it as the list says
  // (an override names its levels in order, one \lfolevel each). A deeper
  // level restarts in an override of the list itself, so that the levels
  // above it count on.
  int32_t override = listNr;
  for (size_t r = 0; r < FListRestarts.size(); ++r) {
    const TListRestart& restart = FListRestarts[r];
    const int32_t base = restart.Style->_RTF_ID;
    if (base < 1 || base >= listNr) continue;
    Wv("{\\listoverride\\listid", restart.Level == 1 ? restartLists[r] : base);
    Wv("\\listoverridecount", restart.Level);
    for (int32_t level = 1; level < restart.Level; ++level) W("{\\lfolevel}");
    Wv("{\\lfolevel\\listoverridestartat\\levelstartat", restart.Start);
    Wv("}\\ls", override);
    W("}");
    FRestartOverride[restart.Par] = {override, restart.Level};
    ++override;
  }
  W("}");
  FUseLSListSyntax = true;
}

void TZqRTFWriter::WriteListLevel(TZqRTFNumberingStyle* style, int32_t level, int32_t start) {
  TZqTextStyle* store = style->GetTextStyle();
  Wv("\\listlevel\\leveljc0\\levelfollow0\\levelstartat1\\levelindent", style->Indent());
  int32_t value = 0;
  if (store->AGet(ZqAT_Number_SPACE, value)) Wv("\\levelspace", value);
  switch (static_cast<int32_t>(style->Style())) {
    case 3:
      Wd("\\levelnfc0");
      break;
    case 4:
      Wd("\\levelnfc1");
      break;
    case 5:
      Wd("\\levelnfc2");
      break;
    case 6:
      Wd("\\levelnfc3");
      break;
    case 7:
      Wd("\\levelnfc4");
      break;
    default:
      Wd("\\levelnfc23");
  }
  if (style->indentfirst() != 0 || style->indentleft() != 0) {
    Wv("\\fi", style->indentfirst());
    Wv("\\li", style->indentleft());
  }
  if (start >= 0) {
    Wv("\\levelstartat", start);
  } else if (store->AGet(ZqAT_Number_STARTAT, value) && value > 0) {
    Wv("\\levelstartat", value);
  }
  WriteLevelText(style, level);
  const UnicodeString font = style->Font();
  if (!font.empty()) Wv("\\f", FindFontIndex(font, store->AGetDef(ZqAT_CharCharset, 1)));
  if (style->Size() != 0) Wv("\\fs", style->Size() * 2);
  if (store->AGet(ZqAT_CharColor, value)) Wv("\\cf", ColorIndex(value));
  if (store->AGet(ZqAT_CharBGColor, value)) Wv("\\cb", ColorIndex(value));
  if (style->UsePrev()) Wd("\\levelprev1");
}

void TZqRTFWriter::WriteLevelText(TZqRTFNumberingStyle* style, int32_t level) {
  TZqTextStyle* store = style->GetTextStyle();
  const UnicodeString pattern = store->AGetDefStringProp(ZqAT_NumberTEXT, UnicodeString());
  if (!pattern.empty()) {
    W("{\\leveltext\\'" + Hex2(static_cast<int32_t>(pattern.size())));
    W(EscapeText(pattern));
    W(";}{\\levelnumbers ");
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] < 10) W("\\'" + Hex2(static_cast<int32_t>(i + 1)));
    }
    W(";}");
    return;
  }
  const UnicodeString before = style->TextB();
  const UnicodeString after = style->TextA();
  W("{\\leveltext\\'" + Hex2(static_cast<int32_t>(before.size() + after.size() + 1)));
  W(EscapeListText(before));
  W("\\'" + Hex2(level - 1));
  W(EscapeListText(after));
  W(";}{\\levelnumbers\\'" + Hex2(static_cast<int32_t>(before.size() + 1)));
  W(";}");
}

void TZqRTFWriter::WriteStyleSheet() {
  TZqRTFStyleCollection* styles = FRTFProps->ParStyles();
  if (styles == nullptr || styles->Count() == 0) return;
  bool any = (FStoreOptions & soAllStylesInCollection) != 0 || FStyleZero != nullptr;
  for (int32_t i = 0; i < styles->Count() && !any; ++i) any = styles->Items(i)->_RTF_ID > 0;
  if (!any) return;
  W("{\\stylesheet");
  if (FStyleZero != nullptr) WriteStyleDef(FStyleZero, 0);
  int32_t n = 0;
  for (int32_t i = 0; i < styles->Count(); ++i) {
    TZqRTFStyleElement* style = styles->Items(i);
    if (style != FStyleZero && style->_RTF_ID > 0) WriteStyleDef(style, ++n);
  }
  W("}\r\n");
}

void TZqRTFWriter::WriteStyleDef(TZqRTFStyleElement* style, int32_t n) {
  W("\r\n");
  // A character style is an entry of its own kind, and has no paragraph
  // format to state.
  const bool charStyle = style->Kind() == zqIsCharStyle;
  Wv(charStyle ? "{\\*\\cs" : "{\\s", n);
  ZQ_ASSERT(n == style->_RTF_ID, ("stylesheet out of sync - " + std::to_string(n)).c_str());
  style->_RTF_ID = n;
  TZqTextStyle* store = style->GetTextStyle();
  if (store != nullptr && charStyle) {
    TZqCharAttr rec;
    store->AGetCharProps(rec, false, true);
    WriteCharAttrFull(store, rec);
  } else if (store != nullptr) {
    // Full form: every value of the style is written, nothing is cached.
    // Values that a based-on style gives are written as they are: a zero
    // in their place would override the base for every reader.
    WriteParProps(store, false, true, false, true);
    WriteShading(store, false, false, false);
    int32_t outline = 0;
    if (store->AGet(ZqAT_ParIsOutline, outline)) Wv("\\toc", outline);
    TZqCharAttr rec;
    store->AGetCharProps(rec, false, true);
    WriteCharAttrFull(store, rec);
  }
  if (style->IsDefault()) Wv("\\sdefault", 1);
  if (store != nullptr) {
    if (TZqRTFStyleElement* base = ParStyleOf(store->BaseStyleNr())) {
      if (base->_RTF_ID > 0) Wv("\\sbasedon", base->_RTF_ID);
    }
  }
  const UnicodeString next = style->NextStyleName();
  if (!next.empty()) {
    if (TZqRTFStyleElement* nextStyle = FRTFProps->ParStyles()->GetStyle(next)) {
      if (nextStyle->_RTF_ID > 0) Wv("\\snext", nextStyle->_RTF_ID);
    }
  }
  W(" ");
  W(EscapeEntryName(style->Name()));
  W(";}");
}

// ============================================================== footer

bool TZqRTFWriter::WriteFooter() {
  if (CurrData.FLastNumberStyle != nullptr || FCloseNumberBracket) {
    CloseNumberBracket();
    CurrData = TZqWrtStack{};
  }
  CloseOpenFields();
  W("}");
  if ((FStoreOptions & soNoRTFStartTags) == 0 && !FOptNoStartTags) W("}");
  FontCharAttrMap.clear();
  FontList->Clear();
  FFontPositions.clear();
  return TZqCustomTextWriter::WriteFooter();
}

// ============================================================= start-up

void ZqIOWriteRTFStartup() {
  ZqRTFWriterGeneratorText = u"Quorvex_8.000";
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterWriter({ZqReaderWriterClassOf<TZqRTFWriter>()});
  }
}

void ZqIOWriteRTFShutdown() { ZqRTFWriterGeneratorText.clear(); }
