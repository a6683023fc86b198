#include "source/formats/common/ZqFieldCodes.h"

#include "platform/rtl/strutils.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == 9 || c == 10 || c == 13; }

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Digits, with a sign before them or not: a place may lie left of or above
// what it is measured from, and the writers write it so.
bool IsNumber(const UnicodeString& text) {
  const size_t start = !text.empty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
  if (text.size() <= start) return false;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
  }
  return true;
}

// A quoted argument as an instruction writes it: a quotation mark or
// backslash inside is escaped by a backslash.
UnicodeString QuotedArgument(const UnicodeString& text) {
  UnicodeString out = u"\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') out += u'\\';
    out += c;
  }
  return out + u'"';
}

// One argument of an instruction: as written, and what it says.
struct TArgument {
  UnicodeString Written;
  UnicodeString Text;
  bool Quoted = false;
};

std::vector<TArgument> Arguments(const UnicodeString& text) {
  std::vector<TArgument> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    const size_t start = i;
    TArgument a;
    if (text[i] == u'"') {
      a.Quoted = true;
      for (++i; i < text.size() && text[i] != u'"'; ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() &&
            (text[i + 1] == u'"' || text[i + 1] == u'\\')) {
          ++i;
        }
        a.Text += text[i];
      }
      if (i < text.size()) {
        ++i;
      } else {
        // A quotation mark that never closes takes the rest of the
        // instruction, and the blanks that end it are none of its text.
        // Kept with a closing mark, so that what is written after it (a
        // picture's size) stays out of it when the field is read again.
        while (!a.Text.empty() && IsBlank(a.Text.back())) a.Text.pop_back();
        a.Written = QuotedArgument(a.Text);
        out.push_back(std::move(a));
        break;
      }
    } else {
      // A word ends at a blank, and where a quoted argument follows it
      // without one.
      for (; i < text.size() && !IsBlank(text[i]) && text[i] != u'"'; ++i) {
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'\\') ++i;
        a.Text += text[i];
      }
    }
    a.Written = text.substr(start, i - start);
    out.push_back(std::move(a));
  }
  return out;
}

// A switch is a backslash and a letter or a sign; two backslashes begin a
// name.
bool IsSwitch(const TArgument& a) {
  return !a.Quoted && a.Written.size() >= 2 && a.Written[0] == u'\\' && a.Written[1] != u'\\';
}

// The switches of an included picture that take a value: the converter,
// the general formats, and the size and place this system writes. Any
// other switch takes none, so that an unknown one never takes the name.
enum class TValueKind { None, Any, Number };

TValueKind ValueKindOf(const UnicodeString& key) {
  if (key == u"c" || key == u"*" || key == u"@" || key == u"#") return TValueKind::Any;
  if (key == u"w" || key == u"h" || key == u"pm" || key == u"px" || key == u"py" ||
      key == u"pw") {
    return TValueKind::Number;
  }
  return TValueKind::None;
}

}  // namespace

UnicodeString TOCSourceOf(UnicodeString switches) {
  for (size_t at = switches.find(u"\\h"); at != UnicodeString::npos; at = switches.find(u"\\h")) {
    // With the blank after it, so that none is left doubled.
    switches.erase(at, at + 2 < switches.size() && switches[at + 2] == u' ' ? 3 : 2);
  }
  return Trim(switches);
}

TZqIncludedPictureArguments ZqIncludedPictureArguments(const UnicodeString& text) {
  TZqIncludedPictureArguments result;
  const std::vector<TArgument> args = Arguments(text);
  bool named = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const TArgument& a = args[i];
    if (!IsSwitch(a)) {
      // Arguments after the name say nothing of the picture.
      if (!named) result.FileName = a.Text;
      named = true;
      continue;
    }
    TZqFieldSwitch s;
    size_t end = 2;
    if (IsLetter(a.Written[1])) {
      while (end < a.Written.size() && IsLetter(a.Written[end])) ++end;
    }
    s.Key = LowerCase(a.Written.substr(1, end - 1));
    s.Value = a.Written.substr(end);
    s.Written = a.Written;
    const TValueKind kind = ValueKindOf(s.Key);
    if (kind != TValueKind::None && s.Value.empty() && i + 1 < args.size() &&
        !IsSwitch(args[i + 1]) && (kind == TValueKind::Any || IsNumber(args[i + 1].Text))) {
      ++i;
      s.Value = args[i].Text;
      s.Written += u" " + args[i].Written;
    }
    result.Switches.push_back(std::move(s));
  }
  return result;
}
