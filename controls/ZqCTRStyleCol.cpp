/*
 * Keeps a list of named paragraph styles, each holding its attributes as value lines, and moves
 * them between linked editors, INI or CSS text, and files. A change to a style's value list runs
 * through its OnChange to the owning collection, which calls the host's handlers at once or holds
 * the report until the last EndUpdate. Saving renders the whole sheet to bytes and then replaces
 * the target through a temporary file beside it; loading tells INI from CSS by the header line.
 * CSS output is taken from the first linked editor's document, so styles must have been written
 * there before it is rendered.
 */
#include "controls/ZqCTRStyleCol.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/rtl/codepages.h"
#include "platform/rtl/finally.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/formats/css/ZqIOCSS.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"

namespace {

// Styles get their numbers from one counter of the process.
int32_t NextAbsoluteID = 0;

// The attribute groups exchanged with documents: names, character and
// paragraph attributes, borders, special paragraph attributes, tab stops.
const TZqStyleAsIniOptions kDocumentGroups{zqINI_Names,   zqINI_CharAttr,   zqINI_ParAttr,
                                           zqINI_Borders, zqINI_ParSpecial, zqINI_Tabstops};

bool IsCommentName(std::u16string_view name) { return name.starts_with(u"/*"); }

// Sheets are bytes in the process's ANSI code page, while names and values are UTF-16 in memory;
// each load and save crosses over here.
UnicodeString FromACP(std::string_view bytes) { return CodePageToUnicode(GetACP(), bytes); }
std::string ToACP(std::u16string_view text) { return UnicodeToCodePage(GetACP(), text); }

// The part of a line before its first "=", or the whole line.
std::u16string_view KeyOf(std::u16string_view line) { return TZqValueList::EntryName(line); }

// The first style whose name matches without regard to case wins. A null list finds nothing, so a
// style that belongs to no style list has no base either.
TZqParStyle* FindIn(const TZqParStyles* styles, std::u16string_view name) {
  if (styles == nullptr) return nullptr;
  for (int32_t i = 0; i < styles->Count(); ++i) {
    TZqParStyle* style = styles->Params(i);
    if (SameText(style->Name(), name)) return style;
  }
  return nullptr;
}

// The document properties of an editor's document; nil without one.
TZqRTFProps* PropsOf(TZqCustomRtfEdit* editor) {
  // Each step may be missing: no editor, or an editor without document data. Callers must test the
  // answer before they pass it on, because ReadStyles and Update take null as "every linked
  // editor".
  if (editor == nullptr) return nullptr;
  TZqRTFDataCollection* data = editor->RTFData();
  return data != nullptr ? data->RTFProps() : nullptr;
}

TZqRTFStyleCollection* ParStylesOf(TZqRTFProps* props) {
  return props != nullptr ? props->ParStyles() : nullptr;
}

// Reads from the stream's present position to its end, not from the start. A short read cuts the
// buffer to the bytes that came, and a failed one leaves it empty.
std::string ReadRest(TStream& stream) {
  std::string bytes;
  const int64_t rest = stream.Size() - stream.Position();
  if (rest <= 0) return bytes;
  bytes.resize(static_cast<size_t>(rest));
  const int64_t got = stream.Read(bytes.data(), rest);
  bytes.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  return bytes;
}

// ------------------------------------------------- writing a file safely

std::string NativePath(const UnicodeString& name) { return Utf8Encode(name); }

// The error number is an argument because errno could be overwritten by calls made before the
// message is built. The message names the target, since the temporary name would tell the user
// nothing.
[[noreturn]] void FailWrite(const UnicodeString& target, int error) {
  throw EWriteError(u"Cannot write file \"" + target + u"\". " + Utf8Decode(std::strerror(error)));
}

// Writes bytes into a new file beside the target and moves it over the
// target; on any failure the target is left as it was.
void ReplaceFile(const UnicodeString& target, const std::string& bytes) {
  ZqWriteFileSafely(target, [&](const UnicodeString& name) {
    const std::string path = NativePath(name);
    // There is no O_CREAT here: ZqWriteFileSafely has already made the file, so a missing one is
    // an error.
    const int handle = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (handle < 0) FailWrite(target, errno);
    TFinally closing([&] { ::close(handle); });
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
      // A signal may interrupt the call before any byte is written; that is no failure and the
      // same piece is tried again.
      if (n < 0 && errno == EINTR) continue;
      // A write of 0 bytes would keep the loop running for ever, so it is reported as a full disk.
      // A partial write is normal: done moves on and the rest follows in the next round.
      if (n <= 0) FailWrite(target, n < 0 ? errno : ENOSPC);
      done += static_cast<size_t>(n);
    }
  });
}

}  // namespace

// Makes an empty temporary file in the target's folder, lets Write fill it by name, sets its mode,
// flushes it and renames it over the target. Until the rename the target is untouched, so an
// exception from Write or a failed step leaves the old contents in place.
void ZqWriteFileSafely(const UnicodeString& Target,
                       const std::function<void(const UnicodeString&)>& Write) {
  std::string path = NativePath(Target);
  std::error_code ec;
  // A rename onto a link would replace the link itself, so the file it points to becomes the
  // target. If the link cannot be resolved, the path stays as given.
  if (std::filesystem::is_symlink(path, ec)) {
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    if (!ec) path = resolved.string();
  }
  mode_t mode = 0666;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    // A device or pipe must not be swapped for a plain file by the rename, so anything but a
    // regular file is refused.
    if (!S_ISREG(st.st_mode)) FailWrite(Target, EISDIR);
    // The new file takes over the permission bits of the one it replaces, as mkostemp makes it
    // readable and writable by its owner alone.
    mode = st.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A new file then gets the
    // usual rights: 0666 with a mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  // The temporary file must lie in the same folder, because a rename does not work across file
  // systems. A bare file name has an empty parent, which stands for the current folder.
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  // For "a.sty" the pattern is ".a.sty.~save~XXXXXX". mkostemp overwrites the six X in this very
  // string, so temp holds the real name afterwards.
  std::string temp =
      (folder / ("." + std::filesystem::path(path).filename().string() + ".~save~XXXXXX")).string();
  const int handle = ::mkostemp(temp.data(), O_CLOEXEC);
  if (handle < 0) {
    throw EFCreateError(u"Cannot create file \"" + Target + u"\". " +
                        Utf8Decode(std::strerror(errno)));
  }
  ::close(handle);
  // Stays false until the rename has succeeded, so each way out before that, exceptions included,
  // deletes the temporary file.
  bool committed = false;
  TFinally cleanup([&] {
    if (!committed) ::unlink(temp.c_str());
  });
  Write(Utf8Decode(temp));
  // Write opens and closes the file on its own, so a handle is opened here for the mode and the
  // flush. Read access is enough for both.
  const int written = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (written < 0) FailWrite(Target, errno);
  // The data must be on the disk before the rename; otherwise a crash could leave the target's
  // name on an empty or partial file.
  const bool synced = ::fchmod(written, mode) == 0 && ::fsync(written) == 0;
  // Saved before close, which may set errno itself.
  const int error = errno;
  ::close(written);
  if (!synced) FailWrite(Target, error);
  if (::rename(temp.c_str(), path.c_str()) != 0) FailWrite(Target, errno);
  committed = true;
}

// ================================================================ a style

TZqParStyle::TZqParStyle(TCollection* Collection) : TCollectionItem(Collection) {
  // A style made in another kind of collection, or in none, gets neither list nor controller. The
  // code therefore tests both pointers before using them.
  FAllStyles = dynamic_cast<TZqParStyles*>(Collection);
  FController = FAllStyles != nullptr ? FAllStyles->Owner() : nullptr;
  // The first style of the process gets 1. Assign copies the number along with the style, so it
  // does not tell a copy from its source.
  FAbsoluteID = ++NextAbsoluteID;
  // Every way of making a style names it at once; this name only shows
  // that it was not.
  FName = u"Style " + IntToStr((Collection != nullptr ? Collection->Count() : 0) + 1);
  // Connected last, so nothing done while the style is being built is reported as a change.
  FValues.OnChange = [this](TObject*) { ValuesChanged(); };
}

TZqParStyle::~TZqParStyle() {
  // Unhooked first, so that the value list cannot call back into a style that is being destroyed.
  // StyleGoes then makes the controller drop its pointers to this style.
  FValues.OnChange = nullptr;
  if (FController != nullptr) FController->StyleGoes(this);
}

// The value list is the master; the two fields are copies of its "StyleBaseOn" and "StyleNextName"
// entries, taken again after each reported change.
void TZqParStyle::ValuesChanged() {
  FBasedOnStyle = FValues.GetValue(u"StyleBaseOn");
  FNextStyle = FValues.GetValue(u"StyleNextName");
  FModified = true;
  if (FController != nullptr) FController->ChangeStyle(this);
}

// The list is reported before the style, the same order that EndUpdate uses.
void TZqParStyle::Notify(bool ListChanged) {
  if (FController == nullptr) return;
  if (ListChanged) FController->ChangeStyleList();
  FController->ChangeStyle(this);
}

// Takes one "Name=Value" text. Blank text is ignored, but a text without "=" or with nothing after
// it raises an error: "StyleTag=5" passes, "StyleTag=" does not.
void TZqParStyle::AddValueText(const UnicodeString& Text) {
  const UnicodeString text = Trim(Text);
  if (text.empty()) return;
  const size_t eq = text.find(u'=');
  if (eq == UnicodeString::npos || eq + 1 == text.size()) {
    throw EZqEngineModeError(u"Stylesyntax: Name=Value");
  }
  const UnicodeString key = text.substr(0, eq);
  const UnicodeString value = text.substr(eq + 1);
  FValues.AddValue(key, value);
  if (SameText(key, u"StyleNextName")) {
    FNextStyle = value;
  } else if (SameText(key, u"StyleBaseOn")) {
    FBasedOnStyle = value;
  } else if (!SameText(key, u"StyleTag") && !SameText(key, u"IsDefault") &&
             !SameText(key, u"CSS")) {
    throw Exception(u"Property not found:" + key);
  }
  FModified = true;
}

void TZqParStyle::ReadFromPar(TZqTextStyle* Style) {
  if (Style == nullptr) return;
  FValues.SetCSSText(Style->StyleString());
}

void TZqParStyle::RemoveValue(const UnicodeString& ValueName) { FValues.RemoveValue(ValueName); }

void TZqParStyle::AddValue(const UnicodeString& ValueName, const UnicodeString& Value) {
  FValues.AddValue(ValueName, Value);
}

UnicodeString TZqParStyle::GetValue(const UnicodeString& ValName) const {
  return FValues.GetValue(ValName);
}

void TZqParStyle::Clear() {
  FValues.Clear();
  FModified = true;
}

void TZqParStyle::SetValues(const TStrings& Lines) {
  // The update bracket turns the clearing and the adding into one change report, so no handler
  // sees the style empty in between.
  FValues.BeginUpdate();
  FValues.Clear();
  FValues.AddStrings(Lines);
  FValues.EndUpdate();
}

// Adds the values of this style and of the styles it is based on to NewValues. The chain is
// collected from this style outwards and merged in reverse, so a nearer style overrides a farther
// one: if the base gives a key 10 and the style gives it 12, the result is 12. Entries already in
// NewValues lose to both.
void TZqParStyle::MergeValues(TStrings& NewValues) {
  // A chain read from a file may come back to a style: it ends there.
  std::vector<const TZqParStyle*> chain{this};
  for (const TZqParStyle* s = this;;) {
    const TZqParStyle* base = FindIn(FAllStyles, s->FBasedOnStyle);
    if (s->FBasedOnStyle.empty() || base == nullptr ||
        std::find(chain.begin(), chain.end(), base) != chain.end()) {
      break;
    }
    chain.push_back(base);
    s = base;
  }
  // A value list can merge by key itself; a plain string list gets the same result from the search
  // below.
  auto* values = dynamic_cast<TZqValueList*>(&NewValues);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (values != nullptr) {
      values->Merge((*it)->FValues);
      continue;
    }
    // Any other list: add or replace by key all the same.
    const TZqValueList& own = (*it)->FValues;
    for (int32_t i = 0; i < own.Count(); ++i) {
      const UnicodeString line = own.Strings(i);
      // The key is a view into line, which must therefore live as long as the key is in use.
      const std::u16string_view key = KeyOf(line);
      int32_t at = -1;
      for (int32_t j = 0; j < NewValues.Count() && at < 0; ++j) {
        if (SameText(KeyOf(NewValues.Strings(j)), key)) at = j;
      }
      const UnicodeString entry = UnicodeString(key) + u"=" + UnicodeString(TZqValueList::EntryValue(line));
      if (at >= 0) {
        NewValues.SetStrings(at, entry);
      } else {
        NewValues.Add(entry);
      }
    }
  }
}

// Renames the style here and in the linked documents. The documents must come first, because their
// elements are still found by the old name in FName. A change of case alone counts as a rename,
// since this comparison is exact.
void TZqParStyle::SetName(const UnicodeString& Value) {
  if (Value == FName) return;
  if (FController != nullptr) {
    TZqEditBoxLinkCollection& links = FController->ControlledMemos();
    for (int32_t i = 0; i < links.Count(); ++i) {
      TZqRTFStyleCollection* styles = ParStylesOf(PropsOf(links.GetItem(i)->EditBox()));
      if (styles == nullptr || FName.empty()) continue;
      if (TZqRTFStyleElement* element = styles->FindStyle(FName, UnicodeString(), ZqStyleUsedByAll)) {
        element->SetName(Value);
      }
    }
  }
  FName = Value;
  if (FController != nullptr) FController->ChangeStyleList();
}

void TZqParStyle::SetBasedOnStyle(const UnicodeString& Value) {
  FValues.AddValue(u"StyleBaseOn", Value);
  // OnChange normally refreshes this field, but Assign holds the list's reports back while it
  // calls here, so the field is set directly as well.
  FBasedOnStyle = Value;
}

void TZqParStyle::SetNextStyle(const UnicodeString& Value) {
  FValues.AddValue(u"StyleNextName", Value);
  FNextStyle = Value;
}

// Fills FInherited with this style at index 0 and its bases after it, and answers their number: A
// based on B based on C gives 3. A base name not in the list ends the chain. If the chain comes
// back to a style already in it, this style's base field is cleared and the answer is 1.
int32_t TZqParStyle::InheritStyleCount() {
  FInherited.assign(1, this);
  for (TZqParStyle* s = this; !s->FBasedOnStyle.empty();) {
    TZqParStyle* base = FindIn(FAllStyles, s->FBasedOnStyle);
    if (base == nullptr) break;
    if (std::find(FInherited.begin(), FInherited.end(), base) != FInherited.end()) {
      FBasedOnStyle.clear();
      FInherited.assign(1, this);
      break;
    }
    FInherited.push_back(base);
    s = base;
  }
  return static_cast<int32_t>(FInherited.size());
}

// Answers from the chain collected by the last InheritStyleCount, which must run first and again
// after styles were added, removed or based on others. An index outside that chain gives null.
TZqParStyle* TZqParStyle::GetInheritedStyle(int32_t Index) const {
  if (Index < 0 || Index >= static_cast<int32_t>(FInherited.size())) return nullptr;
  return FInherited[static_cast<size_t>(Index)];
}

// Builds the selector with the farthest base first: A based on B based on C gives "C.B.A". The
// loop stops at index 1 because index 0 is this style, whose name is added at the end. A name that
// holds "." or "#" is already a selector and is returned unchanged.
UnicodeString TZqParStyle::CSSName() {
  if (FName.find_first_of(u".#") != UnicodeString::npos) return FName;
  const int32_t count = InheritStyleCount();
  UnicodeString result;
  for (int32_t i = count - 1; i >= 1; --i) result += FInherited[static_cast<size_t>(i)]->FName + u".";
  return result + FName;
}

// Splits a selector at its last two separators. "C.B.A" gives the name "A" and the base "B"; the
// outer "C" is dropped, as that relation belongs to B. The fields are set directly, so neither the
// value list nor the handlers take part.
void TZqParStyle::SetCSSName(const UnicodeString& Value) {
  const size_t at = Value.find_last_of(u".#");
  if (at == UnicodeString::npos) {
    FName = Value;
    FBasedOnStyle.clear();
    return;
  }
  FName = Value.substr(at + 1);
  const UnicodeString before = Value.substr(0, at);
  const size_t inner = before.find_last_of(u".#");
  FBasedOnStyle = inner == UnicodeString::npos ? before : before.substr(inner + 1);
}

UnicodeString TZqParStyle::AsString() const { return FValues.CommaText(); }

UnicodeString TZqParStyle::GetDisplayName() const {
  // CSSName collects the chain anew and so changes the object; the cast lets this const method use
  // it.
  return const_cast<TZqParStyle*>(this)->CSSName() + u"=[" + FValues.CommaText() + u"]";
}

// Only the exact text "1" counts as true. False is written as an empty value, not as "0".
bool TZqParStyle::BoolValue(const char16_t* Key) const { return FValues.GetValue(Key) == u"1"; }

void TZqParStyle::SetBoolValue(const char16_t* Key, bool Value) {
  FValues.AddValue(Key, Value ? UnicodeString(u"1") : UnicodeString());
}

// A missing entry and one that is no whole number both read as 0, so callers cannot tell them from
// a real 0.
int32_t TZqParStyle::NumberValue(const char16_t* Key) const {
  int32_t value = 0;
  return TryStrToInt(FValues.GetValue(Key), value) ? value : 0;
}

int32_t TZqParStyle::Tag() const { return NumberValue(u"StyleTag"); }
void TZqParStyle::SetTag(int32_t Value) {
  FValues.AddValue(u"StyleTag", Value == 0 ? UnicodeString() : IntToStr(Value));
}

int32_t TZqParStyle::NumberLevel() const { return NumberValue(u"NumberLevel"); }
void TZqParStyle::SetNumberLevel(int32_t Value) {
  // Levels run from 1 to 9; 0 (or less) means none.
  Value = std::min(Value, 9);
  // 12 is stored as 9, while 0 and -1 give an empty value, which NumberLevel reads back as 0.
  FValues.AddValue(u"NumberLevel", Value <= 0 ? UnicodeString() : IntToStr(Value));
}

bool TZqParStyle::IsOutline() const { return BoolValue(u"ParIsOutline"); }
void TZqParStyle::SetIsOutline(bool Value) { SetBoolValue(u"ParIsOutline", Value); }
bool TZqParStyle::KeepTogether() const { return BoolValue(u"ParKeep"); }
void TZqParStyle::SetKeepTogether(bool Value) { SetBoolValue(u"ParKeep", Value); }
bool TZqParStyle::KeepWithNext() const { return BoolValue(u"ParKeepN"); }
void TZqParStyle::SetKeepWithNext(bool Value) { SetBoolValue(u"ParKeepN", Value); }
bool TZqParStyle::IsDefaultStyle() const { return BoolValue(u"IsDefault"); }

// Keeps at most one default in a list by removing the mark from every style, this one included,
// before setting it here. When Value is false, the early return has already shown that this style
// was the default, so the controller's pointer can be cleared.
void TZqParStyle::SetIsDefaultStyle(bool Value) {
  if (Value == IsDefaultStyle()) return;
  if (FAllStyles != nullptr) {
    for (int32_t i = 0; i < FAllStyles->Count(); ++i) FAllStyles->Params(i)->RemoveValue(u"IsDefault");
  } else {
    RemoveValue(u"IsDefault");
  }
  if (Value) {
    if (FController != nullptr) FController->FDefaultParStyle = this;
    FValues.AddValue(u"IsDefault", u"1");
  } else if (FController != nullptr) {
    FController->FDefaultParStyle = nullptr;
  }
}

// Copies another style into this one. A null source empties the style, and a source of another
// class goes to the base class.
void TZqParStyle::Assign(const TPersistent* Source) {
  if (Source == nullptr) {
    FValues.Clear();
    FName.clear();
    FBasedOnStyle.clear();
    FNextStyle.clear();
    FModified = true;
    Notify(true);
    return;
  }
  const auto* source = dynamic_cast<const TZqParStyle*>(Source);
  if (source == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  if (source == this) return;
  // True while TZqParStyles::Assign copies a whole list. The original name and the modified mark
  // are then treated differently below.
  const bool wholeCollection = FAllStyles != nullptr && FAllStyles->InAssign();
  {
    // One notification at the end, not one per line.
    FValues.BeginUpdate();
    TFinally done([&] {
      // Even the single report at EndUpdate is suppressed, since ValuesChanged would mark the
      // style as modified. The fields it would refresh are read by hand after this block.
      FValues.OnChange = nullptr;
      FValues.EndUpdate();
      FValues.OnChange = [this](TObject*) { ValuesChanged(); };
    });
    SetTag(source->Tag());
    // The setters run for what they do outside the value list: this one renames the style in
    // linked documents, and SetIsDefaultStyle moves the default mark and the controller's pointer.
    // The value lines themselves are replaced by the source's a few steps later.
    SetName(source->FName);
    SetBasedOnStyle(source->FBasedOnStyle);
    SetNextStyle(source->FNextStyle);
    SetIsDefaultStyle(source->IsDefaultStyle());
    FAbsoluteID = source->FAbsoluteID;
    SetKeepTogether(source->KeepTogether());
    SetKeepWithNext(source->KeepWithNext());
    FValues.Clear();
    FValues.AddStrings(source->FValues);
  }
  FBasedOnStyle = FValues.GetValue(u"StyleBaseOn");
  FNextStyle = FValues.GetValue(u"StyleNextName");
  FCSSDisplay = source->FCSSDisplay;
  FOriginalName = source->FOriginalName;
  // When a whole list is copied, a style without an original name remembers the name it had in the
  // source, so a later rename can be traced back to it.
  if (FOriginalName.empty() && wholeCollection) FOriginalName = source->FName;
  FModified = wholeCollection ? false : source->FModified;
  // The rename above told of the new name already.
  if (FController != nullptr) FController->ChangeStyle(this);
}

// ========================================================== the style list

TZqParStyles::TZqParStyles(TCollectionItemClass ItemClass) : TCollection(ItemClass, nullptr) {}

TZqParStyle* TZqParStyles::Params(int32_t Index) const {
  return static_cast<TZqParStyle*>(Items(Index));
}

void TZqParStyles::SetParams(int32_t Index, const TZqParStyle* Value) { SetItems(Index, Value); }

// Answers the style of that name if there is one, so adding a name twice gives the same object.
// The update bracket holds the list report until the new style has its name, and FName is set
// directly because there is no old name to change in documents.
TZqParStyle* TZqParStyles::AddName(const UnicodeString& Name) {
  if (TZqParStyle* style = FindIn(this, Name)) return style;
  BeginUpdate();
  TFinally done([&] { EndUpdate(); });
  auto* style = static_cast<TZqParStyle*>(Add());
  style->FName = Name;
  return style;
}

void TZqParStyles::Assign(const TPersistent* Source) {
  FInAssign = true;
  // Reset on every way out; a flag left standing after an exception would make later copies of
  // single styles look like part of a list copy.
  TFinally done([&] { FInAssign = false; });
  TCollection::Assign(Source);
}

// Passes each list change on to the collection, which decides whether to report it now or later.
void TZqParStyles::Update(TCollectionItem* Item) {
  TCollection::Update(Item);
  if (FOwner != nullptr) FOwner->ChangeStyleList();
}

// ===================================================== the style collection

TZqStyleCollection::TZqStyleCollection(TComponent* AOwner)
    : TZqStyleCollection(AOwner, &NewCollectionItem<TZqParStyle>) {}

TZqStyleCollection::TZqStyleCollection(TComponent* AOwner, TCollectionItemClass ItemClass)
    : TComponent(AOwner),
      FControlledMemos(std::make_unique<TZqEditBoxLinkCollection>(this)),
      FStyles(ItemClass) {
  // Must come before the first style is added: a style reads its controller from the list once, in
  // its constructor.
  FStyles.SetOwner(this);
  FControlledMemos->OnOnUpdateState = [this](TPersistent* Sender, TZqCustomRtfEdit* EditBox,
                                             TZqEditBoxLinkMsg State) {
    EditBoxUpdateState(Sender, EditBox, State);
  };
}

TZqStyleCollection::~TZqStyleCollection() {
  // Set first, so that the clearing below calls no host handlers. The styles go while the
  // collection is still whole, because each destructor calls StyleGoes on it.
  FDestroying = true;
  FStyles.Clear();
  FControlledMemos.reset();
}

void TZqStyleCollection::Loaded() {
  TComponent::Loaded();
  ChangeStyleList();
}

// ----------------------------------------------------------- notifications

void TZqStyleCollection::ChangeStyleList() {
  if (FDestroying) return;
  // While updates are locked, only the fact that something changed is kept; any number of list
  // changes ends in one report.
  if (FUpdateLock > 0) {
    FPendingOnChangeStyleList = true;
    return;
  }
  FPendingOnChangeStyleList = false;
  if (OnChangeStyleList) OnChangeStyleList(this);
}

void TZqStyleCollection::ChangeStyle(TZqParStyle* Style) {
  if (FDestroying) return;
  if (FUpdateLock > 0) {
    FPendingChangeStyle = true;
    // One style is remembered, the last one changed. A handler that needs them all must look
    // through the list after a locked update.
    FChangedStyle = Style;
    return;
  }
  FPendingChangeStyle = false;
  FChangedStyle = nullptr;
  if (OnChangeStyle) OnChangeStyle(this, Style);
}

// Called from the style's destructor. A waiting report about this style is cancelled, since it
// would hand the handler a dead pointer.
void TZqStyleCollection::StyleGoes(TZqParStyle* Style) {
  if (FDefaultParStyle == Style) FDefaultParStyle = nullptr;
  if (FChangedStyle == Style) {
    FChangedStyle = nullptr;
    FPendingChangeStyle = false;
  }
}

void TZqStyleCollection::BeginUpdate() { ++FUpdateLock; }

void TZqStyleCollection::EndUpdate() {
  --FUpdateLock;
  if (FUpdateLock != 0) return;
  // The waiting reports are copied and cleared before any handler runs, so a handler may open an
  // update of its own and start from a clean state.
  const bool list = FPendingOnChangeStyleList;
  const bool style = FPendingChangeStyle;
  TZqParStyle* changed = FChangedStyle;
  FPendingOnChangeStyleList = false;
  FPendingChangeStyle = false;
  FChangedStyle = nullptr;
  if (FDestroying) return;
  if (list && OnChangeStyleList) OnChangeStyleList(this);
  if (style && OnChangeStyle) OnChangeStyle(this, changed);
}

// ------------------------------------------------------------------ styles

void TZqStyleCollection::GetStyleList(TStrings& List) const {
  List.BeginUpdate();
  List.Clear();
  for (int32_t i = 0; i < FStyles.Count(); ++i) {
    const UnicodeString& name = FStyles.Params(i)->Name();
    if (!IsCommentName(name)) List.Add(name);
  }
  List.EndUpdate();
}

TZqParStyle* TZqStyleCollection::Find(const UnicodeString& Name) const { return FindIn(&FStyles, Name); }

TZqParStyle* TZqStyleCollection::Add(const UnicodeString& Name) { return FStyles.AddName(Name); }

TZqParStyle* TZqStyleCollection::StyleByName(const UnicodeString& Name) const {
  if (TZqParStyle* style = Find(Name)) return style;
  throw EZqStyleNotFound(u"Style \"" + Name + u"\" not found!");
}

void TZqStyleCollection::Clear() {
  FStyles.BeginUpdate();
  FStyles.Clear();
  // The list is emptied under one update, so the host does not hear about each style that goes.
  FStyles.EndUpdate();
}

// -------------------------------------------------------- linked documents

void TZqStyleCollection::ReadStyles(TZqCustomRtfEdit* Editor) {
  if (Editor == nullptr) {
    ReadStyles(static_cast<TZqRTFProps*>(nullptr));
    return;
  }
  // An editor without document properties is passed over here. Handing its null on would mean
  // reading from every linked editor.
  if (TZqRTFProps* props = PropsOf(Editor)) ReadStyles(props);
}

void TZqStyleCollection::ReadStyles(TZqRTFProps* Props) {
  // Null stands for all linked editors, read in the order of their links.
  if (Props == nullptr) {
    for (int32_t i = 0; i < FControlledMemos->Count(); ++i) {
      if (TZqCustomRtfEdit* editor = FControlledMemos->GetItem(i)->EditBox()) ReadStyles(editor);
    }
    return;
  }
  TZqRTFStyleCollection* styles = Props->ParStyles();
  if (styles == nullptr) return;
  BeginUpdate();
  TFinally done([&] { EndUpdate(); });
  for (int32_t i = 0; i < styles->Count(); ++i) {
    TZqRTFStyleElement* element = styles->Items(i);
    if (element == nullptr || element->Kind() != zqIsParStyle) continue;
    const UnicodeString name = element->Name();
    // Styles already present are kept as they are, so with several editors the first to have a
    // name supplies its values.
    if (name.empty() || Find(name) != nullptr) continue;
    TZqParStyle* style = Add(name);
    // The options are copied for each element, so the default mark asked for by one does not carry
    // over to the next.
    TZqStyleAsIniOptions options = kDocumentGroups;
    if (element->IsDefault()) options.Include(zqINI_IsDefaultStyle);
    TStringList lines;
    element->GetTextStyle()->AGetAsINI(lines, options);
    style->Values().AddStrings(lines);
    if (element->IsDefault()) FDefaultParStyle = style;
  }
}

void TZqStyleCollection::WriteStyles(TZqCustomRtfEdit* Editor) {
  // As in ReadStyles, an editor without properties must not reach Update as null, which would
  // write to every linked editor.
  if (TZqRTFProps* props = PropsOf(Editor)) Update(props, false);
}

void TZqStyleCollection::Update(TZqRTFProps* Props, bool OnlyModified) {
  if (Props == nullptr) {
    for (int32_t i = 0; i < FControlledMemos->Count(); ++i) {
      if (TZqRTFProps* props = PropsOf(FControlledMemos->GetItem(i)->EditBox())) {
        Update(props, OnlyModified);
      }
    }
    return;
  }
  TZqRTFStyleCollection* styles = Props->ParStyles();
  if (styles == nullptr) return;
  for (int32_t i = 0; i < FStyles.Count(); ++i) {
    TZqParStyle* style = FStyles.Params(i);
    if (OnlyModified && !style->Modified()) continue;
    // Comment entries of a sheet are no styles.
    if (style->Name().empty() || IsCommentName(style->Name())) continue;
    TZqRTFStyleElement* element =
        styles->FindStyle(style->Name(), UnicodeString(), ZqStyleUsedByAll);
    // A style the document lacks is added; one it has is changed in place.
    if (element == nullptr) element = styles->Add(style->Name(), ZqStyleUsedByAll);
    element->GetTextStyle()->ASetAsINI(style->Values(), kDocumentGroups, element);
    element->SetName(style->Name());
    element->SetNextStyleName(style->GetValue(u"StyleNextName"));
  }
  // Base styles named before the document had them.
  for (int32_t i = 0; i < styles->Count(); ++i) {
    TZqTextStyle* text = styles->Items(i)->GetTextStyle();
    int32_t pending = 0;
    // A style can be written before its base exists in the document, for instance when it stands
    // first in the list. The base's name then waits under this attribute as a string number, which
    // is why a second pass follows once the styles are in.
    if (!text->AGet(ZqAT_MissingBaseStyle, pending)) continue;
    const UnicodeString baseName = text->ANumberToString(pending);
    if (styles->FindStyle(baseName, UnicodeString(), ZqStyleUsedByAll) == nullptr) continue;
    text->SetABaseStyleName(baseName);
    // A base that would lead back to the style is refused and stays
    // pending.
    if (text->BaseStyleNr() != 0) text->ADel(ZqAT_MissingBaseStyle);
  }
  if (OnlyModified) {
    for (int32_t i = 0; i < FStyles.Count(); ++i) FStyles.Params(i)->SetModified(false);
  }
  // Once, after both passes, so the layout sees the bases already joined.
  Props->ReformatAll();
}

void TZqStyleCollection::EditBoxUpdateState(TPersistent* Sender, TZqCustomRtfEdit* EditBox,
                                            TZqEditBoxLinkMsg State) {
  (void)Sender;
  if (EditBox == nullptr) return;
  // Styles are taken from a document after it loads, or put into it after it has loaded or been
  // cleared, each only if FUsage asks for it.
  if (State == zqAfterLoad && FUsage.Contains(zqReadStylesFromEditbox)) {
    ReadStyles(EditBox);
  } else if ((State == zqAfterLoaded || State == zqAfterClear) &&
             FUsage.Contains(zqSetStylesInEditbox)) {
    WriteStyles(EditBox);
  }
}

// ------------------------------------------------------------------- saving

namespace {

// A name or value as a line of the INI form holds it: a control
// character (a line break among them) is a blank.
UnicodeString ControlCharactersAsBlanks(UnicodeString name) {
  for (char16_t& c : name) {
    if (c < u' ') c = u' ';
  }
  return name;
}

}  // namespace

std::string TZqStyleCollection::RenderINI() {
  TStringList lines;
  // LoadFromText recognises the INI form by this line, so it must come first.
  lines.Add(ZqStyleSheetHeader);
  for (int32_t i = 0; i < FStyles.Count(); ++i) {
    TZqParStyle* style = FStyles.Params(i);
    // A section line cannot hold a line break: control characters of a
    // name are written as blanks.
    lines.Add(u"[" + ControlCharactersAsBlanks(style->Name()) + u"]");
    // A value holds no line break either: it would start a line of its own.
    for (int32_t v = 0; v < style->Values().Count(); ++v) {
      const UnicodeString value = ControlCharactersAsBlanks(style->Values().Strings(v));
      if (!value.empty() && value[0] == u'[') {
        // A line that begins with '[' starts a style: such a value goes
        // into a "Values=" line, whose items are read back one by one.
        TStringList item;
        // The comma text quotes the item where needed, so commas or blanks in the value survive
        // SetCommaText on loading.
        item.Add(value);
        lines.Add(u"Values=" + item.CommaText());
      } else {
        lines.Add(value);
      }
    }
  }
  return ToACP(lines.Text());
}

std::string TZqStyleCollection::RenderCSS() {
  // The attributes are turned into CSS by the document's own styles, not by the value lists here.
  // Without a linked editor there is nothing to ask, and the method throws.
  TZqCustomRtfEdit* editor = FControlledMemos->FirstEditBox();
  TZqRTFStyleCollection* styles = ParStylesOf(PropsOf(editor));
  if (editor == nullptr || styles == nullptr) throw Exception(u"We need EditBox to save CSS");
  std::string bytes;
  for (int32_t i = 0; i < FStyles.Count(); ++i) {
    TZqParStyle* style = FStyles.Params(i);
    if (IsCommentName(style->Name())) {
      UnicodeString text;
      for (int32_t j = 0; j < style->Values().Count(); ++j) {
        if (j > 0) text += u"\r\n";
        text += style->Values().Strings(j);
      }
      bytes += ToACP(text + u"\r\n");
      continue;
    }
    TZqRTFStyleElement* element = styles->FindStyle(style->Name(), UnicodeString(), ZqStyleUsedByAll);
    // A style the document does not have is left out of the sheet.
    if (element == nullptr) continue;
    const UnicodeString css =
        element->GetTextStyle()->AGet_CSS(true, true, false, true, false, false, 0);
    // The selector carries the chain of bases, so a style Child based on Base is written as
    // "Base.Child{...}".
    bytes += ToACP(style->CSSName() + u"{" + css + u"}\r\n");
  }
  return bytes;
}

void TZqStyleCollection::SaveToINIStream(TStream& Stream) {
  const std::string bytes = RenderINI();
  Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TZqStyleCollection::SaveToCSSStream(TStream& Stream) {
  // Made whole before anything is written.
  const std::string bytes = RenderCSS();
  Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TZqStyleCollection::SaveToStream(TStream& Stream) {
  if (FSaveToStreamFormat == zqSaveINIFormat) {
    SaveToINIStream(Stream);
  } else {
    SaveToCSSStream(Stream);
  }
}

// The extension decides the form, in any case of letters: "a.css" gives CSS, "a.sty" and "a.ini"
// give INI. Any other extension falls back to the format set for streams.
std::string TZqStyleCollection::RenderForFile(const UnicodeString& FileName) {
  const UnicodeString extension =
      UpperCase(Utf8Decode(std::filesystem::path(NativePath(FileName)).extension().string()));
  if (extension == u".CSS") return RenderCSS();
  if (extension == u".STY" || extension == u".INI") return RenderINI();
  TMemoryStream memory;
  SaveToStream(memory);
  const auto* data = reinterpret_cast<const char*>(memory.Memory());
  return std::string(data, data + memory.Size());
}

void TZqStyleCollection::SaveToFile(const UnicodeString& FileName) {
  // The whole sheet exists before the file is touched: a sheet that
  // cannot be made (no editor for CSS) leaves the file alone.
  const std::string bytes = RenderForFile(FileName);
  ReplaceFile(FileName, bytes);
}

// ------------------------------------------------------------------ loading

void TZqStyleCollection::LoadFromText(const std::string& Bytes, bool IsINIFormat) {
  // The lock joins the clearing and the loading into one round of reports. Outside append mode the
  // old styles go even when Bytes is empty, so empty input gives an empty collection.
  BeginUpdate();
  TFinally done([&] { EndUpdate(); });
  if (!FAppendMode) Clear();
  if (Bytes.empty()) return;
  const UnicodeString all = FromACP(Bytes);
  // Skips blanks, line breaks and other characters up to the space, so a header after empty lines
  // is still recognised.
  size_t start = 0;
  while (start < all.size() && all[start] < u'!') ++start;
  const std::u16string_view text = std::u16string_view(all).substr(start);
  const std::u16string_view header = ZqStyleSheetHeader;
  // The header wins over the argument: a text that begins with it is read as INI even when
  // IsINIFormat is false.
  const bool ini =
      IsINIFormat || (text.size() >= header.size() && SameText(text.substr(0, header.size()), header));
  if (!ini) {
    TZqCSSParser parser(ZqCSSStyleClassOf<TZqCSSParserStyleZq>(), nullptr);
    parser.SetAsString(UnicodeString(text));
    for (int32_t i = 0; i < parser.StyleCount(); ++i) {
      auto* rule = dynamic_cast<TZqCSSParserStyleZq*>(parser.GetAStyle(i));
      if (rule == nullptr || rule->IsComment || rule->FName.empty()) continue;
      // A selector broken across lines names the style with one blank
      // where the white space stood, as the INI form can hold it.
      UnicodeString name;
      // Blanks at the start are dropped, a run inside becomes one and a last one is removed
      // afterwards: "h1", a line break, two spaces and "b" give "h1 b".
      for (const char16_t c : rule->FName) {
        const bool blank = c <= u' ';
        if (blank && (name.empty() || name.back() == u' ')) continue;
        name.push_back(blank ? u' ' : c);
      }
      while (!name.empty() && name.back() == u' ') name.pop_back();
      if (name.empty()) continue;
      TZqParStyle* style = Add(name);
      TStringList lines;
      rule->GetZqValues(lines);
      style->Values().AddStrings(lines);
    }
    return;
  }
  TStringList lines;
  lines.SetText(text);
  TZqParStyle* current = nullptr;
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const UnicodeString line = lines.Strings(i);
    if (line.empty()) continue;
    if (line[0] == u'[') {
      // The name ends at the line's last ']': a name may hold one.
      const size_t close = line.rfind(u']');
      // Control characters of a name are blanks, as they are written.
      const UnicodeString name = ControlCharactersAsBlanks(
          close == UnicodeString::npos ? line.substr(1) : line.substr(1, close - 1));
      // The header line names no style (wherever it stands).
      if (!SameText(u"[" + name + u"]", header)) current = FStyles.AddName(name);
      continue;
    }
    // Lines before the first section belong to no style and are skipped.
    if (current == nullptr) continue;
    // A line without "=" gets an empty key, so a bare word "Values" is stored as a line and not
    // taken for the keyword.
    const std::u16string_view key = line.find(u'=') == UnicodeString::npos
                                        ? std::u16string_view()
                                        : KeyOf(line);
    const UnicodeString value(TZqValueList::EntryValue(line));
    // The mark is stored under "IsDefault", the key that IsDefaultStyle reads.
    if (SameText(key, u"IsDefaultStyle")) {
      current->Values().Add(u"IsDefault=" + value);
    } else if (SameText(key, u"Values")) {
      // Undoes the packing done by RenderINI; the items go in as they are, even those that begin
      // with "[".
      TStringList items;
      items.SetCommaText(value);
      current->Values().AddStrings(items);
    } else {
      current->Values().Add(line);
    }
  }
}

void TZqStyleCollection::LoadFromStream(TStream& Stream, bool IsINIFormat) {
  LoadFromText(ReadRest(Stream), IsINIFormat);
}

void TZqStyleCollection::LoadFile(const UnicodeString& FileName, bool Append) {
  // The file is open before anything of the present styles goes.
  TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
  const bool was = FAppendMode;
  // A collection already in append mode stays in it, so LoadFromFile then adds to the present
  // styles too. The former mode comes back even when loading throws.
  FAppendMode = Append || was;
  TFinally restore([&] { FAppendMode = was; });
  LoadFromStream(file, false);
}

void TZqStyleCollection::LoadFromFile(const UnicodeString& FileName) { LoadFile(FileName, false); }

void TZqStyleCollection::AppendFromFile(const UnicodeString& FileName) { LoadFile(FileName, true); }

// Adds to the present styles whatever the mode was. The text passes through the ANSI code page
// because LoadFromText expects the bytes of a file.
void TZqStyleCollection::AppendFromString(const UnicodeString& Text) {
  const bool was = FAppendMode;
  FAppendMode = true;
  TFinally restore([&] { FAppendMode = was; });
  LoadFromText(ToACP(Text), false);
}

// Needs a linked editor, as RenderCSS does, and throws without one.
UnicodeString TZqStyleCollection::AsString() { return FromACP(RenderCSS()); }

// Replaces the present styles unless append mode is on. Both forms are accepted, since the header
// line decides.
void TZqStyleCollection::SetAsString(const UnicodeString& Value) { LoadFromText(ToACP(Value), false); }
