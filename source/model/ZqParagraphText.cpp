// Paragraph text as a whole and in runs: reading it (plain, with numbers,
// as simple HTML, per line), comparing it, setting and replacing it,
// inserting and appending text, other paragraphs' characters and text
// objects, and the cell selection and line-breaking requests.
#include <algorithm>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

// Edits and reads a paragraph held as parallel arrays: CharItem has the characters, CharAttr their
// attribute entries, CharPos their measures and _CharObjectIndex their object links, with
// CharCount as the length in use and CharMax as the room. CharAttr may be empty and
// _CharObjectIndex shorter than the text, so code here tests them before indexing. SetText calls
// end in AssignText, Replace and ReplaceW in ReplaceCore, and the Append calls for strings and
// objects in Insert. Compound edits that support undo take one snapshot first, then hold a
// TUndoPause while their steps run. Edits mark the paragraph with paprMustInit, and those that
// change its length also ask for paprMustReformat.
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kLineFeed = 10;
// GetText handles codes 0 to 8 as object places; a tab, code 9, already counts as text.
constexpr char16_t kLastObjectCode = 8;
// The code given to objects placed here when the caller supplies no character of its own.
constexpr char16_t kObjectChar = 1;

// Stops the block from recording undo while a compound change runs its
// steps; the change records its own snapshot first.
class TUndoPause {
public:
  // A null block gives FWas false, so the pause then does nothing. Pauses may nest: an inner one
  // finds recording already off, leaves FWas false, and so leaves the switching back on to the
  // outer one.
  explicit TUndoPause(TZqRTFDataBlock* block)
      : FBlock(block), FWas(block != nullptr && block->ActivateUNDO()) {
    if (FWas) FBlock->SetActivateUNDO(false);
  }
  ~TUndoPause() {
    if (FWas) FBlock->SetActivateUNDO(true);
  }
  // A copy would switch recording on again when it is destroyed, while the first pause is still
  // meant to hold.
  TUndoPause(const TUndoPause&) = delete;
  TUndoPause& operator=(const TUndoPause&) = delete;

private:
  // Not owned; it has to outlive the pause, because the destructor calls it.
  TZqRTFDataBlock* FBlock;
  bool FWas;
};

// An entry taken over from a character for new text: a deletion mark
// would make the new text vanish with the marked characters.
uint32_t EntryForNewText(uint32_t entry) { return entry & ~ZqCharFlagDeleteMark; }

// Character styles that simple HTML shows, in the bits of CharStyleON.
constexpr int32_t kHtmlBold = 1;
constexpr int32_t kHtmlItalic = 2;
constexpr int32_t kHtmlUnderline = 4;
constexpr int32_t kHtmlStrike = 8;
constexpr int32_t kHtmlSuper = 16;
constexpr int32_t kHtmlSub = 32;
// The sum of the six bits above, 1+2+4+8+16+32. GetText masks with it so that a change in other
// style bits does not produce tags.
constexpr int32_t kHtmlStyles = 63;

// Closes in exactly the reverse order of OpenHtmlStyles, innermost tag first; a style added to one
// function needs the mirrored place in the other. Superscript wins over subscript in both, so a
// character with both bits still gets a matching pair.
void CloseHtmlStyles(UnicodeString& text, int32_t styles) {
  if ((styles & kHtmlBold) != 0) text += u"</b>";
  if ((styles & kHtmlItalic) != 0) text += u"</i>";
  if ((styles & kHtmlUnderline) != 0) text += u"</u>";
  if ((styles & kHtmlStrike) != 0) text += u"</s>";
  if ((styles & kHtmlSuper) != 0) {
    text += u"</sup>";
  } else if ((styles & kHtmlSub) != 0) {
    text += u"</sub>";
  }
}

// Superscript or subscript opens outermost and bold innermost. Bold with italic, value 3, gives
// <i><b>, which CloseHtmlStyles ends with </b></i>.
void OpenHtmlStyles(UnicodeString& text, int32_t styles) {
  if ((styles & kHtmlSuper) != 0) {
    text += u"<sup>";
  } else if ((styles & kHtmlSub) != 0) {
    text += u"<sub>";
  }
  if ((styles & kHtmlStrike) != 0) text += u"<s>";
  if ((styles & kHtmlUnderline) != 0) text += u"<u>";
  if ((styles & kHtmlItalic) != 0) text += u"<i>";
  if ((styles & kHtmlBold) != 0) text += u"<b>";
}

}  // namespace

// ============================================================== arrays

bool TParagraph::NeedCharPos() {
  // Keeps one position slot for each place of capacity, not just for each character in use. A
  // negative CharMax counts as zero, since the cast to size_t would otherwise turn it into a huge
  // size.
  if (CharPos.size() != static_cast<size_t>(std::max(CharMax, 0))) {
    CharPos.resize(static_cast<size_t>(std::max(CharMax, 0)));
  }
  InitRTLCursorPos();
  return true;
}

void TParagraph::ClearProps() {
  // Has to be read before AClear, which is there to empty what is counted; a paragraph that had no
  // attributes is not marked for a new initialization.
  const bool hadCells = _AGetZqAT_Count() > 0;
  AClear();
  if (hadCells) prop.Include(paprMustInit);
}

// ========================================================= reading text

UnicodeString TParagraph::GetText(bool ObjectSymbol, bool NumberText, bool SimpleHTML) {
  UnicodeString text;
  if (NumberText) {
    TZqTextStyle* numberStyle = nullptr;
    text = GetNumberText(numberStyle, false);
    if (!text.empty()) text += u' ';
  }
  text.reserve(text.size() + static_cast<size_t>(CharCount));
  TZqAttrCache* cache = RTFProps() != nullptr ? RTFProps()->Attributes() : nullptr;
  // openStyles holds the tags now open in the output, while lastIndex and lastStyles remember the
  // latest attribute lookup. Starting at index 0 with no styles means that leading characters with
  // index 0 are written plain without a lookup.
  int32_t openStyles = 0;
  uint32_t lastIndex = 0;
  int32_t lastStyles = 0;
  for (int32_t i = 0; i < CharCount; ++i) {
    const char16_t c = CharItem[i];
    if (SimpleHTML) {
      // Every character, objects included, opens and closes the style
      // tags, so that they nest with the link tags.
      const uint32_t index = CharAttr.empty() ? 0 : CharAttr[i] & ZqCharAttrIndexMask;
      // Runs of characters commonly share an attribute index, so the cache is asked again only
      // when the index changes. The mask strips the flag bits first; otherwise a flagged character
      // would look like a new index.
      if (index != lastIndex) {
        TZqCharAttr record;
        if (cache != nullptr) cache->GetCharAttr(index, record);
        lastStyles =
            record.Has(ZqAT_CharStyleON) ? record.Value(ZqAT_CharStyleON) & kHtmlStyles : 0;
        lastIndex = index;
      }
      // A style change closes everything open and opens the new set, rather than working out the
      // difference, which keeps the nesting valid. A bold a followed by a bold italic b gives
      // <b>a</b><i><b>b</b></i>.
      if (lastStyles != openStyles) {
        CloseHtmlStyles(text, openStyles);
        OpenHtmlStyles(text, lastStyles);
        openStyles = lastStyles;
      }
    }
    // An object place gives a link tag in HTML, else the character its object stands for, else the
    // image mark if ObjectSymbol is set. With ObjectSymbol off, an object of another kind leaves
    // no trace in the text, so offsets in the result need not match offsets in CharItem.
    if (c <= kLastObjectCode) {
      const TZqTextObj* obj = GetObjectRef(i);
      if (SimpleHTML && obj != nullptr && obj->ObjType() == zqobjHyperlink) {
        if (obj->Mode().Contains(zqobjIsOpening)) {
          text += u"<a href=\"" + obj->Source() + u"\">";
        } else if (obj->Mode().Contains(zqobjIsClosing)) {
          text += u"</a>";
        }
      } else if (obj != nullptr && obj->IsCharacterObject()) {
        text.push_back(obj->ObjectCharacter());
      } else if (ObjectSymbol) {
        text += u"<img/>";
      }
      continue;
    }
    if (!SimpleHTML) {
      text.push_back(c);
      continue;
    }
    switch (c) {
      case u'&':
        text += u"&amp;";
        break;
      case u'<':
        text += u"&lt;";
        break;
      case u'>':
        text += u"&gt;";
        break;
      default:
        text.push_back(c);
    }
  }
  // Ends the tags still open after the last character. Without HTML openStyles has stayed 0 and
  // nothing is added.
  CloseHtmlStyles(text, openStyles);
  return text;
}

UnicodeString TParagraph::GetAllText(bool ObjectSymbol, bool NumberText) {
  UnicodeString text = GetText(ObjectSymbol, NumberText, false);
  // The break between a paragraph's own text and its children is left out for an empty container
  // that is not a standard paragraph, so a table does not start with a blank line. An empty
  // standard paragraph keeps its line.
  if (FChildPar != nullptr && (FParagraphType == zqIsSTDPar || !text.empty())) text += u"\r\n";
  for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
    if (c != FChildPar) text += u"\r\n";
    text += c->GetAllText(ObjectSymbol, NumberText);
  }
  return text;
}

UnicodeString TParagraph::GetTextOfChildren(bool ObjectSymbol, bool NumberText, bool Recursive,
                                            bool SimpleHTML) {
  UnicodeString text;
  for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
    // The tag goes between siblings, never before the first child. Without SimpleHTML the texts
    // follow each other with no separator.
    if (c != FChildPar && SimpleHTML) text += u"<br/>";
    // Recursively every paragraph gives its own text before that of its
    // children, so that no level of the tree is lost.
    text += c->GetText(ObjectSymbol, NumberText, SimpleHTML);
    if (Recursive) text += c->GetTextOfChildren(ObjectSymbol, NumberText, true, SimpleHTML);
  }
  return text;
}

UnicodeString TParagraph::GetSubText(int32_t posinpar, int32_t len, bool ExcludeObjCodes) const {
  UnicodeString text;
  // A start before the text uses up part of the length: posinpar -2 with len 5 becomes position 0
  // with len 3.
  if (posinpar < 0) {
    len += posinpar;
    posinpar = 0;
  }
  if (posinpar >= CharCount || len <= 0) return text;
  // Taking the smaller of len and the remaining count first keeps the sum within CharCount, even
  // if a caller passes a huge len to mean the rest of the text.
  const int32_t end = posinpar + std::min(len, CharCount - posinpar);
  for (int32_t i = posinpar; i < end; ++i) {
    if (!ExcludeObjCodes || CharItem[i] > 3) text.push_back(CharItem[i]);
  }
  return text;
}

AnsiString TParagraph::GetMultibyteText(uint32_t Codepage) const {
  if (CharCount == 0) return AnsiString();
  return UnicodeToCodePage(Codepage,
                           std::u16string_view(CharItem.data(), static_cast<size_t>(CharCount)));
}

UnicodeString TParagraph::GetLineText(int32_t LineNr) {
  ZQ_ASSERT(LineNr >= 0, "linenr<0 in Par.GetLineText");
  // A line past the end gives an empty string, while a negative number is asserted as a caller's
  // error.
  if (LineNr >= LineCount()) return UnicodeString();
  TLine& line = Lines[static_cast<size_t>(LineNr)];
  if (line.CharPLen <= 0 || line.CharStart < 0 || line.CharStart >= CharCount) {
    return UnicodeString();
  }
  // A line record can reach past the text. Its length is cut in the record itself, so later
  // readers see the corrected value, and the mismatch is reported: with CharStart 8, CharPLen 5
  // and CharCount 10 the length becomes 2.
  if (line.CharStart + line.CharPLen > CharCount) {
    line.CharPLen = CharCount - line.CharStart;
    RaiseAssertion(("CharPLen incorrect, lin=" + std::to_string(LineNr)).c_str(), __FILE__,
                   __LINE__);
  }
  return UnicodeString(&CharItem[line.CharStart], static_cast<size_t>(line.CharPLen));
}

bool TParagraph::Compare(int32_t StartIndex, std::u16string_view t, bool CaseSensitive) const {
  const int32_t len = static_cast<int32_t>(t.size());
  // Empty text never matches. If t is longer than the paragraph, CharCount - len is negative and a
  // valid StartIndex is above it, so the one test also covers that case, without a sum that could
  // overflow.
  if (len == 0 || StartIndex < 0 || StartIndex > CharCount - len) return false;
  for (int32_t k = 0; k < len; ++k) {
    if (CaseSensitive) {
      // An exact comparison uses the stored character, but the other branch goes through
      // GetANSIChar, so the two modes may see different values for the same place.
      if (CharItem[StartIndex + k] != t[k]) return false;
    } else if (WideUpperChar(GetANSIChar(StartIndex + k)) != WideUpperChar(t[k])) {
      return false;
    }
  }
  return true;
}

bool TParagraph::CompareW(int32_t StartIndex, std::u16string_view t, bool CaseSensitive) const {
  const int32_t len = static_cast<int32_t>(t.size());
  if (len == 0 || StartIndex < 0 || StartIndex > CharCount - len) return false;
  for (int32_t k = 0; k < len; ++k) {
    const char16_t c = CharItem[StartIndex + k];
    // Equal characters skip the costlier text comparison. With CaseSensitive set, a difference
    // ends the search at once.
    if (c == t[k]) continue;
    if (CaseSensitive ||
        WideCompareText(std::u16string_view(&c, 1), t.substr(static_cast<size_t>(k), 1)) != 0) {
      return false;
    }
  }
  return true;
}

// ========================================================= setting text

void TParagraph::AssignText(std::u16string_view t, uint32_t entry, int32_t capacity) {
  // With NoAttrUse set CharAttr stays empty, which readers here take as entry 0 for the whole
  // text.
  const bool keepAttr = RTFProps() == nullptr || !RTFProps()->NoAttrUse;
  // The capacity must be at least the number of characters kept, because the loop below writes
  // without growing the array. The view t must not point into this paragraph's own CharItem, which
  // is overwritten before t is read.
  CharMax = capacity;
  CharItem.assign(static_cast<size_t>(CharMax), 0);
  CharAttr.assign(keepAttr ? static_cast<size_t>(CharMax) : 0, 0u);
  CharCount = 0;
  for (char16_t c : t) {
    // Dropped carriage returns can leave CharCount below the size of t; line feeds are stored like
    // other characters.
    if (c == kCarriageReturn) continue;
    CharItem[CharCount] = c;
    if (keepAttr) CharAttr.Set(CharCount, entry);
    ++CharCount;
  }
  LengthChanged();
  CharPos.clear();
  InitRTLCursorPos();
  prop.Include(paprMustInit);
  prop.Include(paprMustReformat);
}

void TParagraph::SetText(std::u16string_view t) {
  uint32_t entry = FLoadedCharAttr;
  // New text takes the look of the first old character. If that is an object, or there is no text,
  // the loaded attribute is used instead.
  if (CharCount > 0 && !IsCharObject(0)) {
    entry = CharAttr.empty() ? 0 : EntryForNewText(CharAttr[0]);
  }
  AssignText(t, entry, static_cast<int32_t>(t.size()));
}

void TParagraph::SetText(std::u16string_view t, uint32_t CharAttrIndex) {
  ClearText(false);
  AssignText(t, CharAttrIndex, static_cast<int32_t>(t.size()) + 1);
}

void TParagraph::SetText(std::u16string_view t, const TZqCharAttr& CharAttrRec) {
  const uint32_t index =
      RTFProps() != nullptr ? static_cast<uint32_t>(RTFProps()->Attributes()->GetIndex(CharAttrRec))
                            : 0;
  SetText(t, index);
}

// Only a carriage return with a line feed starts a new paragraph; a line feed alone stays in the
// text. The first break makes a child of this paragraph and later ones make siblings of that
// child: "a\r\nb\r\nc" puts a here, b in the first child and c in the next one. A negative
// CharAttrIndex selects the loaded attribute.
void TParagraph::SetAllText(std::u16string_view t, int32_t CharAttrIndex) {
  ClearText(true);
  const uint32_t entry = CharAttrIndex < 0 ? FLoadedCharAttr : static_cast<uint32_t>(CharAttrIndex);
  TParagraph* current = this;
  UnicodeString line;
  // Captures current by reference, so it writes to the paragraph being filled at the moment of the
  // call.
  auto flush = [&] {
    current->InsertQuickly(current->CharCount, line, entry);
    line.clear();
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c != kCarriageReturn) {
      line.push_back(c);
      continue;
    }
    if (i + 1 >= t.size() || t[i + 1] != kLineFeed) continue;  // a lone CR is dropped
    ++i;
    flush();
    current->Optimize();
    auto* next = new TParagraph(RTFProps(), RTFDataBlock());  // linked below
    next->FLoadedCharAttr = FLoadedCharAttr;
    // Here i stands on the line feed, so this is the length of all that follows, an upper limit
    // for the new paragraph. For "ab\r\ncd" i is 3 and the capacity 2.
    next->SetCapacity(static_cast<int32_t>(t.size() - i - 1));
    if (current == this) {
      AppendChild(next);
    } else {
      current->SetNextPar(next);
    }
    current = next;
  }
  // Stores what follows the last break; text that ends in a break therefore leaves an empty last
  // paragraph.
  flush();
}

void TParagraph::OverwriteChars(int32_t Index, std::u16string_view t, const uint32_t* entry,
                                bool clearEditFlags) {
  // Text beyond the end is ignored here, so a caller with more to write must add the rest itself,
  // as Overwrite does. A null entry keeps the attributes of the characters written over.
  const int32_t n = std::min(static_cast<int32_t>(t.size()), CharCount - Index);
  std::vector<uint32_t> objects;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = Index + k;
    CharItem[i] = t[static_cast<size_t>(k)];
    if (!CharAttr.empty()) {
      if (entry != nullptr) CharAttr.Set(i, *entry);
      if (clearEditFlags) CharAttr.Set(i, CharAttr[i] & ~ZqCharFlagsAroundEdit);
    }
    // Text written over an object character no longer stands for it.
    if (const uint32_t index = GetObjectIndex(i); index != 0) {
      _CharObjectIndex[static_cast<size_t>(i)] = 0;
      objects.push_back(index);
    }
  }
  // Objects are removed only after all links in the range are cleared, and only if no other
  // character still refers to them; a test inside the loop would still find links that are about
  // to go.
  for (uint32_t index : objects) {
    if (!AnyCharReferences(index)) DeleteZqTextObj(index);
  }
  prop.Include(paprMustInit);
}

int32_t TParagraph::ReplaceCore(int32_t Index, int32_t len, std::u16string_view NewText,
                                bool clearEditFlags) {
  Index = std::clamp(Index, 0, CharCount);
  len = std::clamp(len, 0, CharCount - Index);
  TUndoPause pause(RTFDataBlock());
  // Text of equal length is written in place, so each position keeps its own attributes and no
  // reformat is requested here. Otherwise the old text is deleted and the new one inserted with a
  // single entry: replacing 2 characters at 1 in "abcde" by "XYZ" gives "aXYZde" and returns 4,
  // the place after the new text.
  if (static_cast<int32_t>(NewText.size()) == len) {
    OverwriteChars(Index, NewText, nullptr, clearEditFlags);
  } else {
    uint32_t entry = FLoadedCharAttr;
    if (!CharAttr.empty() && CharCount > 0) {
      // Must be read before DeleteChars removes that character. At the end of the text, Index
      // equals CharCount and the last character serves instead.
      entry = EntryForNewText(CharAttr[std::min(Index, CharCount - 1)]);
    }
    if (clearEditFlags) entry &= ~ZqCharFlagsAroundEdit;
    DeleteChars(Index, len);
    if (!NewText.empty()) Insert(Index, NewText, entry);
    prop.Include(paprMustReformat);
  }
  prop.Include(paprMustInit);
  ParChanged();
  return Index + static_cast<int32_t>(NewText.size());
}

void TParagraph::Replace(int32_t Index, int32_t len, std::u16string_view NewText) {
  // The snapshot is taken before ReplaceCore changes the text and pauses recording; the index is
  // clamped the same way as there.
  if (UndoActive()) RecordUndo(zquReplaceParText, zqutReplace, std::clamp(Index, 0, CharCount));
  ReplaceCore(Index, len, NewText, true);
}

void TParagraph::ReplaceW(int32_t Index, int32_t len, std::u16string_view NewText) {
  // Takes no undo snapshot and leaves the ZqCharFlagsAroundEdit bits as they are, unlike Replace.
  ReplaceCore(Index, len, NewText, false);
}

void TParagraph::Exchange(int32_t CharPos1, int32_t CharPos2) {
  if (CharPos1 < 0 || CharPos1 >= CharCount || CharPos2 < 0 || CharPos2 >= CharCount) return;
  std::swap(CharItem[CharPos1], CharItem[CharPos2]);
  if (!CharAttr.empty()) {
    const uint32_t first = CharAttr[CharPos1];
    CharAttr.Set(CharPos1, CharAttr[CharPos2]);
    CharAttr.Set(CharPos2, first);
  }
  if (!_CharObjectIndex.empty()) {
    // The link array may be shorter than the text, so it is filled up with zeros, meaning no
    // object, before both places are indexed.
    _CharObjectIndex.resize(static_cast<size_t>(CharCount), 0);
    std::swap(_CharObjectIndex[CharPos1], _CharObjectIndex[CharPos2]);
  }
  if (static_cast<int32_t>(CharPos.size()) > std::max(CharPos1, CharPos2)) {
    // Works on copies and swaps just the width and height, which belong to the character; the
    // other fields belong to the place and stay there.
    TZqCharPos first = CharPos[CharPos1];
    TZqCharPos second = CharPos[CharPos2];
    std::swap(first.Height, second.Height);
    std::swap(first.Width, second.Width);
    CharPos.Set(CharPos1, first);
    CharPos.Set(CharPos2, second);
  }
  prop.Include(paprMustInit);
}

// ============================================================ insertion

int32_t TParagraph::Insert(int32_t Index, std::u16string_view t, const TZqCharAttr& CharAttrRec) {
  const uint32_t index =
      RTFProps() != nullptr ? static_cast<uint32_t>(RTFProps()->Attributes()->GetIndex(CharAttrRec))
                            : 0;
  return Insert(Index, t, index);
}

int32_t TParagraph::Insert(int32_t Index, TParagraph* SourcePar, int32_t MaxCount) {
  Index = std::clamp(Index, 0, CharCount);
  // Without a source nothing is recorded or marked, and the clamped index is returned.
  if (SourcePar == nullptr) return Index;
  if (UndoActive()) RecordUndo(zquReplaceParText, zqutInput, Index);
  const int32_t count = std::clamp(MaxCount, 0, SourcePar->CharCount);
  int32_t after;
  {
    TUndoPause pause(RTFDataBlock());
    after = CopyCharsFrom(SourcePar, Index, count);
  }
  prop.Include(paprMustInit);
  prop.Include(paprMustReformat);
  ParChanged();
  return after;
}

int32_t TParagraph::Overwrite(int32_t Index, std::u16string_view t, uint32_t CharAttrIndex) {
  Index = std::clamp(Index, 0, CharCount);
  if (UndoActive()) RecordUndo(zquReplaceParText, zqutInput, Index);
  TUndoPause pause(RTFDataBlock());
  // The part that fits over existing text is overwritten and the rest is added at the end. With 5
  // characters, Index 3 and 4 new ones, 2 are overwritten, 2 appended and 7 is returned.
  const size_t inPlace = static_cast<size_t>(std::min<int64_t>(t.size(), CharCount - Index));
  OverwriteChars(Index, t.substr(0, inPlace), &CharAttrIndex, false);
  if (inPlace < t.size()) Insert(CharCount, t.substr(inPlace), CharAttrIndex);
  ParChanged();
  return Index + static_cast<int32_t>(t.size());
}

// Here a carriage return splits the paragraph with or without a line feed after it, unlike in
// SetAllText. On return Index is the place after the inserted text within the returned paragraph,
// which need not be this one.
TParagraph* TParagraph::InsertEx(int32_t& Index, std::u16string_view t, uint32_t CharAttrIndex) {
  TParagraph* par = this;
  size_t start = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != kCarriageReturn) continue;
    if (i > start) Index = par->Insert(Index, t.substr(start, i - start), CharAttrIndex);
    par = par->SplitAt(Index, false);
    Index = 0;
    if (i + 1 < t.size() && t[i + 1] == kLineFeed) ++i;
    start = i + 1;
  }
  // When t ends in a break, start equals its size and the remainder is empty; substr accepts that
  // position.
  Index = par->Insert(Index, t.substr(std::min(start, t.size())), CharAttrIndex);
  return par;
}

int32_t TParagraph::Append(std::u16string_view t) {
  uint32_t entry = FLoadedCharAttr;
  // Continues the look of the last character, without its deletion mark.
  if (CharCount > 0) entry = CharAttr.empty() ? 0 : EntryForNewText(CharAttr[CharCount - 1]);
  return Insert(CharCount, t, entry);
}

int32_t TParagraph::Append(std::u16string_view t, uint32_t CharAttrIndex) {
  return Insert(CharCount, t, CharAttrIndex);
}

int32_t TParagraph::Append(TParagraph* SourcePar) {
  return Insert(CharCount, SourcePar, SourcePar != nullptr ? SourcePar->CharCount : 0);
}

void TParagraph::AppendChar(char16_t x, uint32_t CharAttrIndex) {
  if (UndoActive()) RecordUndo(zquReplaceParText, zqutInput, CharCount);
  if (CharMax < CharCount + 6) SetCapacity(CharCount + 5);
  if (!CharAttr.empty()) CharAttr.Set(CharCount, CharAttrIndex);
  CharItem[CharCount] = x;
  // Slots beyond CharCount may hold values of characters that were there before; they are reset so
  // that the new character does not inherit a size or an object.
  if (static_cast<int32_t>(CharPos.size()) > CharCount) CharPos.Set(CharCount, TZqCharPos());
  if (static_cast<int32_t>(_CharObjectIndex.size()) > CharCount) _CharObjectIndex[CharCount] = 0;
  ++CharCount;
  LengthChanged();
  prop.Include(paprMustInit);
  prop.Include(paprMustReformat);
  ParChanged();
}

void TParagraph::AppendChars(std::u16string_view x, uint32_t CharAttrIndex) {
  if (x.empty()) return;
  if (UndoActive()) {
    // Typed text keeps its undo steps character by character.
    for (const char16_t c : x) AppendChar(c, CharAttrIndex);
    return;
  }
  const int32_t n = static_cast<int32_t>(x.size());
  // A paragraph made to the size of its text takes it without growing.
  if (CharMax < CharCount + n + 1) {
    // Grows by half the text plus 64, so that many small appends do not each reallocate. With 1000
    // characters and 10 new ones the capacity becomes 1564; with 10 and 200 new ones the exact
    // need wins and gives 215.
    SetCapacity(std::max(CharCount + n + 5, CharCount + CharCount / 2 + 64));
  }
  const size_t from = static_cast<size_t>(CharCount);
  std::copy(x.begin(), x.end(), CharItem.begin() + static_cast<std::ptrdiff_t>(from));
  if (!CharAttr.empty()) {
    CharAttr.Fill(from, from + x.size(), CharAttrIndex);
  }
  const size_t to = from + x.size();
  // Position and object arrays may end before the new text does, so the reset stops at the size of
  // each.
  if (CharPos.size() > from) {
    CharPos.Fill(from, std::min(to, CharPos.size()), TZqCharPos());
  }
  if (_CharObjectIndex.size() > from) {
    std::fill(_CharObjectIndex.begin() + static_cast<std::ptrdiff_t>(from),
              _CharObjectIndex.begin() +
                  static_cast<std::ptrdiff_t>(std::min(to, _CharObjectIndex.size())),
              0u);
  }
  CharCount += n;
  LengthChanged();
  prop.Include(paprMustInit);
  prop.Include(paprMustReformat);
  ParChanged();
}

void TParagraph::AppendChar(char16_t x, const TZqCharAttr& CharAttrRec) {
  const uint32_t index =
      RTFProps() != nullptr ? static_cast<uint32_t>(RTFProps()->Attributes()->GetIndex(CharAttrRec))
                            : 0;
  AppendChar(x, index);
  ParChanged();
}

// ========================================================= text objects

int32_t TParagraph::Insert(int32_t Index, std::unique_ptr<TZqTextObj> TxtObject, char16_t ObjChar,
                           const TZqCharAttr& CharAttrRec) {
  const uint32_t index =
      RTFProps() != nullptr ? static_cast<uint32_t>(RTFProps()->Attributes()->GetIndex(CharAttrRec))
                            : 0;
  return Insert(Index, std::move(TxtObject), ObjChar, index);
}

int32_t TParagraph::Append(std::unique_ptr<TZqTextObj> TxtObject, uint32_t CharAttrIndex) {
  return Insert(CharCount, std::move(TxtObject), kObjectChar, CharAttrIndex);
}

std::unique_ptr<TZqTextObj> TParagraph::NewTextObject(TZqTextObjType ObjType, bool HasClosing,
                                                      bool IsClosing) {
  auto obj = std::make_unique<TZqTextObj>();
  obj->_SetObjType(ObjType);
  // IsClosing counts only together with HasClosing; a single object gets no pair modes.
  if (HasClosing) {
    TZqTextObjModes mode = obj->Mode();
    mode.Include(zqobjUsedPairwise);
    mode.Include(IsClosing ? zqobjIsClosing : zqobjIsOpening);
    obj->SetMode(mode);
  }
  return obj;
}

TZqTextObj* TParagraph::AppendNewObject(TZqTextObjType ObjType, bool HasClosing, bool IsClosing,
                                        uint32_t CharAttrIndex) {
  std::unique_ptr<TZqTextObj> obj = NewTextObject(ObjType, HasClosing, IsClosing);
  // The plain pointer is taken before the move, which leaves obj empty. Ownership passes on with
  // the move, so callers must not delete what is returned.
  TZqTextObj* placed = obj.get();
  Append(std::move(obj), CharAttrIndex);
  return placed;
}

TZqTextObj* TParagraph::AppendNewObject(TZqTextObjType ObjType, uint32_t CharAttrIndex) {
  TZqTextObj* placed = AppendNewObject(ObjType, false, false, CharAttrIndex);
  ParChanged();
  return placed;
}

TZqTextObj* TParagraph::InsertNewObject(int32_t Index, TZqTextObjType ObjType, bool HasClosing,
                                        bool IsClosing, uint32_t CharAttrIndex) {
  std::unique_ptr<TZqTextObj> obj = NewTextObject(ObjType, HasClosing, IsClosing);
  TZqTextObj* placed = obj.get();
  Insert(Index, std::move(obj), kObjectChar, CharAttrIndex);
  ParChanged();
  return placed;
}

TZqTextObj* TParagraph::AppendNewObjectPair(TZqTextObjType ObjType, std::u16string_view TextWithin,
                                            uint32_t CharAttrIndex) {
  TZqTextObj* opening = AppendNewObject(ObjType, true, false, CharAttrIndex);
  if (!TextWithin.empty()) Append(TextWithin, CharAttrIndex);
  TZqTextObj* closing = AppendNewObject(ObjType, true, true, CharAttrIndex);
  // Both ends carry the same tag, which ties the closing object to its opening one; the opening
  // object is returned.
  closing->SetTag(opening->NewTag());
  return opening;
}

TZqTextObj* TParagraph::AppendTextObject(const UnicodeString& aName, uint32_t CharAttrIndex,
                                         const UnicodeString& aText,
                                         const TZqTextObjTextRenderMode& aRenderMode) {
  std::unique_ptr<TZqTextObj> obj = NewTextObject(zqobjTextObject, false, false);
  obj->SetName(aName);
  obj->SetParams(aText);
  obj->SetRenderMode(aRenderMode);
  TZqTextObj* placed = obj.get();
  Append(std::move(obj), CharAttrIndex);
  return placed;
}

TZqTextObj* TParagraph::SetTextObject(const UnicodeString& aName, const UnicodeString& aText,
                                      uint32_t CharAttrIndex,
                                      const TZqTextObjTextRenderMode& aRenderMode) {
  ClearText(true);
  return AppendTextObject(aName, CharAttrIndex, aText, aRenderMode);
}

// ================================================ attributes of a subtree

void TParagraph::ASetRecursive(int32_t ZqAT_Code, int32_t Value) {
  // Starts with this paragraph itself, and NextWithin ends the walk at the border of its subtree.
  for (TParagraph* p = this; p != nullptr; p = p->NextWithin(this)) p->ASet(ZqAT_Code, Value);
}

void TParagraph::ADelRecursive(int32_t ZqAT_Code) {
  for (TParagraph* p = this; p != nullptr; p = p->NextWithin(this)) p->ADel(ZqAT_Code);
}

void TParagraph::ASetCharStyleRecursive(TThreeState Flag, int32_t ZqSTY_Value) {
  for (TParagraph* p = this; p != nullptr; p = p->NextWithin(this)) {
    p->ASetCharStyle(Flag, ZqSTY_Value);
  }
}

// ================================================================ other

void TParagraph::CellSelectionAdd() {
  if (IsTable()) {
    // A table has no selection of its own here and passes the request to its children.
    for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) c->CellSelectionAdd();
    return;
  }
  // The flag test keeps a cell selected twice from being counted twice in parblock_count.
  if (FParagraphType != zqIsSTDPar || prop.Contains(paprCellIsSelected)) return;
  if (TZqRTFDataCursor* cursor = Cursor()) {
    ++cursor->parblock_count;
    // The first cell added fixes the start of the block, and each further one moves its end.
    // Adding three cells to an empty selection gives a count of 3, from position 0 of the first to
    // the end of the third.
    if (cursor->block_s_par == nullptr) {
      cursor->block_s_par = this;
      cursor->block_s_posinpar = 0;
    }
    cursor->block_e_par = this;
    cursor->block_e_posinpar = CharCount;
  }
  prop.Include(paprIsSelected);
  prop.Include(paprCellIsSelected);
}

void TParagraph::CellSelectionRemove() {
  if (IsTable()) {
    for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) c->CellSelectionRemove();
    return;
  }
  if (FParagraphType != zqIsSTDPar || !prop.Contains(paprCellIsSelected)) return;
  if (TZqRTFDataCursor* cursor = Cursor()) {
    // Mirrors the count kept by CellSelectionAdd but never goes below zero, in case the cursor's
    // count was reset while cells were still marked.
    cursor->parblock_count = std::max(cursor->parblock_count - 1, 0);
  }
  prop.Exclude(paprIsSelected);
  prop.Exclude(paprCellIsSelected);
}

bool TParagraph::AdjustTableRow() {
  // False means that there was nothing to adjust: not a row, or a row without cells.
  if (FParagraphType != zqIsTableRow || FChildPar == nullptr) return false;
  for (TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) c->prop.Include(paprIsTable);
  return true;
}

int32_t TParagraph::Reformat(bool Always, int32_t maxw, int32_t Options) {
  // The formatter is a replaceable function that may be unset. In that case, and for hidden
  // paragraphs, -1 tells the caller that nothing was formatted.
  if (!ZqReformatParagraph || Hidden()) return -1;
  return ZqReformatParagraph(this, Always, maxw, Options);
}
