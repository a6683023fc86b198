// Spell marking and web links. The engine has no dictionary: it cuts a
// paragraph into words, hands each word that needs it to the application's
// spell events and keeps the answers in the flag byte of the characters'
// attribute entries, where the painter draws the misspell marks and the
// line breaker finds hyphenation points. A second marker flags web
// addresses for the painter to underline.
#include <algorithm>
#include <string_view>

#include "platform/rtl/strutils.h"
#include "source/engine/ZqRTFEngineEdit.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

// These bits share the CharAttr entry with the attribute index, so each flag write below changes
// single bits of the old entry and keeps the rest; a plain assignment would lose the character's
// formatting.
constexpr uint32_t kHyphenPoint = 1u << 24;
constexpr uint32_t kSpellTested = 1u << 25;
constexpr uint32_t kMisspelled = 1u << 26;
constexpr uint32_t kWebLink = 1u << 30;
// Paragraphs whose flags attribute holds this bit are never spell-tested.
constexpr int32_t kParFlagNoSpellCheck = 4;

bool HiddenChar(TParagraph* par, int32_t pos) {
  TZqRTFProps* props = par->RTFProps();
  if (props == nullptr || par->CharAttr.empty()) return false;
  TZqCharAttr ca;
  props->Attributes()->GetCharAttr(par->CharAttr[pos] & ZqCharAttrIndexMask, ca);
  // A style bit counts only when the mask and the ON value both carry it; a record lacking either
  // one hides nothing.
  if (!ca.Has(ZqAT_CharStyleMask) || !ca.Has(ZqAT_CharStyleON)) return false;
  return (ca.Value(ZqAT_CharStyleMask) & ca.Value(ZqAT_CharStyleON) & ZqStyleBit(afsHidden)) != 0;
}

bool Delimiter(TParagraph* par, int32_t pos) {
  return par->IsCharObject(pos) || par->IsWordDelimiter(pos);
}

bool StartsWithLower(const TParagraph* par, int32_t pos, std::u16string_view prefix) {
  if (pos + static_cast<int32_t>(prefix.size()) > par->CharCount) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    if (WideLowerChar(par->CharItem[pos + static_cast<int32_t>(k)]) != prefix[k]) return false;
  }
  return true;
}

}  // namespace

// Returns true only when a word was replaced, so false covers both a pass without replacement and
// one that never ran.
bool TZqRTFEngineEdit::SpellcheckPar(TParagraph* Par, bool CheckAll, bool DontModify) {
  (void)CheckAll;
  if ((!FOnSpellCheckWord && !_3RDPartyOnSpellCheckWord) || Par == nullptr || Par->CharCount == 0 ||
      PaintLocked() || (Par->AGetDef(ZqAT_ParFlags, 0) & kParFlagNoSpellCheck) != 0) {
    return false;
  }
  // Comes after the refusals above, so a call made while painting is locked leaves the paragraph
  // marked for a later check.
  Par->prop.Exclude(paprNeedSpellCheckBeforePaint);
  if (!Par->NeedAttr()) return false;
  TSpellCheckHyphen hyphen{};
  int32_t depth = 0;
  bool afterClosing = false;
  const bool holdsIgnored = Par->HasObjects(false, FSpellIgnoredForObj);
  auto ignoredObject = [&](int32_t pos) -> TZqTextObj* {
    TZqTextObj* obj = Par->GetObjectRef(pos);
    return obj != nullptr && FSpellIgnoredForObj.Contains(obj->ObjType()) ? obj : nullptr;
  };
  auto closeOne = [&]() {
    // A closing object without an opening one in this paragraph takes depth below zero.
    // afterClosing then stays set, and from there on the tested flags no longer spare a word.
    if (depth <= 0) afterClosing = true;
    --depth;
  };

  TZqRTFDataCursor* cursor = HasData() ? RTFData()->Cursor() : nullptr;
  bool typing = false;
  int32_t typingPos = 0;
  if (cursor != nullptr && Par == FLastTypedPar && Par == cursor->active_paragraph) {
    typing = true;
    typingPos = cursor->active_posinpar;
    FHasSkippedSpellchecks = false;
  }

  bool result = false;
  int32_t pos = 0;
  while (pos < Par->CharCount) {
    if ((!holdsIgnored || afterClosing) && depth == 0) {
      while (pos < Par->CharCount && (Delimiter(Par, pos) || HiddenChar(Par, pos))) ++pos;
    } else {
      while (pos < Par->CharCount && Delimiter(Par, pos)) {
        if (TZqTextObj* obj = ignoredObject(pos)) {
          if (obj->Mode().Contains(zqobjIsOpening)) {
            ++depth;
          } else if (obj->Mode().Contains(zqobjIsClosing)) {
            closeOne();
          }
        }
        ++pos;
      }
    }
    if (pos >= Par->CharCount) break;
    int32_t end = pos;
    int32_t testedCount = 0;
    while (end < Par->CharCount && !Delimiter(Par, end) && !HiddenChar(Par, end)) {
      if ((Par->CharAttr[end] & kSpellTested) != 0) ++testedCount;
      ++end;
    }
    const int32_t len = end - pos;
    // The object-aware loop above does not skip hidden characters, so one can arrive here as an
    // empty word; without this step pos would never advance.
    if (len == 0) {
      ++pos;
      continue;
    }
    // Outside ignored objects a word is passed over only when all its characters carry the tested
    // flag: one new letter in a word of six gives 5 < 6 and tests it again.
    if (!(afterClosing || (depth <= 0 && testedCount < len))) {
      if (depth > 0) {
        for (int32_t i = pos; i < end; ++i) Par->CharAttr.Set(i, Par->CharAttr[i] & (~kMisspelled));
      }
      if (end < Par->CharCount) {
        if (TZqTextObj* obj = ignoredObject(end);
            obj != nullptr && obj->Mode().Contains(zqobjIsClosing)) {
          // The closing object is counted here and stepped over, otherwise the delimiter loop
          // would count it a second time.
          closeOne();
          ++end;
        }
      }
      pos = end;
      continue;
    }
    // The word being typed waits until it is finished, unless it is
    // already marked misspelled.
    if (typing && end == typingPos + 1 && len >= 2 && (Par->CharAttr[pos] & kMisspelled) == 0 &&
        (Par->CharAttr[end - 2] & kMisspelled) == 0) {
      // With the cursor at 4, a word ending at 5 is held back. The note lets CompleteSpellCheck
      // return to it.
      FHasSkippedSpellchecks = true;
      pos = end;
      continue;
    }
    TSpellCheckResult answer;
    const UnicodeString original = Par->GetSubText(pos, len, true);
    UnicodeString word = original;
    if (FOnSpellCheckWord) FOnSpellCheckWord(this, word, answer, hyphen, Par, pos);
    if (_3RDPartyOnSpellCheckWord) _3RDPartyOnSpellCheckWord(this, word, answer, hyphen, Par, pos);

    if (!DontModify && answer.Contains(spReplaceWord) && word != original) {
      // Read before the delete: the whole replacement takes over the entry of the word's first
      // character.
      const uint32_t entry = Par->CharAttr[pos];
      const int32_t newLen = static_cast<int32_t>(word.size());
      const bool cursorHere = cursor != nullptr && cursor->active_paragraph == Par;
      const int32_t cp = cursorHere ? cursor->active_posinpar : 0;
      Par->DeleteChars(pos, len);
      Par->Insert(pos, word, entry);
      if (cursorHere) {
        // Before the word the cursor stays; behind it, it keeps its
        // distance to the word's end; inside, it goes to the new end.
        int32_t moved = cp;
        // When the word from 4 to 9 becomes seven letters, a cursor at 9 moves to 9 + 7 - 5 = 11,
        // one at 6 also goes to 11, and one at 4 stays.
        if (cp >= end) {
          moved = cp + newLen - len;
        } else if (cp > pos) {
          moved = pos + newLen;
        }
        cursor->active_posinpar = std::clamp(moved, 0, Par->CharCount);
      }
      end = pos + newLen;
      result = true;
    }
    // An ignored word gets no new tested flag, so the next pass asks about it again.
    if (!answer.Contains(spIgnored)) {
      const bool hyphenate = answer.Contains(spHyphenate);
      size_t next = 0;
      for (int32_t i = pos; i < end && i < Par->CharCount; ++i) {
        uint32_t flags = Par->CharAttr[i];
        flags |= kSpellTested;
        if (answer.Contains(spMisSpelled)) {
          flags |= kMisspelled;
        } else {
          flags &= ~kMisspelled;
        }
        if (hyphenate) {
          const int32_t number = i - pos + 1;
          // The list holds character numbers counted from 1, in ascending order and ended by 0: 3,
          // 5, 0 marks the third and the fifth character.
          if (next < hyphen.size() && hyphen[next] != 0 && hyphen[next] == number) {
            flags |= kHyphenPoint;
            ++next;
          } else {
            flags &= ~kHyphenPoint;
          }
        }
        Par->CharAttr.Set(i, flags);
      }
      if (hyphenate) hyphen.fill(0);
    }
    pos = end;
  }
  return result;
}

void TZqRTFEngineEdit::CompleteSpellCheck() {
  // Clearing this first switches off the wait for the word being typed, so the pass below tests
  // it.
  FLastTypedPar = nullptr;
  if (FHasSkippedSpellchecks && HasData()) {
    if (TParagraph* par = RTFData()->Cursor()->active_paragraph) SpellcheckPar(par, true, false);
  }
  FHasSkippedSpellchecks = false;
}

void TZqRTFEngineEdit::MarkWebLinks(TParagraph* par) {
  if (par == nullptr || par->CharCount == 0 || !par->NeedAttr()) return;
  const int32_t count = par->CharCount;
  for (int32_t i = 0; i < count; ++i) par->CharAttr.Set(i, par->CharAttr[i] & (~kWebLink));
  bool run = false;
  for (int32_t i = 0; i < count; ++i) {
    if (!run) {
      run = (i < count - 5 && StartsWithLower(par, i, u"http:")) ||
            (i < count - 5 && StartsWithLower(par, i, u"www.") &&
             (i == 0 || par->CharItem[i - 1] != u'/')) ||
            (i < count - 6 && StartsWithLower(par, i, u"https:"));
    }
    if (!run) continue;
    // The delimiter stays unmarked, and the search for a prefix resumes at the next character.
    if (par->IsLinkDelimiter(i)) {
      run = false;
    } else {
      par->CharAttr.Set(i, par->CharAttr[i] | (kWebLink));
    }
  }
}
