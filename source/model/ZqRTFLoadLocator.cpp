/*
 * Lets a load replace one named place in a document instead of the whole. ZqSplitLocator takes the
 * format string apart, ZqFindLocatorTarget turns letter and name into a range of text, and
 * ZqPrepareLocatorTarget empties that range and sets the insert position. They are meant to run in
 * that order, the last only after a successful find. The target holds plain paragraph pointers, so
 * the tree must not change between finding and preparing.
 */
#include "source/model/ZqRTFLoadLocator.h"

#include <vector>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"

namespace {

bool ObjectTypeOfLetter(char16_t letter, TZqTextObjType& type) {
  // Setting bit 0x20 folds capitals to small letters, F (0x46) to f (0x66). On false, type is left
  // unset.
  switch (letter | 0x20) {
    case u'b':
      type = zqobjBookmark;
      return true;
    case u'c':
      type = zqobjCustom;
      return true;
    case u'f':
      type = zqobjMergeField;
      return true;
    case u'h':
      type = zqobjHyperlink;
      return true;
    case u'p':
      type = zqobjTextProtection;
      return true;
    case u's':
      type = zqobjSPANStyle;
      return true;
    default:
      return false;
  }
}

TZqParagraphTypes AllParagraphTypes() {
  TZqParagraphTypes all;
  for (int t = 0; t <= zqIsTextBoxPar; ++t) all.Include(static_cast<TZqParagraphType>(t));
  return all;
}

bool FindNamedParagraph(TZqRTFDataCollectionBase* data, const UnicodeString& name,
                        TZqLocatorTarget& target) {
  const TZqParagraphTypes all = AllParagraphTypes();
  for (int32_t i = 0; i < data->Count(); ++i) {
    TZqRTFDataBlock* block = data->GetItem(i);
    TParagraph* par = block->FindParByNameEx(name, all, nullptr, true);
    // The second form is tried only when the first finds nothing in this block. A hit of either
    // form in an earlier block still wins over later blocks.
    if (par == nullptr) par = block->FindParByNameEx(name, all, nullptr, false);
    if (par == nullptr) continue;
    target.Block = block;
    // A text box with content stands for all of that content, so Container is set. One without
    // children is treated like a plain paragraph.
    if (par->ParagraphType() == zqIsTextBoxPar && par->ChildPar() != nullptr) {
      target.Container = par;
      target.StartPar = par->ChildPar();
      target.EndPar = par->LastInnerChild();
      target.EndPos = target.EndPar->CharCount;
    } else {
      target.StartPar = par;
      target.EndPar = par;
      target.EndPos = par->CharCount;
    }
    return true;
  }
  return false;
}

bool FindObjectRange(TZqRTFDataCollectionBase* data, TZqTextObjType type, bool bySource,
                     const UnicodeString& name, TZqLocatorTarget& target) {
  for (int32_t i = 0; i < data->Count(); ++i) {
    TZqRTFDataBlock* block = data->GetItem(i);
    for (TParagraph* par = block->_FFirstPar(); par != nullptr; par = par->Next()) {
      for (int32_t pos = 0; pos < par->CharCount; ++pos) {
        TZqTextObj* obj = par->GetObjectRef(pos);
        if (obj == nullptr || obj->ObjType() != type || !obj->Mode().Contains(zqobjIsOpening)) {
          continue;
        }
        if ((bySource ? obj->Source() : obj->Name()) != name) continue;
        int32_t endPos = pos;
        TParagraph* endPar = obj->GetEndTag(par, endPos);
        // An opening object without its end gives no range; the search goes on to the next one of
        // that name.
        if (endPar == nullptr) continue;
        target.Block = block;
        target.StartPar = par;
        // The range lies between the two objects, so both survive the replacement. With the
        // opening at 4 and the end at 9 it runs from 5 to 9, and characters 5 to 8 are removed.
        target.StartPos = pos + 1;
        target.EndPar = endPar;
        target.EndPos = endPos;
        return true;
      }
    }
  }
  return false;
}

// Removes the text from (s, spos) to (e, epos) of one block.
void DeleteRange(TParagraph* s, int32_t spos, TParagraph* e, int32_t epos) {
  if (s == e) {
    if (epos > spos) s->DeleteChars(spos, epos - spos);
    return;
  }
  s->DeleteChars(spos, s->CharCount - spos);
  // Collected first and removed later, because unlinking during the walk would cut the chain that
  // Next follows.
  std::vector<TParagraph*> between;
  for (TParagraph* p = s->Next(); p != nullptr && p != e; p = p->Next()) {
    // A paragraph that contains the end must stay, or the end would go with it.
    if (!p->Contains(e) && !p->HasParent(s)) between.push_back(p);
  }
  // Innermost first, so that no paragraph is freed with an ancestor before
  // its own turn.
  for (auto it = between.rbegin(); it != between.rend(); ++it) {
    TParagraph* p = *it;
    bool inside = false;
    for (TParagraph* q : between) inside = inside || (q != p && q->Contains(p));
    if (!inside) TParagraph::FreeChain(p->UnlinkParagraph());
  }
  e->DeleteChars(0, epos);
  // Joined only when the end directly follows the start on the same level; otherwise both
  // paragraphs stay.
  if (s->NextPar() == e) s->DeleteParagraphEnd();
}

}  // namespace

// Strips one leading dot and everything from the first dash: ".rtf-a-b" gives "rtf".
UnicodeString ZqFormatNameOf(const UnicodeString& Format) {
  UnicodeString name = Format;
  if (!name.empty() && name.front() == u'.') name.erase(0, 1);
  const size_t dash = name.find(u'-');
  if (dash != UnicodeString::npos) name.erase(dash);
  return name;
}

// Any first character passes; an unknown letter is turned down later by ZqFindLocatorTarget.
bool ZqHasLocator(const UnicodeString& Format) { return Format.size() >= 2 && Format[1] == u':'; }

TZqLocator ZqSplitLocator(const UnicodeString& Format) {
  TZqLocator locator;
  if (!ZqHasLocator(Format)) {
    locator.Format = Format;
    return locator;
  }
  locator.Letter = Format[0];
  const UnicodeString rest = Format.substr(2);
  // The first equals sign divides, so a name cannot contain one but the format can: "f:City=RTF"
  // gives f, City and RTF. Without the sign, all the rest is the name.
  const size_t eq = rest.find(u'=');
  if (eq == UnicodeString::npos) {
    locator.Name = rest;
  } else {
    locator.Name = rest.substr(0, eq);
    locator.Format = rest.substr(eq + 1);
  }
  return locator;
}

bool ZqFindLocatorTarget(TZqRTFDataCollectionBase* RTFData, const TZqLocator& Locator,
                         TZqLocatorTarget& Target) {
  // Reset first, so a failed search does not leave the range of an earlier one.
  Target = TZqLocatorTarget{};
  if (RTFData == nullptr) return false;
  if (Locator.Letter == u'@') return FindNamedParagraph(RTFData, Locator.Name, Target);
  TZqTextObjType type;
  if (!ObjectTypeOfLetter(Locator.Letter, type)) return false;
  // The case of the letter picks the field compared: "F:" looks at Source, "f:" at Name.
  const bool bySource = Locator.Letter >= u'A' && Locator.Letter <= u'Z';
  return FindObjectRange(RTFData, type, bySource, Locator.Name, Target);
}

void ZqPrepareLocatorTarget(TZqLocatorTarget& Target) {
  if (Target.Container != nullptr) {
    // The whole content of a container: one new empty paragraph instead.
    Target.Container->SetChildPar(nullptr);
    // The old content is already detached here, so this yields the fresh paragraph and not the old
    // first one.
    Target.InsertPar = Target.Container->ChildParagraph();
    Target.InsertPos = 0;
    return;
  }
  DeleteRange(Target.StartPar, Target.StartPos, Target.EndPar, Target.EndPos);
  // The start stays valid because deletion begins at StartPos and leaves what is before it. The
  // end paragraph may have been joined to the start and is not used again.
  Target.InsertPar = Target.StartPar;
  Target.InsertPos = Target.StartPos;
}
