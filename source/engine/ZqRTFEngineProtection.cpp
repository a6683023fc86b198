// The protection rules of an engine: one decision, IsProtected, tells
// every edit which kinds of change a position forbids. It combines the
// paragraph protection attribute, the character style bits, the edit
// fields and text objects around the position, the measured width and the
// application's events.
#include <array>
#include <vector>

#include "platform/rtl/strutils.h"
#include "source/engine/ZqRTFEngineBasis.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

namespace {

const TZqProtectedMode kAllFive{zqNoOverwrite, zqNoInsertPar, zqNoInsertChar, zqNoDeletePar,
                                zqNoDeleteChar};
const TZqProtectedMode kOverwriteAndDelete{zqNoOverwrite, zqNoDeleteChar};

bool ProtectedByAttribute(TZqTextStyle* style) {
  int32_t value = 0;
  return style != nullptr && style->AGet(ZqAT_ParProtected, value) && value != 0;
}

// Paragraph protection: a table or row decides alone; any other paragraph
// inherits from the standard paragraphs, rows and tables around it (never
// across a text box).
bool ParagraphProtected(TParagraph* Par) {
  if (Par->ParagraphType() == zqIsTable || Par->ParagraphType() == zqIsTableRow) {
    return Par->ParProtected();
  }
  for (TParagraph* p = Par; p != nullptr;) {
    if (ProtectedByAttribute(p) || ProtectedByAttribute(p->ABaseStyle())) return true;
    const TZqParagraphType type = p->ParagraphType();
    TParagraph* parent = p->ParentPar();
    if ((type != zqIsSTDPar && type != zqIsTableRow) || parent == nullptr) return false;
    const TZqParagraphType parentType = parent->ParagraphType();
    if (parentType != zqIsSTDPar && parentType != zqIsTable && parentType != zqIsTableRow) {
      return false;
    }
    p = parent;
  }
  return false;
}

// The character style of an attribute record: a bit counts only when the
// record both decides it (code 6) and switches it on (code 7).
int32_t StyleBits(const TZqCharAttr& ca) {
  if (!ca.Has(ZqAT_CharStyleMask) || !ca.Has(ZqAT_CharStyleON)) return 0;
  return ca.Value(ZqAT_CharStyleMask) & ca.Value(ZqAT_CharStyleON);
}

bool StyleProtects(const TZqProtectedProp& props, int32_t bits) {
  return (props.Contains(ppProtected) && (bits & ZqStyleBit(afsProtected)) != 0) ||
         (props.Contains(ppHidden) && (bits & ZqStyleBit(afsHidden)) != 0);
}

// The character's own record from the attribute cache.
TZqCharAttr OwnCharAttr(TParagraph* Par, int32_t pos) {
  TZqCharAttr ca;
  TZqRTFProps* props = Par->RTFProps();
  if (props == nullptr || pos < 0 || pos >= Par->CharCount || Par->CharAttr.empty()) return ca;
  props->Attributes()->GetCharAttr(Par->CharAttr[pos] & ZqCharAttrIndexMask, ca);
  return ca;
}

bool IsCustomTextObjectName(const UnicodeString& name) {
  static const std::array<const char16_t*, 8> kBuiltIn{
      u"ERROR", u"PAGE", u"NUMPAGES", u"NEXTPAGE", u"PRIORPAGE", u"SECTIONPAGES", u"DATE", u"TIME"};
  for (const char16_t* builtIn : kBuiltIn) {
    if (SameText(name, builtIn)) return false;
  }
  return true;
}

// Overwrite and delete for a text object at the position, by the first
// rule that matches its kind.
bool ObjectRuleProtects(const TZqProtectedProp& props, const TZqTextObj* obj) {
  const TZqTextObjType type = obj->ObjType();
  if (props.Contains(ppProtectionTextObjects) && obj->Mode().Contains(zqobjWithinProtected)) {
    return true;
  }
  if (props.Contains(ppIsInsertpoint) && type == zqobjMergeField) return true;
  if (props.Contains(ppIsBookmark) && type == zqobjBookmark) return true;
  if (props.Contains(ppIsHyperlink) && type == zqobjHyperlink) return true;
  if (type == zqobjTextObject) {
    if (props.Contains(ppIsTextObjectCustom)) return IsCustomTextObjectName(obj->Name());
    return props.Contains(ppIsTextObject);
  }
  return props.Contains(ppIsImageObject) && type == zqobjImage;
}

}  // namespace

// The decision runs in two stages: the first (paragraph and character
// protection) may ask about the last character of the previous paragraph,
// which asks again when that paragraph holds one character only. Those
// questions are collected in a loop and answered from the innermost
// outwards, so that a long run of one-character paragraphs cannot exhaust
// the stack.
TZqProtectedMode TZqRTFEngineBasis::IsProtected(TParagraph* Par, int32_t posinpar,
                                                bool CheckClearSelection) {
  if (_NotingIsProtected > 0 || Par == nullptr) return {};
  const TZqProtectedProp props = FProtectedProp;

  struct TPending {
    TParagraph* par;
    int32_t pos;
    TZqProtectedMode result;
  };
  std::vector<TPending> pending;
  TZqProtectedMode answer;
  bool haveAnswer = false;

  // The rules after the character protection (fields, objects, widths,
  // the text end and the application's word).
  auto finish = [&](TParagraph* par, int32_t pos, TZqProtectedMode result) {
    bool decided = false;
    TZqTextObj* atPos = pos >= 0 && pos < par->CharCount ? par->GetObjectRef(pos) : nullptr;
    if (props.Contains(ppAllExceptForEditFields) || props.Contains(ppNoNewParagraphsInEditFields)) {
      TZqTextObj* field = OpenCodeAt(par, pos, TZqTextObjTypes{zqobjMergeField});
      if (props.Contains(ppAllExceptForEditFields)) {
        if (field == nullptr || !field->Mode().Contains(zqobjWithinEditable) ||
            field->Mode().Contains(zqobjWithinProtected)) {
          result += kAllFive;
          decided = true;
        } else if (atPos != nullptr && atPos->ObjType() == zqobjMergeField &&
                   atPos->Mode().Contains(zqobjWithinEditable) &&
                   atPos->Mode().Contains(zqobjIsClosing)) {
          result += TZqProtectedMode{zqNoOverwrite, zqNoDeletePar, zqNoDeleteChar};
          decided = true;
        }
      }
      if (props.Contains(ppNoNewParagraphsInEditFields) && field != nullptr) {
        result += TZqProtectedMode{zqNoInsertPar, zqNoDeletePar};
      }
    } else if (props.Contains(ppIsMergedText)) {
      if (TZqTextObj* field = OpenCodeAt(par, pos, TZqTextObjTypes{zqobjMergeField})) {
        result += kAllFive;
        if (atPos != nullptr && atPos->Mode().Contains(zqobjIsClosing) &&
            atPos->ObjType() == zqobjMergeField && field->EndTag() == atPos &&
            !props.Contains(ppIsInsertpoint)) {
          result.Exclude(zqNoDeleteChar);
        }
        decided = true;
      }
    }
    if (!decided && props.Contains(ppProtectionTextObjects)) {
      const TZqTextObjTypes kinds{zqobjCustom,         zqobjHyperlink, zqobjBookmark,
                                  zqobjTextProtection, zqobjSPANStyle, zqobjCode};
      // Every enclosing pair counts, the innermost first; the walk moves
      // outwards from each opening object it finds.
      TParagraph* p = par;
      int32_t at = pos;
      for (int32_t guard = 0; guard < 10000; ++guard) {
        TZqTextObj* open = OpenCodeAt(p, at, kinds);
        if (open == nullptr) break;
        if (open->Mode().Contains(zqobjWithinProtected)) {
          result += kAllFive;
          decided = true;
          break;
        }
        TParagraph* host = open->ParentPar();
        if (host == nullptr) break;
        p = host;
        at = open->ParentPosInPar();
        if (at < 0) break;
      }
    }
    if (!decided && atPos != nullptr) {
      if (atPos->OnCheckProtection) {
        if (atPos->OnCheckProtection(this, atPos)) result += kOverwriteAndDelete;
      } else if (ObjectRuleProtects(props, atPos)) {
        result += kOverwriteAndDelete;
      }
    }
    if (props.Contains(ppIsInvisible) && pos >= 0 && pos < par->CharCount &&
        static_cast<int32_t>(par->CharPos.size()) >= par->CharCount &&
        par->CharPos[static_cast<size_t>(pos)].Width == 0 && par->CharItem[pos] != 10) {
      result += kOverwriteAndDelete;
    }
    if (props.Contains(ppAllowEditAtTextEnd) && !result.Empty() && pos >= par->CharCount &&
        par->Next() == nullptr) {
      result.Exclude(zqNoInsertPar);
      result.Exclude(zqNoInsertChar);
    }
    if (props.Contains(ppNoEditBeforeProtection) && pos == 0 && result.Contains(zqNoOverwrite)) {
      result.Include(zqNoInsertChar);
    }
    if ((props.Contains(ppCheckAllText) || !result.Empty()) && FOnCheckProtection) {
      FOnCheckProtection(this, par, pos, result, CheckClearSelection);
    }
    return result;
  };

  TParagraph* par = Par;
  int32_t pos = posinpar;
  while (!haveAnswer) {
    // Paragraph protection forbids everything and needs no further rule.
    if (props.Contains(ppParProtected) && ParagraphProtected(par)) {
      answer = kAllFive;
      break;
    }
    if (par->ParagraphType() == zqIsHTML_UOL) {
      answer = TZqProtectedMode{zqNoOverwrite, zqNoInsertChar, zqNoDeleteChar};
      break;
    }
    if (pos < 0) {
      answer = {};
      break;
    }
    TZqProtectedMode result;
    if (props.Contains(ppProtected) || props.Contains(ppHidden)) {
      TZqCharAttr ca;
      if (props.Contains(ppNoEditAfterProtection)) {
        par->GetCharAttrAt(pos, ca);
      } else {
        ca = OwnCharAttr(par, pos);
      }
      if (StyleProtects(props, StyleBits(ca))) result = kOverwriteAndDelete;
      if (!result.Empty() && pos > 0 && pos < par->CharCount) {
        if (StyleProtects(props, StyleBits(OwnCharAttr(par, pos - 1)))) {
          result += TZqProtectedMode{zqNoInsertPar, zqNoInsertChar};
        }
      } else if (!result.Empty() && !result.Contains(zqNoInsertChar) && pos == 0) {
        TParagraph* before = par->prev();
        if (before != nullptr && before->CharCount > 0) {
          // The answer for the previous paragraph's last character decides
          // whether insertion here is refused too.
          pending.push_back({par, pos, result});
          par = before;
          pos = before->CharCount - 1;
          continue;
        }
      }
    }
    answer = finish(par, pos, result);
    haveAnswer = true;
  }
  while (!pending.empty()) {
    TPending level = pending.back();
    pending.pop_back();
    if (!answer.Empty()) level.result.Include(zqNoInsertChar);
    answer = finish(level.par, level.pos, level.result);
  }
  return answer;
}

bool TZqRTFEngineBasis::IsProtectedRow(TParagraph* rowpar, bool CheckSelectedOnly) {
  if (rowpar == nullptr || _NotingIsProtected > 0) return false;
  auto holdsProtection = [this](TParagraph* par) {
    if (IsProtected(par, 0, true).Contains(zqNoDeletePar)) return true;
    for (int32_t i = 0; i <= par->CharCount; ++i) {
      if (IsProtected(par, i, true).Contains(zqNoDeleteChar)) return true;
    }
    return false;
  };
  for (TParagraph* cell = rowpar->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
    if (CheckSelectedOnly && !cell->prop.Contains(paprCellIsSelected)) continue;
    if (holdsProtection(cell)) return true;
    for (TParagraph* child = cell->ChildPar(); child != nullptr; child = child->NextPar()) {
      if (holdsProtection(child)) return true;
    }
  }
  return false;
}

void TZqRTFEngineBasis::DisableProtection() { ++_NotingIsProtected; }

void TZqRTFEngineBasis::EnableProtection() {
  --_NotingIsProtected;
  if (_NotingIsProtected < 0) throw Exception("too many EnableProtection()!");
}

void TZqRTFEngineBasis::EditFieldFocus(const UnicodeString& InspName, bool Enter,
                                       TZqTextObj* FieldObject, bool& Abort) {
  if (FOnEditFieldFocus) FOnEditFieldFocus(this, InspName, Enter, FieldObject, Abort);
}
