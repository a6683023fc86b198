#include "app/missing_pictures.h"

#include <algorithm>
#include <set>

#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"

namespace {

constexpr size_t kNamesTold = 3;

// The longest name told as it is: a longer one loses its middle, so that
// the box stays narrower than the screen.
constexpr size_t kLongestNameShown = 60;

bool IsTrailingSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A name as the user recognises it: a link to a file beside the document
// loses its "./"; a long one keeps its beginning (the folder or the
// address's host) and its end (the file) around an ellipsis.
UnicodeString Shown(const UnicodeString& name) {
  UnicodeString shown = name;
  while (shown.starts_with(u"./") || shown.starts_with(u".\\")) shown.erase(0, 2);
  if (shown.size() > kLongestNameShown) {
    size_t head = (kLongestNameShown - 1) / 2;
    size_t tail = shown.size() - (kLongestNameShown - 1 - head);
    // A character written as two units stays whole or goes whole.
    if (IsTrailingSurrogate(shown[head])) --head;
    if (IsTrailingSurrogate(shown[tail])) ++tail;
    shown = shown.substr(0, head) + u"\u2026" + shown.substr(tail);
  }
  return u"\"" + shown + u"\"";
}

bool IsWebAddress(const UnicodeString& name) {
  const UnicodeString lower = LowerCase(name);
  return lower.starts_with(u"http://") || lower.starts_with(u"https://");
}

}  // namespace

std::vector<UnicodeString> ZqMissingPictures(TZqCustomRtfEdit& Editor) {
  TZqTextObjList list;
  Editor.TextObjectsGetList(list, zqobjImage, true);
  std::vector<UnicodeString> names;
  // A picture the document shows in several places is named once.
  std::set<UnicodeString> named;
  for (int32_t i = 0; i < list.Count(); ++i) {
    TZqTextObj* obj = list.GetAItem(i);
    if (obj != nullptr && obj->ObjRef() == nullptr && !obj->Source().empty() &&
        named.insert(obj->Source()).second) {
      names.push_back(obj->Source());
    }
  }
  return names;
}

UnicodeString ZqMissingPicturesText(const std::vector<UnicodeString>& Names) {
  if (Names.empty()) return {};
  const size_t count = Names.size();
  UnicodeString text = count == 1 ? UnicodeString(u"A picture the document links to could not be found: ")
                                  : IntToStr(static_cast<int64_t>(count)) +
                                        u" pictures the document links to could not be found: ";
  const size_t told = std::min(count, kNamesTold);
  for (size_t i = 0; i < told; ++i) {
    if (i > 0) text += i + 1 == told && told == count ? u" and " : u", ";
    text += Shown(Names[i]);
  }
  if (count > told) text += u" and " + IntToStr(static_cast<int64_t>(count - told)) + u" more";
  text += count == 1 ? u".\nIt shows as an empty frame." : u".\nThey show as empty frames.";
  if (std::any_of(Names.begin(), Names.end(), IsWebAddress)) {
    text += u" Pictures on the web are not fetched.";
  }
  return text;
}
