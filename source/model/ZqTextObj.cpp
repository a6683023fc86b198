// The text object: creation, copies, binding to a paragraph, size and
// position, names and parameters.
#include "source/model/ZqTextObj.h"

#include <algorithm>
#include <atomic>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqReferenceHolders.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Atomic, so that threads creating objects at the same time do not draw the same number; the
// constructor's increment makes the first one 1.
std::atomic<uint32_t> gRunningNr{0};
std::atomic<intptr_t> gPairTag{0};

// Distance of a left-aligned object from the margin, in twips.
constexpr int32_t kAlignInset = 720;
// Below this RelX an object without alignment flags reads as left-aligned.
constexpr int32_t kLeftAlignLimit = 1440;

}  // namespace

TZqTextObj::TZqTextObj() : FRunningNr(++gRunningNr) {}

TZqTextObj::~TZqTextObj() {
  // The handler runs before Unlink, so it still finds the object bound to its paragraph.
  if (OnDestroy) {
    // Whatever the handler raises, the object still goes away.
    try {
      OnDestroy(this);
    } catch (...) {
    }
  }
  // If the paragraph's table still holds this object, its slot is released rather than reset;
  // otherwise the table would delete the object a second time.
  Unlink();
}

std::unique_ptr<TZqTextObj> TZqTextObj::NewInstance() const {
  return std::make_unique<TZqTextObj>();
}

void TZqTextObj::ParMustInit() const {
  // The setters come here after a change that the paragraph has to take into account. An object
  // without a paragraph has nothing to mark.
  if (FParentParObj != nullptr) FParentParObj->prop.Include(paprMustInit);
}

// ================================================================= copies

void TZqTextObj::CopyCommonFields(const TZqTextObj& source) {
  // The part that CreateCopy and Assign share. The values go straight into the fields, so no
  // setter runs and no paragraph is marked. The handlers travel along, so OnDestroy also fires
  // when the copy goes, and the copy carries the same FTag until NewTag gives it another.
  FObjType = source.FObjType;
  FObjMode = source.FObjMode;
  FName = source.FName;
  FStyleName = source.FStyleName;
  FParams = source.FParams;
  FIParam = source.FIParam;
  FCParam = source.FCParam;
  FTag = source.FTag;
  FWidth = source.FWidth;
  FHeight = source.FHeight;
  OnPaint = source.OnPaint;
  OnDestroy = source.OnDestroy;
  FRelX = source.FRelX;
  FRelY = source.FRelY;
  FWrap = source.FWrap;
}

// Makes the extras and the style mirror the source: what the source lacks is dropped here, not
// kept.
void TZqTextObj::CopyStyleAndExtra(const TZqTextObj& source) {
  if (source.FExtra) {
    MakeExtra(true);
    FExtra->Assign(source.FExtra.get());
  } else {
    FExtra.reset();
  }
  if (source.FStyle) {
    // A style belongs to the property tables it was created with. An attached object uses those of
    // its own paragraph, one without a paragraph borrows the source's.
    TZqRTFProps* props =
        FParentParObj != nullptr ? FParentParObj->RTFProps() : source.FStyle->RTFProps();
    // An existing style is reused only when it already belongs to the right tables.
    if (!FStyle || FStyle->RTFProps() != props) FStyle = std::make_unique<TZqTextStyle>(props);
    FStyle->Assign(source.FStyle.get());
  } else {
    FStyle.reset();
  }
}

// The copy is not attached: ForParentParagraph only tells which tables and which document it is
// meant for, and Attach has to follow. With nullptr the copy gets neither style nor embedded
// object.
std::unique_ptr<TZqTextObj> TZqTextObj::CreateCopy(TParagraph* ForParentParagraph) const {
  std::unique_ptr<TZqTextObj> copy = NewInstance();
  copy->CopyCommonFields(*this);
  // Source() instead of the field: when the mode reads the source from the embedded text, the
  // copy's FSource receives the text found there.
  copy->FSource = Source();
  copy->FObjFrame = FObjFrame;
  copy->FRenderMode = FRenderMode;
  copy->FParentRTFPage = 0;
  if (FExtra) {
    copy->MakeExtra(true);
    copy->FExtra->Assign(FExtra.get());
  }
  if (ForParentParagraph != nullptr) {
    if (FStyle) {
      copy->FStyle = std::make_unique<TZqTextStyle>(ForParentParagraph->RTFProps());
      copy->FStyle->Assign(FStyle.get());
    }
    // Within one document the embedded object is shared; another
    // document gets a copy of its own. A paragraph outside any document
    // (an undo snapshot) keeps the link into this object's document, so
    // that the picture comes back with the text.
    if (TZqRTFDataCollectionBase* doc = ForParentParagraph->RTFDataCollection()) {
      copy->FDataCollection = doc;
      copy->CopyEmbeddedObject(*this, doc);
    } else {
      copy->FDataCollection = ObjectDocument();
      copy->FObjRef = ObjRef();
    }
  }
  return copy;
}

void TZqTextObj::Assign(const TZqTextObj* Source) {
  // Assigning an object to itself has to stop here, as the steps below read from the source while
  // they write to this object.
  if (Source == nullptr || Source == this) return;
  CopyCommonFields(*Source);
  FSource = Source->FSource;
  CopyStyleAndExtra(*Source);
  // The embedded object is copied into the document of this object's paragraph, so without a
  // paragraph there is no place for it.
  if (Source->FObjRef != nullptr && FParentParObj != nullptr) {
    CopyEmbeddedObject(*Source, FParentParObj->RTFDataCollection());
  }
}

// ================================================================ binding

int32_t TZqTextObj::Attach(TParagraph* p) {
  // Answers the slot number counted from 1, the same number that _CharObjectIndex holds for the
  // object's character, where 0 means no object. The paragraph's table becomes the owner, so no
  // other owner may go on holding the object. Attaching again to the same paragraph answers the
  // slot it already has.
  if (p == nullptr) throw Exception("par=nil in TZqTextObj.Attach()");
  auto& table = p->FTextObjectRefs;
  if (FParentParObj == p) {
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i].get() == this) return static_cast<int32_t>(i + 1);
    }
    // The link was stale ("ParentParObj is set although the object is not
    // linked"): it is dropped and the object attached properly.
    FParentParObj = nullptr;
  }
  // An object moves to another paragraph by way of Unlink, which clears the old slot and the
  // character indexes.
  ZQ_ASSERT(FParentParObj == nullptr, "Object is already owned");
  // The first empty slot is reused, and the others are never shifted, because characters refer to
  // them by number: with A, empty, B the new object gets 2 and B stays 3.
  size_t slot = 0;
  while (slot < table.size() && table[slot]) ++slot;
  if (slot == table.size()) table.emplace_back();
  table[slot].reset(this);
  FParentParObj = p;
  return static_cast<int32_t>(slot + 1);
}

void TZqTextObj::AnnounceGoing() {
  // The document is reached through the paragraph, so this has to run while FParentParObj is still
  // set. Without a document nobody is told and the selection flag stays.
  TZqRTFDataCollectionBase* data =
      FParentParObj != nullptr ? FParentParObj->RTFDataCollection() : nullptr;
  if (data == nullptr) return;
  if (FObjMode.Contains(zqobjIsSelected)) {
    // Views that show the object as selected let it go.
    data->BroadcastToEngines(zqnObjectUnlinked, this);
  }
  // Cleared after the broadcast, so that the views still see the object as selected while they let
  // it go.
  FObjMode.Exclude(zqobjIsSelected);
  ZqTextObjectGoing(this);
}

// Passes ownership to the caller, who must keep or delete the answered object. Without a paragraph
// it answers at once, so a second call changes nothing.
TZqTextObj* TZqTextObj::Unlink() {
  TParagraph* par = FParentParObj;
  if (par == nullptr) return this;
  ForgetEngineDrawRects();
  AnnounceGoing();
  auto& table = par->FTextObjectRefs;
  for (size_t slot = 0; slot < table.size(); ++slot) {
    if (table[slot].get() != this) continue;
    (void)table[slot].release();  // whoever unlinks owns the object now
    // The emptied slot stays in the table for Attach to reuse, so the numbers of the other objects
    // remain valid.
    const uint32_t index = static_cast<uint32_t>(slot + 1);
    // The index array may be longer than the text. Entries past the end are cleared as well, but
    // there is no character to mark for them.
    const size_t end = std::min(par->_CharObjectIndex.size(), static_cast<size_t>(par->CharCount));
    for (size_t i = 0; i < par->_CharObjectIndex.size(); ++i) {
      if (par->_CharObjectIndex[i] != index) continue;
      par->_CharObjectIndex[i] = 0;
      // Only codes below 8 are treated as placeholders; any other character just loses its index.
      if (i >= end || par->CharItem[i] >= 8) continue;
      // The placeholder stays without its object: marked for removal.
      if (par->NeedAttr() && i < par->CharAttr.size())
        par->CharAttr.Set(i, par->CharAttr[i] | ZqCharFlagDeleteMark);
      par->prop.Include(paprMustInit);
      par->prop.Include(paprHasMarkedChar);
    }
  }
  // Comes last, because AnnounceGoing needs the link.
  FParentParObj = nullptr;
  return this;
}

int32_t TZqTextObj::ParentPosInPar() const {
  return FParentParObj != nullptr ? FParentParObj->PositionOfObject(this) : -1;
}

// par is set in any case, to nullptr for an object without a paragraph; pos has meaning only when
// the answer is true. False also comes back when the paragraph reports no position for the object.
bool TZqTextObj::OwnPosition(TParagraph*& par, int32_t& pos) const {
  par = FParentParObj;
  if (par == nullptr) return false;
  pos = par->PositionOfObject(this);
  return pos >= 0;
}

// ======================================================= kind and mode

void TZqTextObj::_SetObjType(TZqTextObjType x) {
  FObjType = x;
  // Looks at the mode as it is now, so zqobjUsedPairwise has to be set before the type; otherwise
  // an object of a pair gets the flag as well. A later change of type does not take it away.
  if (x == zqobjTextProtection && !FObjMode.Contains(zqobjUsedPairwise)) {
    FObjMode.Include(zqobjWithinProtected);
  }
}

void TZqTextObj::SetMode(const TZqTextObjModes& mode) {
  if (mode == FObjMode) return;
  // Compared before FObjMode is overwritten. Only these two flags, which PositionMode reads, mark
  // the paragraph; other changes are just stored.
  const bool positionChanged =
      mode.Contains(zqobjRelativeToParagraph) != FObjMode.Contains(zqobjRelativeToParagraph) ||
      mode.Contains(zqobjRelativeToPage) != FObjMode.Contains(zqobjRelativeToPage);
  FObjMode = mode;
  if (positionChanged) ParMustInit();
}

void TZqTextObj::SetFrame(const TZqTextObjFrames& frame) {
  if (frame == FObjFrame) return;
  FObjFrame = frame;
  ParMustInit();
}

// =================================================== size and position

void TZqTextObj::SetWidth(int32_t value) {
  // An unchanged value returns early, so that the paragraph is not marked for nothing.
  if (value == FWidth) return;
  FWidth = value;
  ParMustInit();
}

void TZqTextObj::SetHeight(int32_t value) {
  if (value == FHeight) return;
  FHeight = value;
  ParMustInit();
}

int32_t TZqTextObj::GetWidth() { return FWidth; }
int32_t TZqTextObj::GetHeight() { return FHeight; }

TTextObjType TZqTextObj::PositionMode() const {
  // The order decides: an object of a pair stands in the text like a character whatever the other
  // flags say, and page wins over paragraph when both are set.
  if (FObjMode.Contains(zqobjUsedPairwise)) return zqotChar;
  if (FObjMode.Contains(zqobjRelativeToPage)) return zqotPage;
  if (FObjMode.Contains(zqobjRelativeToParagraph)) return zqotPar;
  return zqotChar;
}

void TZqTextObj::SetPositionMode(TTextObjType mode) {
  if (FObjMode.Contains(zqobjUsedPairwise)) return;
  // Both flags go first, so that at most one is set afterwards; zqotChar is the state with
  // neither.
  FObjMode.Exclude(zqobjRelativeToPage);
  FObjMode.Exclude(zqobjRelativeToParagraph);
  if (mode == zqotPage) FObjMode.Include(zqobjRelativeToPage);
  if (mode == zqotPar) FObjMode.Include(zqobjRelativeToParagraph);
  ParMustInit();
  // Goes further than the other setters, which only mark the paragraph: the document is asked to
  // reformat as well.
  if (FParentParObj != nullptr) {
    if (TZqRTFDataCollectionBase* data = FParentParObj->RTFDataCollection())
      data->ReformatAll(false);
  }
}

// FRelX and FRelY are stored relative to the margin while the matching flag is set, and RelX and
// RelY add the margin again. With a left margin of 1440 and a stored 200, RelX answers 1640, and
// SetRelX(1640) stores 200. Switching the flag therefore changes what the same stored number
// means.
int32_t TZqTextObj::MarginOffset(bool horizontal) {
  const TZqTextObjMode flag = horizontal ? zqobjPositionInMargin : zqobjPosVRelativeToTopMargin;
  if (!FObjMode.Contains(flag) || FParentParObj == nullptr) return 0;
  const TZqRTFSectionProps* section = FParentParObj->CurrentSection();
  // A paragraph without a section takes the margins of the document's header; with no document
  // either, the offset is 0.
  if (section == nullptr) {
    TZqRTFDataCollectionBase* data = FParentParObj->RTFDataCollection();
    if (data == nullptr) return 0;
    section = &data->Header();
  }
  return horizontal ? section->LeftMargin() : section->Layout().margt;
}

int32_t TZqTextObj::RelX() { return FRelX + MarginOffset(true); }

void TZqTextObj::SetRelX(int32_t value) {
  const int32_t stored = value - MarginOffset(true);
  if (stored == FRelX) return;
  FRelX = stored;
  ParMustInit();
}

int32_t TZqTextObj::RelY() { return FRelY + MarginOffset(false); }

void TZqTextObj::SetRelY(int32_t value) {
  const int32_t stored = value - MarginOffset(false);
  if (stored == FRelY) return;
  FRelY = stored;
  ParMustInit();
}

void TZqTextObj::SetWrap(TTextObjWrap wrap) {
  // zqwrUnchanged is a request to keep the current wrap and is never stored.
  if (wrap == zqwrUnchanged || wrap == FWrap) return;
  FWrap = wrap;
  ParMustInit();
}

int32_t TZqTextObj::HeaderPageWidth() const {
  const TZqRTFDataCollectionBase* data =
      FParentParObj != nullptr ? FParentParObj->RTFDataCollection() : nullptr;
  return data != nullptr ? data->Header().PageWidth() : 0;
}

TTextObjAlign TZqTextObj::Align() {
  // The flags come first, and the position decides only without them: the 720 that SetAlign stores
  // for left reads back as left, while 2000 answers zqalUnchanged.
  if (FObjMode.Contains(zqobjPositionAtCenter)) return zqalCenter;
  if (FObjMode.Contains(zqobjPositionAtRight)) return zqalRight;
  if (RelX() < kLeftAlignLimit) return zqalLeft;
  return zqalUnchanged;
}

void TZqTextObj::SetAlign(TTextObjAlign align) {
  // Changed on a copy, so that SetMode can still compare the new flags with the old ones.
  TZqTextObjModes mode = FObjMode;
  switch (align) {
    case zqalUnchanged:
      return;
    case zqalLeft:
      mode.Exclude(zqobjPositionAtRight);
      mode.Exclude(zqobjPositionAtCenter);
      SetMode(mode);
      SetRelX(kAlignInset);
      return;
    case zqalCenter:
      mode.Exclude(zqobjPositionAtRight);
      mode.Exclude(zqobjPositionAtCenter);
      SetMode(mode);
      if (FParentParObj != nullptr) SetRelX((HeaderPageWidth() - Width()) / 2);
      return;
    case zqalRight:
      mode.Include(zqobjPositionAtRight);
      mode.Exclude(zqobjPositionAtCenter);
      SetMode(mode);
      // An object at the right does not keep zqwrRight; it is turned to the other side.
      if (FWrap == zqwrRight) FWrap = zqwrLeft;
      // On a page 12240 wide, an object of 3000 lands at 12240 - 3000 - 720 = 8520.
      if (FParentParObj != nullptr) SetRelX(HeaderPageWidth() - Width() - kAlignInset);
      return;
  }
}

bool TZqTextObj::ScaleWH(int32_t dw, int32_t dh) {
  const int32_t w = Width();
  const int32_t h = Height();
  // The larger ratio wins, so that both sides fit and the proportions stay: 3000 by 1000 into 1500
  // by 1000 has the ratios 2 and 1 and becomes 1500 by 500. A smaller object grows: 1000 by 500
  // into 2000 by 2000 has the factor 0.5 and becomes 2000 by 1000. A limit of 0 or less does not
  // count, and an object without a positive size is left as it is.
  double factor = 1.0;
  if (w > 0 && h > 0) {
    const double fw = dw > 0 ? static_cast<double>(w) / dw : 0.0;
    const double fh = dh > 0 ? static_cast<double>(h) / dh : 0.0;
    const double larger = std::max(fw, fh);
    if (larger > 0.0) factor = larger;
  }
  if (factor != 1.0) {
    SetWidth(static_cast<int32_t>(Round(w / factor)));
    SetHeight(static_cast<int32_t>(Round(h / factor)));
  }
  ParMustInit();
  return factor != 1.0;
}

// ========================================================== names, texts

UnicodeString TZqTextObj::Name_Spaces() const {
  // Works on a copy; FName keeps its blanks, whereas SetName_Spaces stores the name with the
  // underscores already in it.
  UnicodeString name = FName;
  for (char16_t& c : name) {
    if (c <= u' ') c = u'_';
  }
  return name;
}

void TZqTextObj::SetName_Spaces(const UnicodeString& name) {
  FName = name;
  for (char16_t& c : FName) {
    if (c <= u' ') c = u'_';
  }
}

bool TZqTextObj::NameIs(const UnicodeString& aName) const {
  return WideUpperCase(FName) == WideUpperCase(aName);
}

namespace {

// One "*" stands for at least one character; all compared without case.
bool MatchesPattern(const UnicodeString& text, const UnicodeString& pattern) {
  const UnicodeString t = WideUpperCase(text);
  const UnicodeString p = WideUpperCase(pattern);
  // Only the first star is a wildcard; a second one has to appear in the text as it is.
  const size_t star = p.find(u'*');
  if (star == UnicodeString::npos) return t == p;
  // Makes the star cover at least one character and keeps head and tail from overlapping: AB*BC
  // does not match ABC, although ABC starts with AB and ends with BC.
  if (t.size() < p.size()) return false;
  const size_t tailLength = p.size() - star - 1;
  return t.compare(0, star, p, 0, star) == 0 &&
         t.compare(t.size() - tailLength, tailLength, p, star + 1, tailLength) == 0;
}

}  // namespace

bool TZqTextObj::CompareName(const UnicodeString& pattern) const {
  return MatchesPattern(FName, pattern);
}

bool TZqTextObj::CompareSource(const UnicodeString& pattern) const {
  return MatchesPattern(Source(), pattern);
}

UnicodeString TZqTextObj::Source() const {
  if (!FObjMode.Contains(zqobjReadSourceFromEmbeddedText)) return FSource;
  UnicodeString text = EmbeddedText();
  // The lower-case form serves only the test, so a prefix in any spelling counts and the text
  // keeps its own case.
  if (text.find(u'@') != UnicodeString::npos &&
      WideLowerCase(text).find(u"mailto:") == UnicodeString::npos) {
    text = u"mailto:" + text;
  }
  return text;
}

void TZqTextObj::SetSource(const UnicodeString& source) {
  FSource = source;
  TZqTextObjModes mode = FObjMode;
  // With the flag still set, Source would go on answering the embedded text and the new value
  // would not show.
  mode.Exclude(zqobjReadSourceFromEmbeddedText);
  SetMode(mode);
}

bool TZqTextObj::IsFORMCHECKBOX() const {
  return FObjType == zqobjTextObject && NameIs(u"FORMCHECKBOX");
}

UnicodeString TZqTextObj::GetExtraProp(const UnicodeString& name) const {
  return FExtra ? FExtra->Values(name) : UnicodeString();
}

void TZqTextObj::SetExtraProp(const UnicodeString& name, const UnicodeString& value) {
  // GetExtraProp answers an empty text without a list too, so no list is made just to hold an
  // empty value.
  if (!FExtra && value.empty()) return;
  MakeExtra(true);
  FExtra->SetValues(name, value);
}

void TZqTextObj::MakeExtra(bool create) {
  if (!create) {
    FExtra.reset();
  } else if (!FExtra) {
    FExtra = std::make_unique<TStringList>();
  }
}

void TZqTextObj::MakeStyle(bool create) {
  if (!create) {
    FStyle.reset();
    return;
  }
  if (FStyle) return;
  // The style is built on the paragraph's property tables, so Attach has to come first. Dropping a
  // style, or asking for one that exists, needs no paragraph.
  if (FParentParObj == nullptr) throw Exception("Textobject must be attached to paragraph!");
  FStyle = std::make_unique<TZqTextStyle>(FParentParObj->RTFProps());
}

// ================================================================== tags

intptr_t TZqTextObj::NewTag() {
  // One counter serves all text objects, so tags drawn here differ from one another even across
  // documents.
  FTag = ++gPairTag;
  return FTag;
}

bool TZqTextObj::IsStartTag() const {
  // An image never counts as a tag, even with the flag set; IsEndTag keeps the same rule.
  return FObjType != zqobjImage && FObjMode.Contains(zqobjIsOpening);
}

bool TZqTextObj::IsEndTag() const {
  return FObjType != zqobjImage && FObjMode.Contains(zqobjIsClosing);
}

// Called for one object after another along the text, it keeps Flags at the state that holds
// behind each object: an opening one adds its kind, a closing one removes it. The two switches let
// a caller heed only one side.
void TZqTextObj::UpdateSpecialTextFlags(TZqSpecialCharacterAttrKinds& Flags, bool UseOpening,
                                        bool UseClosing) const {
  TZqSpecialCharacterAttrKind kind;
  switch (FObjType) {
    case zqobjMergeField:
      // A merge field counts as part of a table of contents when its name contains _TOC_, in
      // exactly this case.
      kind = FName.find(u"_TOC_") != UnicodeString::npos ? zqTableOfContents : zqAutomaticText;
      break;
    case zqobjHyperlink:
      kind = zqHyperlink;
      break;
    case zqobjBookmark:
      kind = zqBookmarkedText;
      break;
    case zqobjTextProtection:
      kind = zqProtectedText;
      break;
    default:
      // Other types of object leave Flags untouched.
      return;
  }
  if (UseOpening && FObjMode.Contains(zqobjIsOpening)) {
    Flags.Include(kind);
  } else if (UseClosing && FObjMode.Contains(zqobjIsClosing)) {
    Flags.Exclude(kind);
  }
}
