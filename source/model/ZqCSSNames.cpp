#include "source/model/ZqCSSNames.h"

#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"

namespace {

// Selector parts after a cut keep at most this many characters.
constexpr size_t kMaxSelectorRest = 255;

bool IsAsciiAlnum(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsBlank(char16_t c) { return c <= 32; }

}  // namespace

bool ZQCSS::ParseName(const UnicodeString& input, UnicodeString& aNameSpace, UnicodeString& aClass,
                      UnicodeString& aName, UnicodeString& aID) {
  bool result = true;
  aClass.clear();
  aName.clear();
  aID.clear();
  size_t from = 0;
  size_t to = input.size();
  while (from < to && IsBlank(input[from])) ++from;
  while (to > from && IsBlank(input[to - 1])) --to;
  const std::u16string_view text(input.data() + from, to - from);
  size_t pos = 0;
  const size_t colon = text.find(u':');
  if (colon != std::u16string_view::npos) {
    aNameSpace = UnicodeString(text.substr(0, colon));
    if (aNameSpace.find_first_of(u"#.") != UnicodeString::npos) result = false;
    pos = colon + 1;
  } else {
    aNameSpace.clear();
  }
  while (pos < text.size()) {
    UnicodeString* target = &aClass;
    if (text[pos] == u'.') {
      target = &aName;
      ++pos;
    } else if (text[pos] == u'#') {
      target = &aID;
      ++pos;
    }
    const size_t end = std::min(text.find_first_of(u".#", pos), text.size());
    *target = UnicodeString(text.substr(pos, end - pos));
    for (char16_t c : *target) {
      if (!IsAsciiAlnum(c)) result = false;
    }
    pos = end;
  }
  return result;
}

bool ZQCSS::SplitName(const UnicodeString& input, UnicodeString& name1, UnicodeString& name2) {
  const size_t dash = input.find(u'-');
  if (dash == UnicodeString::npos) {
    name1 = input;
    name2.clear();
  } else {
    name1 = input.substr(0, dash);
    name2 = input.substr(dash + 1);
  }
  return true;
}

namespace {

// Reads one rule from pos: the selector, and after "{" the body, up to the
// closing brace outside quotes and comments (consumed) or the end.
bool ReadRule(const UnicodeString& s, size_t& pos, UnicodeString& selector, UnicodeString& body) {
  bool wellFormed = true;
  bool inBody = false;
  char16_t quote = 0;
  // Inside url(...) two slashes belong to an address, not to a comment.
  bool inUrl = false;
  const size_t n = s.size();
  while (pos < n) {
    const char16_t c = s[pos];
    if (quote == 0) {
      if (c == u')') {
        inUrl = false;
      } else if ((c == u'(') && pos >= 3 && SameText(s.substr(pos - 3, 3), u"url")) {
        inUrl = true;
      }
    }
    if (quote != 0) {
      if (c == u'\n') {
        // A line break ends a quoted run that was never closed.
        quote = 0;
        wellFormed = false;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == u'/' && pos + 1 < n && s[pos + 1] == u'/' && !inUrl) {
      while (pos < n && s[pos] != u'\n') ++pos;
      continue;
    } else if (c == u'/' && pos + 1 < n && s[pos + 1] == u'*') {
      // A comment separates what stands on either side of it: between two
      // words it leaves a blank.
      const size_t close = s.find(u"*/", pos + 2);
      pos = close == UnicodeString::npos ? n : close + 2;
      UnicodeString& part = inBody ? body : selector;
      auto separator = [](char16_t ch) {
        return ch <= u' ' || ch == u';' || ch == u':' || ch == u',' || ch == u'{' || ch == u'}';
      };
      if (!part.empty() && !separator(part.back()) && pos < n && !separator(s[pos])) part += u' ';
      continue;
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u'}') {
      ++pos;
      break;
    }
    if (c == u'{') {
      if (inBody) {
        wellFormed = false;
      } else {
        inBody = true;
      }
      ++pos;
      continue;
    }
    (inBody ? body : selector) += c;
    ++pos;
  }
  return wellFormed;
}

// "@media" blocks nest at most this deep; deeper ones are skipped.
constexpr int32_t kMaxMediaDepth = 8;
thread_local int32_t gMediaDepth = 0;

// Skips a block from its "{" at pos to its matching "}" (consumed), over
// nested blocks, quotes and comments.
void SkipBlock(const UnicodeString& s, size_t& pos) {
  const size_t n = s.size();
  int32_t depth = 0;
  char16_t quote = 0;
  while (pos < n) {
    const char16_t c = s[pos];
    if (quote != 0) {
      if (c == quote || c == u'\n') quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'/' && pos + 1 < n && s[pos + 1] == u'*') {
      const size_t close = s.find(u"*/", pos + 2);
      pos = close == UnicodeString::npos ? n : close + 2;
      continue;
    } else if (c == u'{') {
      ++depth;
    } else if (c == u'}') {
      if (--depth <= 0) {
        ++pos;
        return;
      }
    }
    ++pos;
  }
}

void DeliverRule(UnicodeString selector, const UnicodeString& body, const ZQCSSSetStyle& callBack) {
  for (size_t comma = selector.find(u','); comma != UnicodeString::npos;
       comma = selector.find(u',')) {
    callBack(selector.substr(0, comma), body, false);
    selector = selector.substr(comma + 1, kMaxSelectorRest);
  }
  if (!Trim(selector).empty()) callBack(selector, body, false);
}

}  // namespace

bool ZQCSS::ParseCSSTable(const UnicodeString& input, TStrings* list,
                          const ZQCSSSetStyle& callBack) {
  if (list != nullptr) list->Clear();
  bool result = true;
  const UnicodeString& s = input;
  const size_t n = s.size();
  size_t pos = 0;
  while (pos < n && IsBlank(s[pos])) ++pos;
  // An opening markup comment around the style sheet.
  if (pos < n && s[pos] == u'<' && n - pos > 4 && (s[pos + 1] == u'!' || s[pos + 2] == u'!')) {
    while (pos < n && (s[pos] == u'<' || s[pos] == u'!' || s[pos] == u'-' || s[pos] == u'/')) {
      ++pos;
    }
  }
  while (pos + 1 < n) {
    while (pos + 1 < n && IsBlank(s[pos])) ++pos;
    if (pos + 1 >= n) break;
    if (s[pos] == u'/' && (s[pos + 1] == u'*' || s[pos + 1] == u'/')) {
      const bool block = s[pos + 1] == u'*';
      size_t end;
      if (block) {
        // The search starts at the opening "*", so "/*/" closes at once.
        const size_t close = s.find(u"*/", pos + 1);
        end = close == UnicodeString::npos ? n : close + 2;
      } else {
        const size_t lineFeed = s.find(u'\n', pos);
        end = lineFeed == UnicodeString::npos ? n : lineFeed;
      }
      const UnicodeString comment = s.substr(pos, end - pos);
      if (callBack) callBack(UnicodeString(), comment, true);
      if (list != nullptr) list->Add((block ? u"*" : u"/") + comment);
      pos = end;
      continue;
    }
    if (s[pos] == u'@') {
      // An at-rule: up to ";" it has no block and is passed over; the rules
      // of an "@media" block are rules of the sheet; other blocks are read
      // as one rule named by the at-rule.
      size_t end = pos;
      while (end < n && s[end] != u'{' && s[end] != u';' && s[end] != u'}') ++end;
      if (end >= n || s[end] != u'{') {
        pos = end < n ? end + 1 : n;
        continue;
      }
      const UnicodeString prelude = WideLowerCase(s.substr(pos + 1, end - pos - 1));
      if (prelude.rfind(u"media", 0) == 0) {
        size_t close = end;
        SkipBlock(s, close);
        const size_t innerEnd = close > end + 1 && s[close - 1] == u'}' ? close - 1 : close;
        if (gMediaDepth < kMaxMediaDepth && innerEnd > end + 1) {
          const UnicodeString inside = s.substr(end + 1, innerEnd - end - 1);
          ++gMediaDepth;
          try {
            if (!ParseCSSTable(inside, nullptr, callBack)) result = false;
            if (list != nullptr) {
              TStringList inner;
              ParseCSSTable(inside, &inner, nullptr);
              for (int32_t i = 0; i < inner.Count(); ++i) list->Add(inner.Strings(i));
            }
          } catch (...) {
            --gMediaDepth;
            throw;
          }
          --gMediaDepth;
        }
        pos = close;
        continue;
      }
    }
    UnicodeString selector;
    UnicodeString body;
    if (!ReadRule(s, pos, selector, body)) result = false;
    if (body.empty()) continue;
    if (list != nullptr) list->Add(u"#" + selector + u"=" + body);
    if (callBack) DeliverRule(selector, body, callBack);
  }
  return result;
}
