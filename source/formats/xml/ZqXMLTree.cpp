// The XML element tree: elements, their parameters, path lookup, append
// mode, writing and undo snapshots. Walks over the tree keep their own
// stack, so a deep document costs no call depth.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/codepages.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/xml/ZqXMLint.h"

namespace {

// A value beginning with '"' loses its enclosing quotes, doubled quotes
// become single and text after the closing quote goes; a value whose
// closing quote is missing stays as it is.
AnsiString Dequoted(const AnsiString& v) {
  if (v.empty() || v[0] != '"') return v;
  AnsiString r;
  size_t i = 1;
  while (i < v.size()) {
    if (v[i] == '"') {
      // A doubled quote is tested before a lone one, so "a ""b"" c" followed by x gives a "b" c:
      // each pair yields one quote, and the first unpaired quote ends the value and drops the x.
      if (i + 1 < v.size() && v[i + 1] == '"') {
        r.push_back('"');
        i += 2;
        continue;
      }
      return r;
    }
    r.push_back(v[i++]);
  }
  return v;
}

// The result has at least one part, even for an empty path, and "a//b/" gives a, an empty part, b
// and an empty part. Callers skip the empty ones. The parts are views into path, so its characters
// must outlive them.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    parts.push_back(
        path.substr(start, slash == std::string_view::npos ? path.npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

// The default element factory, used when the tree is built without an ItemClass. Duplicate also
// creates its copies through the tree's FItemClass, so a custom element class survives copying.
TZqXMLOneLevel* NewPlainElement(TZqCustomXMLTree* owner) { return new TZqXMLOneLevel(owner); }

// Visits the descendants of e depth first in document order (a child, then
// its children, then the next child) until visit answers true.
template <typename F>
TZqXMLOneLevel* WalkDescendants(const TZqXMLOneLevel* e, F visit) {
  std::vector<TZqXMLOneLevel*> work;
  // Children are pushed last to first so that the first one is popped first, which gives document
  // order. The start element itself is not visited; a caller that needs it must test it
  // separately, as FindText does.
  for (int32_t i = e->Count() - 1; i >= 0; --i) work.push_back(e->Items(i));
  while (!work.empty()) {
    TZqXMLOneLevel* x = work.back();
    work.pop_back();
    // The children of x are read after visit returns, so visit must not free x.
    if (visit(x)) return x;
    for (int32_t i = x->Count() - 1; i >= 0; --i) work.push_back(x->Items(i));
  }
  return nullptr;
}

// Two decimals are kept, so 2.5 becomes "2.50" and 3.14159 comes back as 3.14. The decimal point
// follows the C locale, as it does for strtod in ParseFloat.
AnsiString FormatFixed2(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The whole trimmed text must be a number: " 1.5 " gives 1.5 but "12px" fails. On failure v keeps
// its old value, which the callers rely on for their defaults.
bool ParseFloat(const AnsiString& s, double& v) {
  if (s.empty()) return false;
  const AnsiString t = Trim(s);
  // Blank text needs its own test: strtod would consume nothing and leave end on the terminator,
  // which would look like a valid 0.
  if (t.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  if (end == nullptr || *end != 0) return false;
  v = d;
  return true;
}

}  // namespace

// ---- element ----

TZqXMLOneLevel::TZqXMLOneLevel(TZqCustomXMLTree* aOwner) : FOwnerTree(aOwner) {}

// Deleting an element unhooks it from its parent and from the tree's root pointer, so callers may
// delete an element directly, as DeleteTag does. After the root is deleted FRoot is null and
// Tree() makes a new one on demand.
TZqXMLOneLevel::~TZqXMLOneLevel() {
  FAnyData.reset();
  if (FParent != nullptr) FParent->Extract(this);
  if (FOwnerTree != nullptr && FOwnerTree->FRoot == this) FOwnerTree->FRoot = nullptr;
  FreeChildren();
}

void TZqXMLOneLevel::FreeChildren() {
  std::vector<TZqXMLOneLevel*> work;
  // The list is swapped out first, so this element has no children from here on, while the local
  // list holds those still to be freed.
  work.swap(FItems);
  while (!work.empty()) {
    TZqXMLOneLevel* e = work.back();
    work.pop_back();
    // The grandchildren move to the local list before e dies. With e's own list emptied, its
    // destructor finds nothing to free and does not recurse, and with FParent null it does not
    // search a parent for itself.
    work.insert(work.end(), e->FItems.begin(), e->FItems.end());
    e->FItems.clear();
    e->FParent = nullptr;
    delete e;
  }
}

TZqXMLOneLevel* TZqXMLOneLevel::GetSubElement(int32_t index) const {
  if (index < 0 || index >= Count())
    RaiseAssertion("index in TZqXMLOneLevel", "ZqXMLInt", __LINE__);
  return FItems[static_cast<size_t>(index)];
}

int32_t TZqXMLOneLevel::IndexOf(const TZqXMLOneLevel* Child) const {
  const auto it = std::find(FItems.begin(), FItems.end(), Child);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

// Takes ownership of Child and appends it, removing it from its former parent first.
void TZqXMLOneLevel::Add(TZqXMLOneLevel* Child) {
  if (Child->FParent != nullptr) Child->FParent->Extract(Child);
  FItems.push_back(Child);
  Child->FParent = this;
  Child->FOwnerTree = FOwnerTree;
  // The limit concerns the children of the root, the element without a parent. When it is
  // exceeded, Child ends up with no parent and belongs to the caller again: NewChild and
  // DoStartTag delete it, SetParent puts it back.
  if (FParent == nullptr && FOwnerTree != nullptr && FOwnerTree->DontAllowMultTagsOnFirstLevel &&
      FItems.size() > 1) {
    FItems.pop_back();
    Child->FParent = nullptr;
    throw EZqXMLMultipleEntriesOnFirstLevelError("On first XML level only one element is allowed!");
  }
}

// Unlinks Child without freeing it, so the caller owns it afterwards. A Child that is not in the
// list is left alone.
void TZqXMLOneLevel::Extract(TZqXMLOneLevel* Child) {
  // The last children go first most often (freeing, undoing an append).
  for (size_t i = FItems.size(); i-- > 0;) {
    if (FItems[i] == Child) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      Child->FParent = nullptr;
      return;
    }
  }
}

// Name, lower-case name and text flag must change together: NameEqual compares FLowerName, and an
// empty name marks a text node, which the searches by name pass over.
void TZqXMLOneLevel::SetName(const AnsiString& Value) {
  FName = Value;
  FLowerName = LowerCase(Value);
  FIsText = Value.empty();
}

UnicodeString TZqXMLOneLevel::ContentW() const {
  // The element's own flag or the tree's UTF8 setting is enough to read the bytes as UTF-8;
  // otherwise they are taken to be in the system code page.
  if (ContentIsUTF8 || UTF8()) return Utf8Decode(Content);
  return CodePageToUnicode(GetACP(), Content);
}

void TZqXMLOneLevel::SetContentW(std::u16string_view Value) {
  // The text is stored as UTF-8 whatever the tree uses, so the flag has to be set with it or
  // ContentW could decode it with the wrong code page.
  Content = Utf8Encode(Value);
  ContentIsUTF8 = true;
}

// The list is created on first use. A null FParams means no parameters, which is why the const
// readers test the pointer instead of calling this.
TZqXMLParams& TZqXMLOneLevel::Params() {
  if (!FParams) FParams = std::make_unique<TZqXMLParams>();
  return *FParams;
}

void TZqXMLOneLevel::SetParams(const TZqXMLParams* Value) {
  if (Value == nullptr) {
    Params().Clear();
    return;
  }
  Params() = *Value;
}

void TZqXMLOneLevel::SetSelected(bool Value) {
  FSelected = Value;
  // The visitor answers false throughout, so the walk does not stop early and the whole subtree
  // gets the flag.
  WalkDescendants(this, [Value](TZqXMLOneLevel* x) {
    x->FSelected = Value;
    return false;
  });
}

// Moves this element to the end of Value's children, or leaves it where it was if that fails. A
// null Value is ignored and does not detach the element.
void TZqXMLOneLevel::SetParent(TZqXMLOneLevel* Value) {
  if (Value == nullptr) return;
  // Walking up from Value finds this element if Value is the element itself or one of its
  // descendants. Such a move would make a ring cut off from the root.
  for (const TZqXMLOneLevel* p = Value; p != nullptr; p = p->FParent) {
    if (p == this) throw EInvalidOperation("An XML element cannot move into itself");
  }
  TZqXMLOneLevel* old = FParent;
  // The position must be read before Extract, since the rollback below needs it to restore the old
  // order among the siblings.
  const int32_t at = old ? old->IndexOf(this) : -1;
  if (old) old->Extract(this);
  try {
    Value->Add(this);
  } catch (...) {
    if (old) {
      // Add can throw after it has unlinked the element and changed its tree pointer, so place,
      // parent and tree are all put back by hand. Inserting directly avoids the check in Add,
      // which could throw again.
      old->FItems.insert(old->FItems.begin() + at, this);
      FParent = old;
      FOwnerTree = old->FOwnerTree;
    }
    throw;
  }
}

// Lists the ancestors from the root down, each followed by a slash, without the element's own
// name. With an unnamed root, an element b inside a gets "/a/", and the root itself gets an empty
// string.
AnsiString TZqXMLOneLevel::Path() const {
  std::vector<const TZqXMLOneLevel*> chain;
  for (const TZqXMLOneLevel* p = FParent; p != nullptr; p = p->FParent) chain.push_back(p);
  AnsiString r;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    r += (*it)->FName;
    r.push_back('/');
  }
  return r;
}

// Moves the element below the path Value, creating the missing tags. Empty parts are skipped, so a
// result of Path() such as "/a/" leads to a, and an empty Value means the root.
void TZqXMLOneLevel::SetPath(std::string_view Value) {
  if (FOwnerTree == nullptr) return;
  TZqXMLOneLevel* root = FOwnerTree->Tree();
  TZqXMLOneLevel* target = root->FindPath(Value);
  if (target == nullptr) target = root->AddTagValue(Value, "");
  SetParent(target);
}

bool TZqXMLOneLevel::UTF8() const { return FOwnerTree != nullptr && FOwnerTree->UTF8; }

void TZqXMLOneLevel::TakeParams(TZqXMLParamsPtr& List) { FParams = std::move(List); }

// Copies this one element without its children or parent; CopyTree adds the structure. The
// parameters are cloned so that either copy can change them, while Obj is copied as it stands.
TZqXMLOneLevel* TZqXMLOneLevel::Duplicate(TZqCustomXMLTree* NewTree) const {
  TZqXMLOneLevel* r = FOwnerTree ? FOwnerTree->FItemClass(NewTree) : new TZqXMLOneLevel(NewTree);
  r->FOwnerTree = NewTree;
  if (FParams) r->FParams = std::make_unique<TZqXMLParams>(*FParams);
  r->FIsText = FIsText;
  r->IsClosed = IsClosed;
  r->IsNew = IsNew;
  r->FName = FName;
  r->FLowerName = FLowerName;
  r->Content = Content;
  r->ContentIsUTF8 = ContentIsUTF8;
  r->Comment = Comment;
  r->IsCDDATA = IsCDDATA;
  r->WriteLineBreak = WriteLineBreak;
  r->FSelected = FSelected;
  r->Obj = Obj;
  // AnyData stays with this element: both would free it otherwise.
  return r;
}

// The element stays in its parent, and Comment, the selection and AnyData are untouched. FIsText
// becomes false although the name is empty, so a cleared root is not taken for a text node and its
// children can still be written.
void TZqXMLOneLevel::Clear() {
  if (FOwnerTree != nullptr) FOwnerTree->Modified = true;
  FreeChildren();
  FName.clear();
  Content.clear();
  FLowerName.clear();
  IsClosed = false;
  FIsText = false;
  FParams.reset();
}

// Despite the name, parameters and children go too; the tag name alone is restored. It has to be
// saved first because Clear wipes it, and SetName rebuilds the lower-case name and the text flag
// from it.
void TZqXMLOneLevel::ClearContent() {
  const AnsiString name = FName;
  Clear();
  SetName(name);
}

int32_t TZqXMLOneLevel::Depth() const {
  int32_t d = 0;
  for (const TZqXMLOneLevel* p = FParent; p != nullptr; p = p->FParent) ++d;
  return d;
}

// Returns a copy of the whole subtree that has no parent and belongs to the caller. Each entry in
// work pairs a source element with a copy whose children are still to be made.
TZqXMLOneLevel* TZqXMLOneLevel::CopyTree(TZqCustomXMLTree* NewTree) const {
  TZqXMLOneLevel* copy = Duplicate(NewTree);
  std::vector<std::pair<const TZqXMLOneLevel*, TZqXMLOneLevel*>> work{{this, copy}};
  while (!work.empty()) {
    const auto [src, dst] = work.back();
    work.pop_back();
    dst->FItems.reserve(src->FItems.size());
    for (const TZqXMLOneLevel* c : src->FItems) {
      TZqXMLOneLevel* d = c->Duplicate(NewTree);
      // Linking directly instead of through Add skips the first-level check and the search in a
      // former parent. Children are appended in source order; the stack affects just the order in
      // which whole families are filled in.
      dst->FItems.push_back(d);
      d->FParent = dst;
      work.emplace_back(c, d);
    }
  }
  return copy;
}

// Looks at direct children only and returns the first match, ignoring case. With two children of
// the same name the second can't be reached this way.
TZqXMLOneLevel* TZqXMLOneLevel::Find(std::string_view TagName) const {
  for (TZqXMLOneLevel* c : FItems) {
    if (!c->FIsText && SameText(c->FName, TagName)) return c;
  }
  return nullptr;
}

// Follows the first match at each step without going back: for "a/b", if the first a has no b the
// answer is null even when a second a has one. An empty path gives this element.
TZqXMLOneLevel* TZqXMLOneLevel::FindPath(std::string_view TagPathName) const {
  const TZqXMLOneLevel* e = this;
  for (std::string_view part : SplitPath(TagPathName)) {
    if (part.empty()) continue;
    e = e->Find(part);
    if (e == nullptr) return nullptr;
  }
  return const_cast<TZqXMLOneLevel*>(e);
}

TZqXMLOneLevel* TZqXMLOneLevel::FindRecursive(std::string_view TagName) const {
  return WalkDescendants(
      this, [&](TZqXMLOneLevel* x) { return !x->FIsText && SameText(x->FName, TagName); });
}

// A missing parameter reads as an empty string, so an empty ParamValue also matches elements that
// lack the parameter.
TZqXMLOneLevel* TZqXMLOneLevel::FindParamRecursive(std::string_view TagName,
                                                   std::string_view ParamName,
                                                   std::string_view ParamValue) const {
  return WalkDescendants(this, [&](TZqXMLOneLevel* x) {
    return !x->FIsText && SameText(x->FName, TagName) &&
           SameText(x->GetParamValue(ParamName), ParamValue);
  });
}

// Searches the direct children of this element, then those of its parent, and so on up to the
// root, so the nearest level wins. Deeper descendants of the ancestors are not looked at.
TZqXMLOneLevel* TZqXMLOneLevel::FindParamInherited(std::string_view TagName,
                                                   std::string_view ParamName,
                                                   std::string_view ParamValue) const {
  for (const TZqXMLOneLevel* e = this; e != nullptr; e = e->FParent) {
    for (TZqXMLOneLevel* c : e->FItems) {
      if (!c->FIsText && SameText(c->FName, TagName) &&
          SameText(c->GetParamValue(ParamName), ParamValue)) {
        return c;
      }
    }
  }
  return nullptr;
}

// Unlike Find this is case-sensitive against the stored lower-case name, so the argument must
// already be in lower case.
bool TZqXMLOneLevel::NameEqual(std::string_view LowerCaseName) const {
  return FLowerName.size() == LowerCaseName.size() && FLowerName == LowerCaseName;
}

bool TZqXMLOneLevel::InsideName(std::string_view LowerCaseName) const {
  for (const TZqXMLOneLevel* e = this; e != nullptr; e = e->FParent) {
    if (e->NameEqual(LowerCaseName)) return true;
  }
  return false;
}

// Tests this element first and then, if Recursive, its descendants in document order. With a List
// the walk runs to the end and collects the matches; without one it stops at the first.
TZqXMLOneLevel* TZqXMLOneLevel::FindText(std::string_view Text, bool CaseSensitive, bool Recursive,
                                         std::vector<TZqXMLOneLevel*>* List) {
  const AnsiString needle = CaseSensitive ? AnsiString(Text) : LowerCase(Text);
  auto matches = [&](TZqXMLOneLevel* x) {
    const AnsiString content = CaseSensitive ? x->Content : LowerCase(x->Content);
    if (content.find(needle) != AnsiString::npos) return true;
    // The comma text holds whole "name=value" lines, so the search also hits parameter names. The
    // ParamCount test guards the use of FParams, which may be null.
    if (x->ParamCount() > 0) {
      const AnsiString params =
          CaseSensitive ? x->FParams->CommaText() : LowerCase(x->FParams->CommaText());
      if (params.find(needle) != AnsiString::npos) return true;
    }
    return false;
  };
  TZqXMLOneLevel* first = nullptr;
  auto visit = [&](TZqXMLOneLevel* x) {
    if (!matches(x)) return false;
    if (first == nullptr) first = x;
    if (List != nullptr) List->push_back(x);
    return List == nullptr;  // without a list the first match ends the search
  };
  if (visit(this)) return first;
  if (Recursive) WalkDescendants(this, visit);
  if (List != nullptr) return List->empty() ? nullptr : List->front();
  return first;
}

// If Add refuses the child, nothing else owns it, so it is freed here before the error goes on.
TZqXMLOneLevel* TZqXMLOneLevel::NewChild(std::string_view Name) {
  TZqXMLOneLevel* e = FOwnerTree ? FOwnerTree->NewElement() : new TZqXMLOneLevel(nullptr);
  e->SetName(AnsiString(Name));
  try {
    Add(e);
  } catch (...) {
    delete e;
    throw;
  }
  return e;
}

// An element that already existed loses its content here but keeps its parameters and children.
TZqXMLOneLevel* TZqXMLOneLevel::AddTag(std::string_view TagPathName, bool& Added) {
  TZqXMLOneLevel* e = WalkPath(TagPathName, Added);
  e->Content.clear();
  return e;
}

// Finds or creates the element for a path and returns the last one. The tree counts as modified
// even when nothing had to be created.
TZqXMLOneLevel* TZqXMLOneLevel::WalkPath(std::string_view TagPathName, bool& Added) {
  if (FOwnerTree != nullptr) FOwnerTree->Modified = true;
  TZqXMLOneLevel* e = this;
  Added = false;
  for (std::string_view part : SplitPath(TagPathName)) {
    if (part.empty()) continue;
    TZqXMLOneLevel* next = e->Find(part);
    // Overwritten at each step, so at the end it tells whether the last element is new. Once one
    // part is missing the rest are created too, as a new element has no children to find.
    Added = next == nullptr;
    e = next ? next : e->NewChild(part);
  }
  return e;
}

TZqXMLOneLevel* TZqXMLOneLevel::AddTagValue(std::string_view TagPathName, std::string_view Value) {
  bool added;
  TZqXMLOneLevel* e = WalkPath(TagPathName, added);
  e->Content = AnsiString(Value);
  return e;
}

TZqXMLOneLevel* TZqXMLOneLevel::AddTagValue(std::string_view TagPathName, int32_t Value) {
  return AddTagValue(TagPathName, std::to_string(Value));
}

TZqXMLOneLevel* TZqXMLOneLevel::AddTag(std::string_view TagPathName) {
  return AddTagValue(TagPathName, "");
}

TZqXMLOneLevel* TZqXMLOneLevel::AppendTag(std::string_view Name) { return NewChild(Name); }

TZqXMLOneLevel* TZqXMLOneLevel::AppendTagIfNeeded(std::string_view Name) {
  TZqXMLOneLevel* e = Find(Name);
  return e ? e : AppendTag(Name);
}

// A parameter that is absent counts as empty in ParamvalueIs, so with an empty paramvalue a child
// of that name without the parameter is returned instead of a new one.
TZqXMLOneLevel* TZqXMLOneLevel::AppendTagIfNeeded(std::string_view Name, std::string_view paramname,
                                                  std::string_view paramvalue) {
  for (TZqXMLOneLevel* c : FItems) {
    if (!c->FIsText && SameText(c->FName, Name) && c->ParamvalueIs(paramname, paramvalue)) {
      return c;
    }
  }
  TZqXMLOneLevel* e = AppendTag(Name);
  e->SetParamValue(paramname, paramvalue);
  return e;
}

bool TZqXMLOneLevel::SwapWithPrev() {
  if (FParent == nullptr) return false;
  const int32_t i = FParent->IndexOf(this);
  // Covers both the first child, which has nothing before it, and -1 for an element that was not
  // found.
  if (i <= 0) return false;
  std::swap(FParent->FItems[static_cast<size_t>(i)], FParent->FItems[static_cast<size_t>(i - 1)]);
  return true;
}

bool TZqXMLOneLevel::SwapWithNext() {
  if (FParent == nullptr) return false;
  const int32_t i = FParent->IndexOf(this);
  if (i < 0 || i + 1 >= FParent->Count()) return false;
  std::swap(FParent->FItems[static_cast<size_t>(i)], FParent->FItems[static_cast<size_t>(i + 1)]);
  return true;
}

// An empty TagName reads this element itself. A "value" parameter takes precedence over the
// content.
int32_t TZqXMLOneLevel::GetEValue(std::string_view TagName, int32_t DefValue) const {
  const TZqXMLOneLevel* e = TagName.empty() ? this : Find(TagName);
  if (e == nullptr) return DefValue;
  if (e->HasParam("value")) return e->ParamValueDef("value", DefValue);
  const AnsiString t = Trim(e->Content);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(t.c_str(), &end, 10);
  // The content must be a whole number in range: " 42 " gives 42, "42px" gives DefValue. Both
  // range tests are needed because long may have 32 bits, where strtol reports overflow through
  // errno, or 64, where the limits catch it.
  if (t.empty() || *end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX) return DefValue;
  return static_cast<int32_t>(v);
}

AnsiString TZqXMLOneLevel::GetSValue(std::string_view TagName) const {
  const TZqXMLOneLevel* e = TagName.empty() ? this : Find(TagName);
  if (e == nullptr) return {};
  if (e->HasParam("value")) return e->GetParamValue("value");
  return e->Content;
}

// Parameters are kept as "name=value" lines. An existing line is replaced in place so the order
// stays the same; otherwise the new line goes to the end.
void TZqXMLOneLevel::SetParamValue(std::string_view index, std::string_view Value) {
  if (FOwnerTree != nullptr) FOwnerTree->Modified = true;
  TZqXMLParams& p = Params();
  AnsiString line(index);
  line.push_back('=');
  line += Value;
  const int32_t i = p.IndexOfName(index);
  if (i >= 0)
    p.SetStrings(i, std::move(line));
  else
    p.Add(std::move(line));
}

AnsiString TZqXMLOneLevel::GetParamValue(std::string_view index) const {
  if (!FParams) return {};
  const int32_t i = FParams->IndexOfName(index);
  if (i < 0) return {};
  AnsiString v = FParams->ValueFromIndex(i);
  // Takes off one outer pair of quotes and leaves doubled quotes inside as they are, unlike
  // Dequoted. The length test keeps a single quote character from counting as both ends.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

bool TZqXMLOneLevel::HasParam(std::string_view index) const {
  return FParams && FParams->IndexOfName(index) >= 0;
}

void TZqXMLOneLevel::ParamDelete(std::string_view index) {
  if (!FParams) return;
  // The name is looked up again after each deletion, so repeated entries of the same name go as
  // well.
  for (int32_t i = FParams->IndexOfName(index); i >= 0; i = FParams->IndexOfName(index)) {
    FParams->Delete(i);
  }
}

int32_t TZqXMLOneLevel::ParamValueDef(std::string_view ParamName, int32_t DefValue) const {
  if (!FParams) return DefValue;
  const int32_t i = FParams->IndexOfName(ParamName);
  const AnsiString v = i < 0 ? AnsiString() : FParams->ValueFromIndex(i);
  if (v.empty()) return DefValue;
  if (v[0] == '$') {
    // At most eight hex digits fit 32 bits. "$FF" gives 255, and "$FFFFFFFF" sets every bit and
    // comes back as -1.
    if (v.size() == 1 || v.size() > 9) return DefValue;
    uint32_t r = 0;
    for (size_t k = 1; k < v.size(); ++k) {
      const char c = v[k];
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return DefValue;
      r = r * 16 + static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(r);
  }
  int64_t r = 0;
  for (char c : v) {
    // Decimal reading stops at the first character that is not a digit, so "12px" gives 12, while
    // GetEValue on such content would answer its default.
    if (c < '0' || c > '9') break;
    r = r * 10 + (c - '0');
    // Checked after each digit, so the 64-bit sum can't overflow however long the value is.
    if (r > INT32_MAX) return DefValue;
  }
  return static_cast<int32_t>(r);
}

AnsiString TZqXMLOneLevel::ParamValueDef(std::string_view ParamName,
                                         std::string_view DefValue) const {
  if (!FParams) return AnsiString(DefValue);
  const int32_t i = FParams->IndexOfName(ParamName);
  // The default stands in for a missing parameter only; one that is present but empty gives an
  // empty string. The integer overload returns its default in both cases.
  if (i < 0) return AnsiString(DefValue);
  return Dequoted(FParams->ValueFromIndex(i));
}

AnsiString TZqXMLOneLevel::GetInheritedParamValue(std::string_view index) const {
  for (const TZqXMLOneLevel* e = this; e != nullptr; e = e->FParent) {
    AnsiString v = e->GetParamValue(index);
    // An empty value counts as not set, so an element can't hide an ancestor's value by setting
    // its own to empty.
    if (!v.empty()) return v;
  }
  return {};
}

// Compares without regard to case after undoing the quotes. A missing parameter equals the empty
// string.
bool TZqXMLOneLevel::ParamvalueIs(std::string_view index, std::string_view value) const {
  const int32_t i = FParams ? FParams->IndexOfName(index) : -1;
  if (i < 0) return value.empty();
  return SameText(Dequoted(FParams->ValueFromIndex(i)), value);
}

// Turns value2 into value1 and anything else into value2, so a third value also becomes value2. A
// missing parameter is not created.
void TZqXMLOneLevel::ParamvalueToggle(std::string_view index, std::string_view value1,
                                      std::string_view value2) {
  if (!HasParam(index)) return;
  SetParamValue(index, ParamvalueIs(index, value2) ? value1 : value2);
}

void TZqXMLOneLevel::SetParamFValue(std::string_view index, double Value) {
  SetParamValue(index, FormatFixed2(Value));
}

double TZqXMLOneLevel::GetParamFValue(std::string_view index) const {
  double v = 0;
  return HasParam(index) && ParseFloat(GetParamValue(index), v) ? v : 0;
}

// Value is the default on entry and stays unchanged when the parameter is missing or not a number,
// whereas GetParamFValue answers 0 in those cases.
void TZqXMLOneLevel::GetParamFValueDef(std::string_view ParamName, double& Value) const {
  double v = 0;
  if (HasParam(ParamName) && ParseFloat(GetParamValue(ParamName), v)) Value = v;
}

void TZqXMLOneLevel::AddParam(std::string_view Name, std::string_view Value, bool Overwrite) {
  if (Overwrite || !HasParam(Name)) SetParamValue(Name, Value);
}

void TZqXMLOneLevel::AddParamF(std::string_view Name, double Value, bool Overwrite) {
  if (Overwrite || !HasParam(Name)) SetParamFValue(Name, Value);
}

void TZqXMLOneLevel::AddParamI(std::string_view Name, int32_t Value, bool Overwrite) {
  if (Overwrite || !HasParam(Name)) SetParamValue(Name, std::to_string(Value));
}

void TZqXMLOneLevel::MergeParamsDontFree(const TZqXMLParams& Source) {
  for (const AnsiString& line : Source.Lines()) {
    // The split is at the first '=', so "a=b=c" sets a to "b=c". Lines without '=' are skipped.
    const size_t eq = line.find('=');
    if (eq == AnsiString::npos) continue;
    SetParamValue(std::string_view(line).substr(0, eq), std::string_view(line).substr(eq + 1));
  }
}

// Uses up the list: Source is null afterwards, while MergeParamsDontFree leaves it to the caller.
void TZqXMLOneLevel::MergeParams(TZqXMLParamsPtr& Source) {
  if (Source) MergeParamsDontFree(*Source);
  Source.reset();
}

void TZqXMLOneLevel::MergeParams(std::string_view Source) {
  TZqXMLParams lines;
  size_t start = 0;
  while (start <= Source.size()) {
    size_t end = Source.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = Source.size();
    // The test drops empty lines, including the empty piece between the two characters of "\r\n".
    if (end > start) lines.Add(AnsiString(Source.substr(start, end - start)));
    // When no line end is left, end equals the size, so start passes it by one and the loop ends.
    start = end + 1;
  }
  MergeParamsDontFree(lines);
}

// With All, the parameters of Source are copied over. Without it, those present in both but with
// different values are set to NeutralString: own color=red against color=blue becomes neutral,
// while a parameter missing here is not added.
void TZqXMLOneLevel::ReadParams(const TZqXMLOneLevel& Source, bool All,
                                std::string_view NeutralString,
                                const std::vector<AnsiString>& ExceptList) {
  if (Source.ParamCount() == 0) return;
  // Creates the list if there is none, because the loop below uses FParams directly.
  Params();
  for (int32_t i = 0; i < Source.FParams->Count(); ++i) {
    const AnsiString name = Source.FParams->Names(i);
    if (std::any_of(ExceptList.begin(), ExceptList.end(),
                    [&](const AnsiString& x) { return SameText(x, name); })) {
      continue;
    }
    const AnsiString value = Source.FParams->ValueFromIndex(i);
    const int32_t own = FParams->IndexOfName(name);
    if (All) {
      SetParamValue(name, value);
    } else if (own >= 0 && !SameText(FParams->ValueFromIndex(own), value)) {
      SetParamValue(name, NeutralString);
    }
  }
}

// The counterpart of ReadParams: a value equal to NeutralString is skipped, so parameters that
// ReadParams marked as differing stay as they are in Dest. With OnlyOverwrite, Dest gets no new
// names.
void TZqXMLOneLevel::WriteParams(TZqXMLOneLevel* Dest, std::string_view NeutralString,
                                 const std::vector<AnsiString>& ExceptList,
                                 bool OnlyOverwrite) const {
  if (Dest == nullptr || ParamCount() == 0) return;
  Dest->Params();
  for (int32_t i = 0; i < FParams->Count(); ++i) {
    const AnsiString name = FParams->Names(i);
    const AnsiString value = FParams->ValueFromIndex(i);
    if (value == NeutralString) continue;
    if (std::any_of(ExceptList.begin(), ExceptList.end(),
                    [&](const AnsiString& x) { return SameText(x, name); })) {
      continue;
    }
    if (Dest->HasParam(name) || !OnlyOverwrite) Dest->SetParamValue(name, value);
  }
}

AnsiString TZqXMLOneLevel::ColonText() const {
  AnsiString r;
  for (const TZqXMLOneLevel* c : FItems) {
    if (c->FIsText) continue;
    if (!r.empty()) r.push_back(';');
    r += "\"" + c->FName + "\"";
  }
  return r;
}

AnsiString TZqXMLOneLevel::CommaText() const {
  AnsiString r;
  for (const TZqXMLOneLevel* c : FItems) {
    if (c->FIsText) continue;
    if (!r.empty()) r += ", ";
    r += c->FName;
  }
  return r;
}

// Saving one element goes through the tree's writer; the two fields tell DoWriteStart what to
// write. They must be reset on failure too, or the next save of the whole tree would write just
// this element.
void TZqXMLOneLevel::SaveToStream(TStream* Stream, bool WithPath) {
  if (FOwnerTree == nullptr) return;
  FOwnerTree->FSaveElement = this;
  FOwnerTree->FSaveWithPath = WithPath;
  try {
    FOwnerTree->SaveToStream(Stream);
  } catch (...) {
    FOwnerTree->FSaveElement = nullptr;
    FOwnerTree->FSaveWithPath = false;
    throw;
  }
  FOwnerTree->FSaveElement = nullptr;
  FOwnerTree->FSaveWithPath = false;
}

void TZqXMLOneLevel::SaveToFile(const UnicodeString& FileName, bool WithPath) {
  TFileStream file(FileName, fmCreate);
  SaveToStream(&file, WithPath);
}

AnsiString TZqXMLOneLevel::AsString() {
  if (FOwnerTree == nullptr) return {};
  TMemoryStream out;
  SaveToStream(&out, false);
  return AnsiString(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

// The handler's answer is passed on; without a tree or a handler the update may go ahead.
bool TZqXMLOneLevel::BeginUpdate() {
  if (FOwnerTree != nullptr && FOwnerTree->OnBeginUpdate)
    return FOwnerTree->OnBeginUpdate(FOwnerTree);
  return true;
}

void TZqXMLOneLevel::EndUpdate() {
  if (FOwnerTree != nullptr && FOwnerTree->OnEndUpdate) FOwnerTree->OnEndUpdate(FOwnerTree);
}

// ---- tree ----

TZqCustomXMLTree::TZqCustomXMLTree(TComponent* aOwner) : TZqCustomXMLTree(aOwner, nullptr) {}

TZqCustomXMLTree::TZqCustomXMLTree(TComponent* aOwner, TZqXMLOneLevelClass ItemClass)
    : TZqCustomXMLInterface(aOwner), FItemClass(ItemClass ? ItemClass : &NewPlainElement) {
  FRoot = NewElement();
}

// The elements are freed here in the body, while the tree's fields still exist, because each
// element's destructor reads FOwnerTree->FRoot. That applies to the snapshots in both lists as
// well.
TZqCustomXMLTree::~TZqCustomXMLTree() {
  delete FRoot;
  FUndo.clear();
  FRedo.clear();
}

// The root may be gone after it was deleted directly, for example by DeleteTag with an empty path,
// so it is made anew here.
TZqXMLOneLevel* TZqCustomXMLTree::Tree() {
  if (FRoot == nullptr) FRoot = NewElement();
  return FRoot;
}

void TZqCustomXMLTree::Clear() {
  TZqCustomXMLInterface::Clear();
  Tree()->Clear();
  // Has to follow the clearing of the root, which sets Modified to true.
  Modified = false;
  FReadCount = 0;
}

void TZqCustomXMLTree::Assign(const TPersistent* Source) {
  if (Source == nullptr) {
    Clear();
    return;
  }
  if (const auto* other = dynamic_cast<const TZqCustomXMLTree*>(Source)) {
    // Copying goes through the written text, which is complete before loading starts, so what gets
    // copied is what the writer puts out. Selection, Obj and AnyData do not come along.
    const AnsiString text = const_cast<TZqCustomXMLTree*>(other)->AsString();
    LoadFromString(text);
    Modified = false;
    return;
  }
  TZqCustomXMLInterface::Assign(Source);
}

// Works with DoLoaded: a document that finishes loading before this call is just noted in
// FLoadedPending, and its notification is sent from here, once.
void TZqCustomXMLTree::Loaded() {
  TZqCustomXMLInterface::Loaded();
  FLoadingFinished = true;
  if (FLoadedPending) {
    FLoadedPending = false;
    DoLoaded();
  }
}

// While FAppend is set, ParseData keeps the existing elements and DoStartTag merges into them. It
// must be reset on failure too, or the next ordinary load would append.
void TZqCustomXMLTree::AppendLoad(const std::function<void()>& load) {
  FAppend = true;
  try {
    load();
  } catch (...) {
    FAppend = false;
    throw;
  }
  FAppend = false;
}

void TZqCustomXMLTree::AppendFromFile(const UnicodeString& Filename) {
  AppendLoad([&] { LoadFromFile(Filename); });
}

void TZqCustomXMLTree::AppendFromStream(TStream* Stream) {
  AppendLoad([&] { LoadFromStream(Stream); });
}

void TZqCustomXMLTree::AppendFromString(std::u16string_view s) {
  const AnsiString bytes = UnicodeToCodePage(GetACP(), s);
  AppendLoad([&] { SetAsString(bytes); });
}

UnicodeString TZqCustomXMLTree::AsANSIString(std::string_view Path) {
  if (Path.empty()) return CodePageToUnicode(GetACP(), AsString());
  TZqXMLOneLevel* e = Tree()->FindPath(Path);
  return e ? CodePageToUnicode(GetACP(), e->AsString()) : UnicodeString();
}

TZqXMLOneLevel* TZqCustomXMLTree::Find(std::string_view TagPathName) {
  return Tree()->FindPath(TagPathName);
}

TZqXMLOneLevel* TZqCustomXMLTree::TagByName(std::string_view TagPathName) {
  TZqXMLOneLevel* e = Find(TagPathName);
  if (e == nullptr) {
    throw Exception("Cannot locate tag \"" + AnsiString(TagPathName) + "\" in XML tree!");
  }
  return e;
}

// Uses FRoot instead of Tree() so that a missing root isn't created just to be searched. The
// element's destructor unlinks it and frees its subtree.
bool TZqCustomXMLTree::DeleteTag(std::string_view TagPathName) {
  if (FRoot == nullptr) return false;
  TZqXMLOneLevel* e = FRoot->FindPath(TagPathName);
  if (e == nullptr) return false;
  delete e;
  return true;
}

TZqXMLOneLevel* TZqCustomXMLTree::FindParName(std::string_view TagPathName,
                                              std::string_view ParamName) {
  return FindParamNameValue(TagPathName, "Name", ParamName);
}

TZqXMLOneLevel* TZqCustomXMLTree::FindParamNameValue(std::string_view TagPathName,
                                                     std::string_view ParamName,
                                                     std::string_view ParamValue) {
  TZqXMLOneLevel* e = Find(TagPathName);
  if (e == nullptr) return nullptr;
  for (int32_t i = 0; i < e->Count(); ++i) {
    TZqXMLOneLevel* c = e->Items(i);
    // The HasParam test is what keeps an empty ParamValue from matching children that lack the
    // parameter.
    if (SameText(c->GetParamValue(ParamName), ParamValue) && c->HasParam(ParamName)) return c;
  }
  return nullptr;
}

AnsiString TZqCustomXMLTree::ValueOf(std::string_view TagName, std::string_view ParamName) {
  const TZqXMLOneLevel* e = Tree()->FindRecursive(TagName);
  if (e == nullptr) return {};
  return ParamName.empty() ? e->Content : e->GetParamValue(ParamName);
}

void TZqCustomXMLTree::GetList(TStrings& List) {
  List.BeginUpdate();
  try {
    WalkDescendants(Tree(), [&](TZqXMLOneLevel* x) {
      if (x->IsText()) return false;
      AnsiString line(static_cast<size_t>(x->Depth()), '*');
      line += x->Path();
      line += x->Name();
      List.Add(CodePageToUnicode(GetACP(), line));
      return false;
    });
  } catch (...) {
    // EndUpdate must balance BeginUpdate when adding a line throws as well.
    List.EndUpdate();
    throw;
  }
  List.EndUpdate();
}

AnsiString TZqCustomXMLTree::AsCommaText(bool prefixfields, std::string_view PrefixSeperator,
                                         std::string_view Path) {
  TZqXMLOneLevel* top = Tree()->FindPath(Path);
  TZqXMLParams list;
  if (top == nullptr) return {};
  WalkDescendants(top, [&](TZqXMLOneLevel* x) {
    // Only elements without children are listed, so names of inner elements show up just as
    // prefixes.
    if (x->Count() > 0 || x->IsText()) return false;
    AnsiString name = x->Name();
    // The prefix is the direct parent's name, not the whole path. With separator "." a leaf c in b
    // below the start element gives "b.c", and a leaf directly below it gives its bare name.
    if (prefixfields && x->Parent() != top) {
      name = x->Parent()->Name() + AnsiString(PrefixSeperator) + name;
    }
    list.Add(name);
    return false;
  });
  return list.CommaText();
}

// Call it before a change: it copies the tree as it is now. The redo list is emptied because its
// states no longer follow from the new one.
bool TZqCustomXMLTree::SaveForUndo(std::string_view why) {
  FRedo.clear();
  if (FRoot != nullptr) {
    FUndo.push_back({AnsiString(why), std::unique_ptr<TZqXMLOneLevel>(FRoot->CopyTree(this))});
  }
  return true;
}

bool TZqCustomXMLTree::Undo(AnsiString& why) {
  if (FUndo.empty()) return false;
  TSnapshot snap = std::move(FUndo.back());
  FUndo.pop_back();
  why = snap.Why;
  // The current root moves to the redo list instead of being freed, and the snapshot takes its
  // place, so each root has one owner. Element pointers obtained earlier now point into the redo
  // list, not into the live tree.
  FRedo.push_back({why, std::unique_ptr<TZqXMLOneLevel>(FRoot)});
  FRoot = snap.Root.release();
  // FCurrent may point into the replaced tree, where DoText would otherwise add text.
  FCurrent = nullptr;
  return true;
}

// ---- reading hooks ----

void TZqCustomXMLTree::ParseData() {
  // A comment after the last tag of the previous load would otherwise be attached to the first
  // element of this one.
  FPendingComment.clear();
  // The elements of an earlier load may be gone: nothing is current until
  // the first start tag.
  FCurrent = nullptr;
  FReadingStyle = false;
  if (!FAppend) Clear();
  TZqCustomXMLInterface::ParseData();
}

void TZqCustomXMLTree::DoStartTag(const AnsiString& TagName, TZqXMLParamsPtr& Params,
                                  bool IsClosed) {
  ++FReadCount;
  // A closed STYLE tag has no content, so the flag, which DoEndTag clears, is not set for it.
  if (HTMLMode && !IsClosed && SameText(TagName, "STYLE")) FReadingStyle = true;
  TZqXMLOneLevel* root = Tree();
  auto* parent = static_cast<TZqXMLOneLevel*>(ObjectStack());
  // Nothing is on the stack at the outermost tag, so the tree's root becomes the parent and is put
  // there for the tags that follow.
  if (parent == nullptr) {
    parent = root;
    SetObjectStack(root);
  }
  TZqXMLOneLevel* element = nullptr;
  // Merging is tried below elements that were there already. A matched element gets IsNew = false,
  // so its children are matched in turn; below a new element there is nothing old to match, and
  // repeated tags stay separate.
  if (FAppend && !parent->IsNew) {
    element = parent->Find(TagName);
    if (element != nullptr) {
      element->Content.clear();
      element->MergeParams(Params);
      element->IsNew = false;
    }
  }
  // Must be noted now, because element is set in both cases further down, and only a new one has
  // to be added to the parent.
  const bool isNew = element == nullptr;
  if (isNew) {
    element = NewElement();
    element->SetName(TagName);
    element->IsClosed = IsClosed;
    element->TakeParams(Params);
    element->IsNew = true;
  }
  if (!FPendingComment.empty()) {
    if (!SkipComments) element->Comment += FPendingComment;
    FPendingComment.clear();
  }
  // Start tags are counted from 1 after Clear. An append load doesn't clear the tree, so its
  // numbers carry on from the earlier ones.
  element->FReadPos = FReadCount;
  if (isNew) {
    try {
      parent->Add(element);
    } catch (...) {
      // Add refuses a second element on the first level when that is not allowed. The element then
      // has no owner and must be freed here.
      delete element;
      throw;
    }
  }
  // A closed tag can't contain anything, so it doesn't become the current element and following
  // text still goes to the one around it.
  if (!IsClosed) {
    FCurrent = element;
    SetObjectStack(element);
  }
  TZqCustomXMLInterface::DoStartTag(TagName, Params, IsClosed);
}

void TZqCustomXMLTree::DoEndTag(const AnsiString& TagName) {
  if (HTMLMode && SameText(TagName, "STYLE")) FReadingStyle = false;
  FCurrent = static_cast<TZqXMLOneLevel*>(ObjectStack());
  TZqCustomXMLInterface::DoEndTag(TagName);
}

void TZqCustomXMLTree::DoComment(const AnsiString& Text) {
  // Inside STYLE a comment holds the style sheet's text, so it is stored as a sheet and not kept
  // as a comment for the next element.
  if (FReadingStyle) {
    TZqXMLStyleSheet* item = StyleSheets().Add();
    item->Mode = zqcssEmbedInHTML;
    item->Sheet = Text;
    return;
  }
  const AnsiString trimmed = Trim(Text);
  if (FPendingComment.empty()) {
    FPendingComment = trimmed;
  } else {
    // WriteElement puts one "<!-- " and one "-->" around the stored text. Joining a and b with
    // this separator therefore writes "<!-- a -->", a line break and "<!-- b-->", which is two
    // comments again.
    FPendingComment += " -->\r\n <!-- ";
    FPendingComment += trimmed;
  }
}

void TZqCustomXMLTree::DoText(const AnsiString& Text) {
  if (FCurrent == nullptr) return;
  if (FCurrent->Count() == 0) {
    FCurrent->Content += Text;
    if (FHasUTF8) FCurrent->ContentIsUTF8 = true;
  } else if (AllowTextOutsideOfTags) {
    TZqXMLOneLevel* node = NewElement();
    node->SetName("");
    node->Content = Text;
    node->ContentIsUTF8 = FHasUTF8;
    FCurrent->Add(node);
  } else if (std::any_of(Text.begin(), Text.end(),
                         [](char c) { return static_cast<uint8_t>(c) > 32; })) {
    // Text between and after the children stays the element's text, in
    // the order it came; the blanks that lay out the markup do not count.
    FCurrent->Content += Text;
    if (FHasUTF8) FCurrent->ContentIsUTF8 = true;
  }
}

// Holds the notification back until Loaded has run; see there.
void TZqCustomXMLTree::DoLoaded() {
  if (FLoadingFinished) {
    TZqCustomXMLInterface::DoLoaded();
  } else {
    FLoadedPending = true;
  }
}

// ---- writing ----

void TZqCustomXMLTree::DoWriteStart() {
  // A single element saved without its path is a fragment and gets no XML header. The flag is set
  // anew on each save, so one kind does not affect the next.
  NoXMLHeader = FSaveElement != nullptr && !FSaveWithPath;
  TZqCustomXMLInterface::DoWriteStart();
  if (FSaveElement == nullptr) {
    WriteElement(Tree());
    return;
  }
  std::vector<const TZqXMLOneLevel*> ancestors;
  if (FSaveWithPath) {
    // Collected from the inside out, so opening runs backwards and closing forwards: saving c in
    // a/b writes <a><b> before it and </b></a> after it. Unnamed ancestors are left out, and the
    // others are written without parameters.
    for (const TZqXMLOneLevel* p = FSaveElement->Parent(); p != nullptr; p = p->Parent()) {
      if (!p->Name().empty()) ancestors.push_back(p);
    }
  }
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    WriteNative("<" + (*it)->Name() + ">");
  }
  WriteElement(FSaveElement);
  for (const TZqXMLOneLevel* p : ancestors) WriteNative("</" + p->Name() + ">");
}

// Writes Start and its subtree with a stack of frames: enter writes what comes before the children
// and pushes a frame if the element stays open, and the loop below hands out children and closes
// the frame when none are left.
void TZqCustomXMLTree::WriteElement(TZqXMLOneLevel* Start) {
  struct TFrame {
    TZqXMLOneLevel* E;
    int32_t Next;
    bool Opened;
  };
  std::vector<TFrame> frames;
  auto writeContent = [&](const TZqXMLOneLevel* e) {
    if (e->Content.empty()) return;
    // When indenting, blank content is layout left from reading and would mix with the new line
    // breaks.
    if (WriteIndented && Trim(e->Content).empty()) return;
    if (e->IsCDDATA)
      WriteNative("<![CDATA[" + e->Content + "]]>");
    else
      Write(e->Content);
  };
  auto finish = [&](const TZqXMLOneLevel* e) {
    // Together with close this gives an opened element one line break after its end tag when not
    // indenting: close writes it if WriteLineBreak is off, finish if it is on.
    if (e->WriteLineBreak && !WriteIndented) WriteNative("\r\n");
  };
  auto close = [&](const TFrame& f) {
    if (!f.Opened) return;
    // The element's own tag is the innermost one; closing it by name would
    // let an element named "$ALL$" close every tag.
    CloseTag("");
    if (!f.E->WriteLineBreak && !WriteIndented) WriteNative("\r\n");
  };
  auto enter = [&](TZqXMLOneLevel* e) {
    if (!e->Comment.empty() && !SkipComments) {
      WriteNative("<!-- " + e->Comment + "-->");
      if (WriteIndented) {
        WriteNative("\r\n");
        WriteSpaces(Depth());
      }
    }
    if (e->IsText()) {
      writeContent(e);
      finish(e);
      return;
    }
    const bool noChildren = e->Count() == 0;
    const bool noContent = e->Content.empty();
    // Skips an element with no children, content or parameters. No frame is pushed, so there is
    // nothing to close for it.
    if (DontSaveEmptyTags && noChildren && noContent && e->ParamCount() == 0) return;
    const bool named = !e->Name().empty();
    // The short form is used only when there is nothing inside. An element read as closed that has
    // since gained children or content takes the long form below, so nothing is lost.
    if (noChildren && noContent && (e->IsClosed || AutoCreateClosedTags)) {
      if (named) {
        e->BeforeWriting();
        WriteTag(e->Name(), e->ParamsOrNull());
      }
      finish(e);
      return;
    }
    if (named) {
      e->BeforeWriting();
      OpenTag(e->Name(), e->ParamsOrNull());
    }
    // Pushed after OpenTag succeeded and before the content is written: a failure in OpenTag
    // leaves nothing to close, and one in the content still gets the tag closed below. An unnamed
    // element has a frame for its children but no tag.
    frames.push_back({e, 0, named});
    if (named && WriteIndented && !noChildren) {
      WriteNative("\r\n");
      if (Trim(e->Content).empty()) WriteSpaces(Depth());
    }
    writeContent(e);
  };
  try {
    enter(Start);
    while (!frames.empty()) {
      TFrame& top = frames.back();
      if (top.Next < top.E->Count()) {
        // Next is advanced before enter is called, because enter may push a frame and move the
        // vector, which leaves top dangling.
        TZqXMLOneLevel* child = top.E->FItems[static_cast<size_t>(top.Next++)];
        enter(child);
        continue;
      }
      // A copy, since pop_back destroys the frame that top refers to.
      const TFrame done = top;
      frames.pop_back();
      close(done);
      finish(done.E);
    }
  } catch (...) {
    // Close what was opened, innermost first, before passing the error on.
    while (!frames.empty()) {
      const TFrame done = frames.back();
      frames.pop_back();
      try {
        close(done);
      } catch (...) {
      }
    }
    throw;
  }
}
