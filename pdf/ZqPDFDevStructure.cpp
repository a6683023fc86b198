// The logical structure tree of tagged files: the root with its document
// and section elements, the elements and their marked-content numbers, the
// parent tree and the layout classes.
#include "pdf/ZqPDFDevStructure.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr const char* kCRLF = "\r\n";

// The array size must match the number of names. A surplus name does not compile, but a missing
// one leaves an empty view at the end, and an empty type would then count as standard.
constexpr std::array<std::string_view, 43> kStandardTypes = {
    "Document", "Part",    "Art",   "Artifact",  "Sect",     "Div",   "BlockQuote", "Caption",
    "TOC",      "TOCI",    "Index", "NonStruct", "Private",  "P",     "H",          "H1",
    "H2",       "H3",      "H4",    "H5",        "H6",       "L",     "LI",         "Lbl",
    "LBody",    "Table",   "TR",    "TH",        "TD",       "THead", "TBody",      "TFoot",
    "Span",     "Quote",   "Note",  "Reference", "BibEntry", "Code",  "Link",       "Annot",
    "Ruby",     "Warichu", "OBJR"};

// Object references separated by a blank, with a line feed instead after
// every eighth.
template <typename List>
std::string RefList(const List& Items) {
  std::string s;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (i > 0) s += i % 8 == 0 ? "\n" : " ";
    s += Items[i]->AsReferenceString();
  }
  return s;
}

}  // namespace

bool IsStandardStructType(std::string_view Type) {
  return std::find(kStandardTypes.begin(), kStandardTypes.end(), Type) != kStandardTypes.end();
}

// ---- Layout classes ----

TVESKLayoutElement::TVESKLayoutElement(TZqPDFDevice* AOwner, int32_t AId, std::string AName)
    : TZqCustomPDFType(AOwner), Id(AId), Name(std::move(AName)) {}

// Values follows "/O/Layout" without a separator, so it must begin with a delimiter, as
// "/SpaceBefore 6" does with its slash.
std::string TVESKLayoutElement::AsString() { return "/O/Layout" + Values; }

// ---- Elements ----

TZqPDFStructElement::TZqPDFStructElement(TZqPDFDevice* AOwner, TZqPDFStructTreeRoot* ARoot)
    : TZqCustomPDFType(AOwner), FRoot(ARoot) {}

TZqPDFStructElement::~TZqPDFStructElement() = default;

// Numbers are positions in the page's FTagList, so that list may only grow at its end. Example: on
// page A with three entries a new element gets 3, A becomes FPg and {3, null} is recorded. A later
// call for an empty page B returns 0 and records {0, B}, while FPg and FMCID stay as they were. A
// null page gives -1 and changes nothing.
int32_t TZqPDFStructElement::AddSeq(TZqPDFPage* APage) {
  if (APage == nullptr) return -1;
  auto& tags = APage->FTagList;
  auto at = std::find(tags.begin(), tags.end(), this);
  if (at == tags.end()) {
    tags.push_back(this);
    at = tags.end() - 1;
  }
  const auto mcid = static_cast<int32_t>(at - tags.begin());
  // A child's own number, given when it was made, stays among its numbers.
  if (FPg != nullptr && FMCID >= 0 && FOtherPg.empty()) FOtherPg.push_back({FMCID, nullptr});
  if (FPg == nullptr) FPg = APage;
  if (FMCID < 0) FMCID = mcid;
  // Null stands for the element's own page. FPg has to be set before this, so that the first page
  // is recorded as null and its number is written as a plain integer.
  TZqPDFPage* other = APage == FPg ? nullptr : APage;
  // A number is recorded once, however often its content is marked.
  const bool known = std::any_of(FOtherPg.begin(), FOtherPg.end(),
                                 [&](const TSeq& q) { return q.MCID == mcid && q.Page == other; });
  if (!known) FOtherPg.push_back({mcid, other});
  return mcid;
}

// The new element cannot be in the tag list yet, so it is appended without the search AddSeq
// makes. With a null page it gets neither page nor number. FKids owns the child; the returned
// pointer is only borrowed.
TZqPDFStructElement* TZqPDFStructElement::AddChild(TZqPDFPage* APage) {
  auto child = std::make_unique<TZqPDFStructElement>(Owner, FRoot);
  TZqPDFStructElement* c = child.get();
  c->FP = this;
  c->FNestingLevel = FNestingLevel + 1;
  if (APage != nullptr) {
    APage->FTagList.push_back(c);
    // Taken after the append: the fifth entry gets number 4.
    c->FMCID = static_cast<int32_t>(APage->FTagList.size()) - 1;
    c->FPg = APage;
  }
  FKids.push_back(std::move(child));
  return c;
}

void TZqPDFStructElement::SetStructType(const std::string& Value) {
  FS = Value;
  // The flag is only ever raised here, so giving the element a standard type later does not lower
  // it. An empty type does not count as a tag of the user's own.
  if (FRoot != nullptr && !FRoot->FHasUserTags && !Value.empty() && !IsStandardStructType(Value))
    FRoot->FHasUserTags = true;
}

void TZqPDFStructElement::SetStyle(TVESKLayoutElement* Value) {
  FStyle = Value;
  if (Value == nullptr) return;
  FC = Value->Name;
  // Must happen before the root's WriteIt, which skips unused classes; the class name in /C would
  // otherwise have no entry in the class map.
  Value->Used = true;
}

std::string TZqPDFStructElement::KidsText() {
  if (!FKids.empty()) return "/K [" + RefList(FKids) + "]";
  // AddSeq records the own page's number first, so a sole entry lies on FPg and needs no page
  // reference.
  if (FOtherPg.size() == 1) return "/K " + std::to_string(FOtherPg[0].MCID);
  if (FOtherPg.size() > 1) {
    std::string s = "/K [";
    for (size_t i = 0; i < FOtherPg.size(); ++i) {
      const TSeq& q = FOtherPg[i];
      // A plain integer is read against the element's /Pg, so content on another page needs a
      // reference that names its page. For {3, null} and {0, B} the result is "/K [3", a line feed
      // and the reference to B with "/MCID 0", then "]".
      if (q.Page == nullptr) {
        if (i > 0) s += " ";
        s += std::to_string(q.MCID);
      } else {
        if (i > 0) s += "\n";
        s += "<</Type/MCR/Pg " + q.Page->AsReferenceString() + "/MCID " + std::to_string(q.MCID) +
             ">>";
      }
    }
    return s + "]";
  }
  // Reached by a child from AddChild for which AddSeq was never called: its number is only in
  // FMCID.
  if (FPg != nullptr && FMCID >= 0) return "/K " + std::to_string(FMCID);
  return {};
}

void TZqPDFStructElement::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  // The children write whole objects of their own, so they must be finished before UpdateXRef and
  // the text of this object.
  for (auto& kid : FKids) kid->WriteIt();
  UpdateXRef();
  std::string s = ObjStart() + " /Type/StructElem";
  // /S is a required key, so an element that never got a type is written as NonStruct.
  s += "/S/" + (FS.empty() ? std::string("NonStruct") : EscapeName(FS));
  if (FP != nullptr) s += "/P " + FP->AsReferenceString();
  if (FPg != nullptr) s += "/Pg " + FPg->AsReferenceString();
  if (!FC.empty()) s += "/C/" + EscapeName(FC);
  s += kCRLF;
  const std::pair<const char*, const std::u16string*> texts[] = {
      {"T", &FT}, {"Alt", &FAlt}, {"ActualText", &FActualText}, {"E", &FE}, {"Lang", &FLang}};
  for (const auto& [key, text] : texts) {
    if (!text->empty())
      s += "/" + std::string(key) + "(" + EncryptClean(*text, false, true) + ")" + kCRLF;
  }
  // Encryption comes before cleaning because encrypted bytes may include parentheses or
  // backslashes, which have a meaning inside a literal string.
  if (!FID.empty())
    s += "/ID(" + TZqGenericPSDevice::CleanString(std::string_view(EncryptStr(FID))) + ")" + kCRLF;
  s += KidsText() + " >>\r\nendobj\r\n";
  dev.RawWrite(std::string_view(s));
}

// ---- The parent tree ----

TZqPDFParentTreeArr::TZqPDFParentTreeArr(TZqPDFDevice* AOwner, TZqCustomPDFType* ARef, int32_t ANum,
                                         std::vector<TZqCustomPDFType*> AElements)
    : TZqCustomPDFType(AOwner), FRef(ARef), FNum(ANum), FElements(std::move(AElements)) {
  FNoStartEndCodes = true;
}

// The position in the array is the marked-content number, so the order of FElements must be kept.
// RefList dereferences each entry, so none may be null.
std::string TZqPDFParentTreeArr::AsString() { return "[" + RefList(FElements) + "]"; }

TZqPDFParentTreeArrParent::TZqPDFParentTreeArrParent(TZqPDFDevice* AOwner,
                                                     TZqPDFStructTreeRoot* ARoot)
    : TZqCustomPDFType(AOwner), FRoot(ARoot) {}

// A number tree needs ascending keys; they are in order here because AddTagNums numbers the
// entries as it appends them. The list is read when the text is made, so entries added before then
// are included.
std::string TZqPDFParentTreeArrParent::AsString() {
  std::string s = "/Nums [";
  const auto& entries = FRoot->FParentTreeNums;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) s += i % 8 == 0 ? "\n" : " ";
    s += std::to_string(entries[i]->FNum) + " " + entries[i]->AsReferenceString();
  }
  return s + "]";
}

// ---- The root ----

TZqPDFStructTreeRoot::TZqPDFStructTreeRoot(TZqPDFDevice* AOwner)
    : TZqCustomPDFType(AOwner),
      FWriteParents(std::make_unique<TZqPDFParentTreeArrParent>(AOwner, this)) {}

// Defined here, where the element, parent tree and layout types are complete, as the deletion of
// owned objects requires.
TZqPDFStructTreeRoot::~TZqPDFStructTreeRoot() = default;

// Parent must be this root or a TZqPDFStructElement, since the cast below is unchecked. The
// parent's FKids takes ownership, which is why the raw pointer is fetched before the move.
TZqPDFStructElement* TZqPDFStructTreeRoot::NewElement(TZqCustomPDFType* Parent, int32_t Level) {
  auto e = std::make_unique<TZqPDFStructElement>(Owner, this);
  TZqPDFStructElement* p = e.get();
  p->FP = Parent;
  p->FNestingLevel = Level;
  if (Parent == this)
    FKids.push_back(std::move(e));
  else
    static_cast<TZqPDFStructElement*>(Parent)->FKids.push_back(std::move(e));
  return p;
}

// A further call adds another element under the root and makes it the target for later chapters;
// the open chapter is dropped because it belongs to the previous document element.
TZqPDFStructElement* TZqPDFStructTreeRoot::StartDocument(const std::u16string& Title) {
  TZqPDFStructElement* d = NewElement(this, 0);
  d->SetStructType("Document");
  d->FT = Title;
  FDocument = d;
  FChapter = nullptr;
  return d;
}

// Without FirstLevel each call nests one deeper until EndChapter. Example: A with FirstLevel is at
// level 1, B without it at level 2 inside A, and C right after B at level 3 inside B.
TZqPDFStructElement* TZqPDFStructTreeRoot::StartChapter(const std::u16string& Title,
                                                        bool FirstLevel) {
  if (FDocument == nullptr) {
    StartDocument(std::u16string());
    FDocument->SetStructType("NonStruct");
  }
  TZqPDFStructElement* parent = FirstLevel || FChapter == nullptr ? FDocument : FChapter;
  TZqPDFStructElement* c = NewElement(parent, parent->FNestingLevel + 1);
  c->SetStructType("Sect");
  c->FT = Title;
  FChapter = c;
  return c;
}

void TZqPDFStructTreeRoot::EndChapter() {
  if (FChapter == nullptr) return;
  // Above level 1 the parent is itself a chapter, so the cast holds. At level 1 the parent is the
  // document element, which must not become the current chapter.
  FChapter =
      FChapter->FNestingLevel > 1 ? static_cast<TZqPDFStructElement*>(FChapter->FP) : nullptr;
}

// The element does not become the current one, so repeated calls give siblings under the open
// chapter or, without one, the document element.
TZqPDFStructElement* TZqPDFStructTreeRoot::Add() {
  if (FDocument == nullptr) {
    StartDocument(std::u16string());
    FDocument->SetStructType("NonStruct");
  }
  TZqPDFStructElement* parent = FChapter != nullptr ? FChapter : FDocument;
  return NewElement(parent, parent->FNestingLevel + 1);
}

// The entry keeps its own copy of TagList, so elements added to the page's list afterwards do not
// reach it; call this once the list is complete. An empty list uses up no key and gives -1.
int32_t TZqPDFStructTreeRoot::AddTagNums(TZqCustomPDFType* Ref,
                                         const std::vector<TZqCustomPDFType*>& TagList) {
  if (TagList.empty()) return -1;
  const auto key = static_cast<int32_t>(FParentTreeNums.size());
  FParentTreeNums.push_back(std::make_unique<TZqPDFParentTreeArr>(Owner, Ref, key, TagList));
  return key;
}

TVESKLayoutElement* TZqPDFStructTreeRoot::AddLayoutElement(const std::string& Name,
                                                           const std::string& Values,
                                                           const std::string& Role) {
  // The first definition of a name wins: a repeated name returns the existing class and ignores
  // the new Values and Role.
  for (auto& [name, layout] : FAllLayoutElements) {
    if (name == Name) return layout.get();
  }
  auto l = std::make_unique<TVESKLayoutElement>(
      Owner, static_cast<int32_t>(FAllLayoutElements.size()) + 1, Name);
  l->Values = Values;
  l->Role = Role;
  TVESKLayoutElement* p = l.get();
  FAllLayoutElements.emplace_back(Name, std::move(l));
  return p;
}

void TZqPDFStructTreeRoot::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  for (auto& kid : FKids) kid->WriteIt();
  for (auto& entry : FParentTreeNums) entry->WriteIt();
  FWriteParents->WriteIt();

  // Both maps are local, so they must be written and their references taken before this method
  // returns.
  TZqPDFArrayObj classMap(&dev), roleMap(&dev);
  for (auto& [name, layout] : FAllLayoutElements) {
    if (!layout->Used) continue;
    layout->WriteIt();
    classMap.AddReference(EscapeName(name), layout.get());
    if (!layout->Role.empty()) roleMap.AddName(EscapeName(name), EscapeName(layout->Role));
  }
  // The same tests guard the references below, so the root never points to a map that was not
  // written.
  if (!classMap.FNames.empty()) classMap.WriteIt();
  if (!roleMap.FNames.empty()) roleMap.WriteIt();

  UpdateXRef();
  std::string s = ObjStart() + " /Type/StructTreeRoot" + kCRLF;
  if (!FKids.empty()) {
    s += "/K [ ";
    for (auto& kid : FKids) s += kid->AsReferenceString() + " ";
    s += "]";
  }
  s += "/ParentTree " + FWriteParents->AsReferenceString();
  // Keys run from 0 without gaps, so the count is the next free one: after keys 0, 1 and 2 it is
  // 3.
  s += "/ParentTreeNextKey " + std::to_string(FParentTreeNums.size());
  if (!classMap.FNames.empty()) s += "/ClassMap " + classMap.AsReferenceString();
  if (!roleMap.FNames.empty()) s += "/RoleMap " + roleMap.AsReferenceString();
  s += ">>\r\nendobj\r\n";
  dev.RawWrite(std::string_view(s));
}
