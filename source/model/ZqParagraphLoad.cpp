// Paragraphs filled from formatted text, deleting paragraphs with or without
// their children, and searching and comparing paragraph text.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFLoadPlacing.h"
#include "source/model/ZqTextObj.h"

namespace {

// Brings formatted text into a paragraph, removes paragraphs from the tree, and finds or ranks
// text. The string and file loaders fill a memory stream and end in LoadFromStream, which has the
// data collection parse it into a temporary block, moves the resulting chain into or under this
// paragraph and then drops the block. The delete methods unlink before they free, and can free the
// very paragraph they are called on. Searching and comparing read CharItem up to CharCount or a
// string taken from the paragraph, and the ComparePar overload with a method number picks between
// text, number and date order.
constexpr char16_t kTab = 9;
constexpr char16_t kBlank = 32;
constexpr char16_t kNoBreakSpace = 160;

bool IsDigitChar(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t LowerChar(char16_t c) {
  CharLowerBuffW(&c, 1);
  return c;
}

char16_t UpperChar(char16_t c) {
  CharUpperBuffW(&c, 1);
  return c;
}

std::string LowerAZ(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

// A date as year * 10000 + month * 100 + day: year first when the first
// number has more than two digits, month first with "/", else day first;
// false when the text holds no three numbers.
bool DateValue(const UnicodeString& text, double& value) {
  int32_t numbers[3] = {};
  int digits[3] = {};
  int count = 0;
  char16_t separator = 0;
  for (size_t i = 0; i < text.size() && count < 3;) {
    if (!IsDigitChar(text[i])) {
      // Only the first character after the first number is kept, as it alone decides between month
      // first and day first.
      if (count == 1 && separator == 0) separator = text[i];
      ++i;
      continue;
    }
    // Nine digits is the limit because 999999999 still fits an int32_t; a tenth digit would start
    // the next number.
    while (i < text.size() && IsDigitChar(text[i]) && digits[count] < 9) {
      numbers[count] = numbers[count] * 10 + (text[i] - u'0');
      ++digits[count];
      ++i;
    }
    ++count;
  }
  if (count < 3) return false;
  int32_t y, m, d;
  if (digits[0] > 2) {
    y = numbers[0], m = numbers[1], d = numbers[2];
  } else if (separator == u'/') {
    m = numbers[0], d = numbers[1], y = numbers[2];
  } else {
    d = numbers[0], m = numbers[1], y = numbers[2];
  }
  // The sum sorts like the date it stands for: "3/15/2024", "15.3.2024" and "2024-03-15" all give
  // 20240000 + 300 + 15 = 20240315. Month and day ranges are not checked.
  value = static_cast<double>(y) * 10000 + m * 100 + d;
  return true;
}

int32_t Sign(double v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

// ================================================================ loading

bool TParagraph::LoadFromString(const AnsiString& aString, uint32_t Options) {
  return LoadFromString(aString, u"AUTO", u"", Options);
}

bool TParagraph::LoadFromString(const AnsiString& aString, const UnicodeString& Format,
                                const UnicodeString& FilenameAndPath, uint32_t Options) {
  TMemoryStream stream;
  stream.Write(aString.data(), static_cast<int64_t>(aString.size()));
  // Writing leaves the position at the end, so without the rewind the loader would find nothing to
  // read.
  stream.SetPosition(0);
  return LoadFromStream(stream, Format, FilenameAndPath, Options);
}

bool TParagraph::LoadFromFile(const UnicodeString& FileName, const UnicodeString& Format,
                              uint32_t Options) {
  TMemoryStream stream;
  stream.LoadFromFile(FileName);
  return LoadFromStream(stream, Format, FileName, Options);
}

bool TParagraph::LoadFromStream(TStream& Stream, const UnicodeString& Format,
                                const UnicodeString& FilenameAndPath, uint32_t Options) {
  TZqRTFDataCollectionBase* data = RTFDataCollection();
  if (data == nullptr) return false;
  const bool asChildren = (Options & zqloadpar_AsChildrenPar) != 0;
  UnicodeString format = Format;
  if ((Options & zqloadpar_UseWritingAttr) != 0) format += u"-usewriteattr";

  // The attributes the loaded text starts with: those of the paragraph
  // that receives it.
  uint32_t entry = 0;
  const TParagraph* receiver = asChildren ? FChildPar : this;
  if (receiver != nullptr) {
    // A receiver with text lends the attributes of its first character, cut to the low 24 bits; an
    // empty one lends those it was loaded with.
    entry = receiver->CharCount > 0 && !receiver->CharAttr.empty()
                ? (receiver->CharAttr[0] & 0xFFFFFF)
                : receiver->FLoadedCharAttr;
  } else if ((Options & zqloadpar_UseWritingAttr) == 0 && data->DefaultAttr() != nullptr) {
    entry = data->DefaultAttr()->GetCharAttr();
  }
  if ((Options & zqloadpar_ClearDefaultCharStyles) != 0) {
    TZqStoredCharAttrInterface attrs(data);
    attrs.SetCharAttr(entry);
    attrs.WriteValue(ZqAT_CharStyleON, 0);
    attrs.WriteValue(ZqAT_CharStyleMask, 0);
    entry = attrs.GetCharAttr();
  }

  TZqRTFDataBlock* loaded = data->LoadRTFDataBlock(Stream, format, FilenameAndPath, entry);
  if (loaded == nullptr) return false;

  // The old content goes only after parsing has produced a block, so a failed parse leaves the
  // paragraph untouched. An empty result still returns false below, but by then the old content is
  // gone.
  if (asChildren) {
    SetChildPar(nullptr);
  } else {
    ClearText(true);
  }
  const bool clearIndents = (Options & zqloadpar_ClearIndents) != 0;
  const bool clearShading = (Options & zqloadpar_ClearShading) != 0;
  if (clearIndents || clearShading) {
    for (TParagraph* p = loaded->_FFirstPar(); p != nullptr; p = p->Next()) {
      if (clearIndents) {
        p->ADelAllIn({ZqAT_IndentLeft, ZqAT_IndentRight, ZqAT_IndentFirst, ZqAT_BoxMarginLeft});
      }
      if (clearShading) {
        p->ADelAllIn({ZqAT_FGColor, ZqAT_BGColor, ZqAT_ShadingValue, ZqAT_ShadingType});
      }
    }
  }

  TParagraph* chain = loaded->_FFirstPar();
  if (chain == nullptr || (chain->NextPar() == nullptr && chain->IsEmpty())) {
    if (asChildren && (Options & zqloadpar_MinOneChild) != 0) {
      ChildParagraph()->FLoadedCharAttr = entry;
    }
    data->DeleteRTFData(loaded);
    return false;
  }
  // The chain has to leave the temporary block before DeleteRTFData, or it would be freed together
  // with it. It is then bound to the block of this paragraph.
  chain->UnlinkParagraphList();
  for (TParagraph* p = chain; p != nullptr; p = p->FNextPar) p->BindTree(RTFDataBlock());

  if (asChildren) {
    SetChildPar(chain);
    loaded->SetKind(zqIsDeleted);
  } else if (chain->FNextPar == nullptr && chain->FChildPar == nullptr) {
    chain->CopyText(this, 0);
    FreeChain(chain);
  } else {
    // Several paragraphs: they become the children and the first joins
    // the paragraph; a cell or a first paragraph with children lends its
    // paragraph attributes too.
    if (prop.Contains(paprIsTable) || chain->FChildPar != nullptr) {
      if (chain->FChildPar != nullptr) {
        ZqCopyAttributeRange(this, chain, 1, 59);
        TabstopAssign(chain);
      }
    }
    SetChildPar(chain);
    DeleteParagraphEnd();
  }
  data->DeleteRTFData(loaded);
  ParChanged();
  return true;
}

// =============================================================== deleting

TParagraph* TParagraph::DeleteParagraph() {
  // The neighbour is chosen before unlinking, while the links still hold: next, else previous,
  // else parent. The result is null for a paragraph that stood alone.
  TParagraph* result =
      FNextPar != nullptr ? FNextPar : (FPrevPar != nullptr ? FPrevPar : FParentPar);
  FreeChain(UnlinkParagraph());
  return result;
}

TParagraph* TParagraph::DeleteParagraphWithUndo() {
  // The undo step has to be recorded while the paragraph is still in place; without a block none
  // is recorded.
  if (RTFDataBlock() != nullptr) RecordUndo(zquReplaceParTotal, zqutDeleteText);
  return DeleteParagraph();
}

TParagraph* TParagraph::DeleteParagraphKeepChildren() {
  if (FChildPar == nullptr) return DeleteParagraph();
  TZqRTFDataBlock* block = RTFDataBlock();
  TParagraph* chain = FChildPar;
  chain->UnlinkParagraphList();
  chain->prop.Exclude(paprIsTable);
  if (chain->FParagraphType == zqIsTableRow) chain->FParagraphType = zqIsSTDPar;
  // The first paragraph of a block needs its own path, because the block points to it and must get
  // the chain as its new start. Here the first child is returned; the other path returns what
  // DeleteParagraph picks.
  if (block != nullptr && block->_FFirstPar() == this) {
    TParagraph* next = FNextPar;
    UnlinkParagraph();
    if (next != nullptr) {
      next->SetPrevPar(chain);
    } else {
      block->_SetFFirstPar(chain);
      for (TParagraph* p = chain; p != nullptr; p = p->FNextPar) p->BindTree(block);
    }
    // This frees the object itself, so no member may be used after it; chain is a local and can
    // still be returned.
    FreeChain(this);
    return chain;
  }
  if (FPrevPar != nullptr) {
    FPrevPar->SetNextPar(chain);
  } else if (FParentPar != nullptr) {
    FParentPar->AppendChild(chain);
  } else {
    SetPrevPar(chain);
  }
  return DeleteParagraph();
}

void TParagraph::ValidateTable() {
  if (FParagraphType != zqIsTable) return;
  bool anyRow = false;
  for (TParagraph* row = FChildPar; row != nullptr;) {
    // The row may be freed below, so its successor is read first.
    TParagraph* next = row->FNextPar;
    if (row->FChildPar == nullptr) {
      row->DeleteParagraph();
    } else {
      anyRow = true;
    }
    row = next;
  }
  // A table left without rows removes itself, which also covers one that had none to begin with.
  // Callers must not use the pointer afterwards unless they know a row with cells remains.
  if (!anyRow) DeleteParagraph();
}

// ============================================================== searching

int32_t TParagraph::QuickFind(std::u16string_view w, bool CompareAsLowercase,
                              int32_t StartPos) const {
  if (w.empty()) return -1;
  StartPos = std::max(StartPos, 0);
  const int32_t n = static_cast<int32_t>(w.size());
  for (int32_t p = StartPos; p + n <= CharCount; ++p) {
    int32_t k = 0;
    while (k < n) {
      const char16_t c = CharItem[static_cast<size_t>(p + k)];
      // Only the paragraph's character is lowered, so w must already be lowercase when
      // CompareAsLowercase is set; HasTextW lowers it before calling.
      if ((CompareAsLowercase ? LowerChar(c) : c) != w[static_cast<size_t>(k)]) break;
      ++k;
    }
    if (k == n) return p;
  }
  return -1;
}

int32_t TParagraph::QuickFind(std::u16string_view w, int32_t& len, char16_t WildChar,
                              int32_t StartPos, bool CompareAsLowercase) const {
  // The last wildcard splits the pattern, and earlier ones are matched as plain characters. With
  // no wildcard this is the plain search, and len is left alone when nothing is found.
  const size_t wild = WildChar != 0 ? w.rfind(WildChar) : std::u16string_view::npos;
  if (wild == std::u16string_view::npos) {
    const int32_t found = QuickFind(w, CompareAsLowercase, StartPos);
    if (found >= 0) len = static_cast<int32_t>(w.size());
    return found;
  }
  const std::u16string_view head = w.substr(0, wild);
  const std::u16string_view tail = w.substr(wild + 1);
  if (head.empty() || tail.empty()) return -1;
  const int32_t p = QuickFind(head, CompareAsLowercase, StartPos);
  if (p < 0) return -1;
  // The tail may follow the head directly or at a distance: "a*c" in "xabbc" finds p = 1 and q =
  // 4, so len = 4 + 1 - 1 = 4. Trying only the first head is enough, since a tail behind a later
  // head also lies behind the first.
  const int32_t q = QuickFind(tail, CompareAsLowercase, p + static_cast<int32_t>(head.size()));
  if (q < 0) return -1;
  len = q + static_cast<int32_t>(tail.size()) - p;
  return p;
}

bool TParagraph::HasTextW(const UnicodeString& w, bool AlsoCheckChildren, bool IgnoreCase) const {
  UnicodeString wanted = w;
  if (IgnoreCase && !wanted.empty()) {
    CharLowerBuffW(wanted.data(), static_cast<uint32_t>(wanted.size()));
  }
  if (QuickFind(wanted, IgnoreCase, 0) >= 0) return true;
  if (!AlsoCheckChildren) return false;
  for (const TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
    if (c->HasTextW(w, true, IgnoreCase)) return true;
  }
  return false;
}

bool TParagraph::HasText(const AnsiString& s, bool AlsoCheckChildren, bool CaseSensitive) const {
  const AnsiString text = ANSIText();
  // Ignoring case covers only A to Z here, unlike HasTextW. An empty s is found at once, while
  // HasTextW never finds an empty text.
  const bool found = CaseSensitive ? text.find(s) != AnsiString::npos
                                   : LowerAZ(text).find(LowerAZ(s)) != AnsiString::npos;
  if (found) return true;
  if (!AlsoCheckChildren) return false;
  for (const TParagraph* c = FChildPar; c != nullptr; c = c->FNextPar) {
    if (c->HasText(s, true, CaseSensitive)) return true;
  }
  return false;
}

bool TParagraph::StartWithW(std::u16string_view s) const {
  int32_t p = 0;
  while (p < CharCount && (CharItem[static_cast<size_t>(p)] <= kBlank ||
                           CharItem[static_cast<size_t>(p)] == kNoBreakSpace)) {
    ++p;
  }
  // Without this check std::equal could read past the paragraph's text when s is longer than what
  // remains.
  if (static_cast<size_t>(CharCount - p) < s.size()) return false;
  return std::equal(s.begin(), s.end(), CharItem.begin() + p);
}

bool TParagraph::StartWith(const AnsiString& s, bool CaseSensitive) const {
  AnsiString text = ANSIText();
  size_t p = 0;
  // The cast matters where char is signed: bytes from 128 up would be negative, pass as blanks and
  // be skipped.
  while (p < text.size() && (static_cast<uint8_t>(text[p]) <= kBlank ||
                             static_cast<uint8_t>(text[p]) == kNoBreakSpace)) {
    ++p;
  }
  text.erase(0, p);
  if (CaseSensitive) return text.rfind(s, 0) == 0;
  return LowerAZ(text).rfind(LowerAZ(s), 0) == 0;
}

TZqTextObj* TParagraph::InbetweenObjects(int32_t pos, const TZqTextObjTypes& ObjTypes) const {
  if (ObjectTableCount() == 0) return nullptr;
  std::vector<intptr_t> closed;
  // The walk runs backwards from just before pos and remembers the tags of closing objects, so
  // their openers are passed over. With an opener at 2 and its closer at 6, both tagged 5, pos 4
  // returns the opener and pos 8 returns null.
  for (int32_t i = std::min(pos, CharCount) - 1; i >= 0; --i) {
    TZqTextObj* obj = GetObjectRef(i);
    if (obj == nullptr || !ObjTypes.Contains(obj->ObjType())) continue;
    if (obj->Mode().Contains(zqobjIsClosing)) {
      closed.push_back(obj->Tag());
    } else if (obj->Mode().Contains(zqobjIsOpening) &&
               std::find(closed.begin(), closed.end(), obj->Tag()) == closed.end()) {
      return obj;
    }
  }
  return nullptr;
}

// ============================================================== comparing

double TParagraph::AsNumber(char16_t DecSep) const {
  if (DecSep == 0) DecSep = ZqSystemDecimalSeparator;
  bool negative = false;
  int32_t p = 0;
  // Text before the first digit is skipped, but each minus in it flips the sign, so "--5" reads as
  // 5.
  for (; p < CharCount && !IsDigitChar(CharItem[static_cast<size_t>(p)]); ++p) {
    if (CharItem[static_cast<size_t>(p)] == u'-') negative = !negative;
  }
  double digits = 0;
  int32_t decimals = 0;
  bool separatorSeen = false;
  for (; p < CharCount; ++p) {
    const char16_t c = CharItem[static_cast<size_t>(p)];
    if (IsDigitChar(c)) {
      digits = digits * 10 + (c - u'0');
      if (separatorSeen) ++decimals;
    } else if (c == DecSep && !separatorSeen) {
      // Other commas and dots are skipped as grouping marks. With "." as DecSep, "1,234.50"
      // collects 123450 with two decimals and gives 1234.5.
      separatorSeen = true;
    } else if (c != u',' && c != u'.') {
      break;
    }
  }
  const double value = digits / std::pow(10.0, decimals);
  return negative ? -value : value;
}

bool TParagraph::IsNumber() const {
  int32_t p = 0;
  while (p < CharCount &&
         (CharItem[static_cast<size_t>(p)] == kBlank || CharItem[static_cast<size_t>(p)] == kTab)) {
    ++p;
  }
  if (p >= CharCount) return false;
  // This tests characters, not form: "1-2" passes, while a trailing blank makes the result false.
  for (; p < CharCount; ++p) {
    const char16_t c = CharItem[static_cast<size_t>(p)];
    if (!IsDigitChar(c) && c != u',' && c != u'-' && c != u'.') return false;
  }
  return true;
}

int32_t TParagraph::ComparePar(TParagraph* SecondPar, bool CompareAsNumber,
                               bool CompareIgnoreCase) {
  if (SecondPar == nullptr) return 0;
  if (CompareAsNumber ||
      (AGetDef(ZqAT_ParOnlyNumbers, 0) > 0 && SecondPar->AGetDef(ZqAT_ParOnlyNumbers, 0) > 0)) {
    // Taking the sign keeps small differences: 1.2 against 1.5 gives -1, where a cast of -0.3 to
    // an integer would give 0.
    return Sign(AsNumber(0) - SecondPar->AsNumber(0));
  }
  auto skip = [](const TParagraph* par) {
    int32_t p = 0;
    while (p < par->CharCount && (par->CharItem[static_cast<size_t>(p)] == kBlank ||
                                  par->CharItem[static_cast<size_t>(p)] == kTab)) {
      ++p;
    }
    return p;
  };
  int32_t a = skip(this);
  int32_t b = skip(SecondPar);
  for (;; ++a, ++b) {
    const bool endA = a >= CharCount;
    const bool endB = b >= SecondPar->CharCount;
    if (endA && endB) return 0;
    // The text that ends first ranks as the greater: "ab" against "abc" gives 1, so blank
    // paragraphs come after filled ones in ascending order.
    if (endA) return 1;
    if (endB) return -1;
    char16_t ca = CharItem[static_cast<size_t>(a)];
    char16_t cb = SecondPar->CharItem[static_cast<size_t>(b)];
    if (CompareIgnoreCase) {
      ca = UpperChar(ca);
      cb = UpperChar(cb);
    }
    // This is a difference of character codes, so callers may rely on its sign but not on its
    // size.
    if (ca != cb) return static_cast<int32_t>(ca) - static_cast<int32_t>(cb);
  }
}

int32_t TParagraph::ComparePar(TParagraph* SecondPar, int32_t Method) {
  if (SecondPar == nullptr) return 0;
  switch (Method) {
    case 0:
      return ComparePar(SecondPar, false, false);
    case 1:
      return Sign(
          WideCompareText(GetText(false, false, false), SecondPar->GetText(false, false, false)));
    case 2:
      return Sign(StrToFloatDef(GetText(false, false, false), 0) -
                  StrToFloatDef(SecondPar->GetText(false, false, false), 0));
    case 3: {
      double a = 0;
      double b = 0;
      // Text without a full date counts as 0 and so ranks before ordinary dates; two such texts
      // compare as equal.
      if (!DateValue(GetText(false, false, false), a)) a = 0;
      if (!DateValue(SecondPar->GetText(false, false, false), b)) b = 0;
      return Sign(a - b);
    }
    default:
      return 0;
  }
}
