/*
 * Reads one markup tag or comment from a text reader, starting just after the "<", and answers
 * questions about its parameters. The raw units of a name or value are gathered first and then
 * decoded in one go. Parameter names go in lower case into FParamNames, while the values, quotes
 * included, become the lines of the object itself; the same index ties a name to its value, so
 * both must grow together. Comment text is kept in those lines too, but without names. Lookups by
 * name compare in lower case and hand out copies of the value without its quotes.
 */
#include "source/model/ZqCustomHTMLTag.h"

#include <atomic>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextStyle.h"

// Gets an entity name in UTF-8, without "&" and ";", and returns its code point; a result of 0 or
// less means unknown. While it is null, NormalizedParamString resolves only the NUL reference.
TZqEntityHook ZqEntityHook = nullptr;

namespace {

inline bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

// Tag names are cut off here: a name that reaches this length is no name.
constexpr size_t kMaxTagName = 50;
// Unlike a tag name, a parameter name that reaches this length is kept, and further name
// characters start another parameter.
constexpr size_t kMaxParamName = 50;
// A comment is kept in lines of this length.
constexpr size_t kCommentLine = 999;
// Entity names longer than this are text, not references.
constexpr size_t kMaxEntityName = 32;

// The end of input is negative and so no blank; NUL counts as one.
inline bool IsBlank(int32_t c) { return c >= 0 && c <= 32; }

// Raw input units of one name or value, decoded when complete.
class TRawText {
public:
  // For byte input each unit holds one byte, 0 to 255, which lets Decode narrow the units back to
  // bytes without loss.
  void Push(int32_t c) { FUnits.push_back(static_cast<char16_t>(c)); }
  // Bytes as Push takes them one by one.
  void PushBytes(std::string_view bytes) {
    const size_t at = FUnits.size();
    FUnits.resize(at + bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
      // The step through uint8_t stops sign extension: where char is signed, byte 0xC3 would
      // otherwise become 0xFFC3 instead of 0x00C3.
      FUnits[at + i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]));
    }
  }
  bool Empty() const { return FUnits.empty(); }
  size_t Size() const { return FUnits.size(); }
  char16_t Back() const { return FUnits.back(); }
  void PopBack() { FUnits.pop_back(); }
  bool EndsWith(std::u16string_view tail) const {
    return FUnits.size() >= tail.size() && FUnits.compare(FUnits.size() - tail.size(), tail.size(), tail) == 0;
  }
  void Clear() { FUnits.clear(); }
  // The text: UTF-16 input as it is; bytes as UTF-8 or in the system code page.
  UnicodeString Decode(const TZqCustomTextReader& src, bool utf8) const {
    if (src.FOptUnicode) return FUnits;
    // Names and values are nearly always plain ASCII, which both byte
    // encodings keep as it is.
    if (AllAscii() && (utf8 || AnsiPageKeepsAscii())) return FUnits;
    std::string bytes(FUnits.begin(), FUnits.end());
    return utf8 ? Utf8Decode(bytes) : CodePageToUnicode(CP_ACP, bytes);
  }
  // Like Decode, but may give the buffer away instead of copying it, so the content must not be
  // used afterwards.
  UnicodeString DecodeMoving(const TZqCustomTextReader& src, bool utf8) {
    if (src.FOptUnicode || (AllAscii() && (utf8 || AnsiPageKeepsAscii()))) {
      return std::move(FUnits);
    }
    return Decode(src, utf8);
  }

private:
  bool AllAscii() const {
    for (const char16_t c : FUnits) {
      if (c >= 0x80) return false;
    }
    return true;
  }
  // Whether the system code page reads the bytes below 0x80 as ASCII (all
  // but a few exotic pages do); asked again when the page changes.
  static bool AnsiPageKeepsAscii() {
    // Page and answer share one word, so a relaxed load can't mix the answer of one page with the
    // number of another. Threads that race here just do the same test twice. The page is stored
    // plus one so that the initial 0 matches no page: page 1252 is kept as 1253 in the high half.
    static std::atomic<uint64_t> known{0};  // page + 1 in the high half, answer in bit 0
    const uint32_t page = GetACP();
    const uint64_t k = known.load(std::memory_order_relaxed);
    if ((k >> 32) == uint64_t{page} + 1) return (k & 1) != 0;
    std::string ascii(128, '\0');
    UnicodeString same(128, u'\0');
    for (int i = 0; i < 128; ++i) {
      ascii[static_cast<size_t>(i)] = static_cast<char>(i);
      same[static_cast<size_t>(i)] = static_cast<char16_t>(i);
    }
    bool keeps = false;
    // A page that can't be converted counts as not keeping ASCII, which sends Decode through the
    // real conversion.
    try {
      keeps = CodePageToUnicode(CP_ACP, ascii) == same;
    } catch (const Exception&) {
      keeps = false;
    }
    known.store(((uint64_t{page} + 1) << 32) | (keeps ? 1u : 0u), std::memory_order_relaxed);
    return keeps;
  }

  UnicodeString FUnits;
};

bool Utf8Input(const TZqCustomTextReader& src) { return src.FOptUTF8 || src.FNowUTF8; }

// Names and values are nearly always plain ASCII: those are lowered here,
// anything else goes through the full case mapping.
UnicodeString LowerName(UnicodeString text) {
  for (char16_t& c : text) {
    if (c >= 0x80) return WideLowerCase(text);
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return text;
}

// Whether a name kept in lower case is prefix and name together, case
// ignored, as LowerName(prefix + name) == lowercase tells; plain ASCII is
// compared in place.
bool SameLowerName(const UnicodeString& lowercase, std::u16string_view prefix,
                   std::u16string_view name) {
  if (lowercase.size() != prefix.size() + name.size()) {
    // Lowering keeps the length of ASCII text; other text may change it.
    bool ascii = true;
    for (const char16_t c : prefix) ascii = ascii && c < 0x80;
    for (const char16_t c : name) ascii = ascii && c < 0x80;
    if (ascii) return false;
  }
  size_t at = 0;
  for (const std::u16string_view part : {prefix, name}) {
    for (char16_t c : part) {
      if (c >= 0x80 || at >= lowercase.size()) {
        UnicodeString full(prefix);
        full.append(name);
        return LowerName(std::move(full)) == lowercase;
      }
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      if (c != lowercase[at]) {
        // A later unit above ASCII lowers the whole text another way.
        for (const char16_t d : prefix) {
          if (d >= 0x80) return LowerName(UnicodeString(prefix) + UnicodeString(name)) == lowercase;
        }
        for (const char16_t d : name) {
          if (d >= 0x80) return LowerName(UnicodeString(prefix) + UnicodeString(name)) == lowercase;
        }
        return false;
      }
      ++at;
    }
  }
  return at == lowercase.size();
}

}  // namespace

TZqCustomHTMLTag::TZqCustomHTMLTag() = default;

TZqCustomHTMLTag::TZqCustomHTMLTag(const UnicodeString& aName, TZqCustomHTMLTagTyp aTyp)
    : FTyp(aTyp) {
  SetName(aName);
}

TZqCustomHTMLTag::TZqCustomHTMLTag(TZqCustomTextReader& Source) { ReadCreate(Source); }

TZqCustomHTMLTag::~TZqCustomHTMLTag() = default;

void TZqCustomHTMLTag::DefineXMLNamespace(const UnicodeString&, const UnicodeString&) {}

// Expects the "<" to be consumed already. The first character decides FTyp, then come the name and
// the parameters. When no usable name follows, FTyp is zqXMLUndefined and the reader stands right
// after the "<" again, so the caller can go on from there. Earlier names and lines are not
// cleared, so an object that is used again needs Reset first.
void TZqCustomHTMLTag::ReadCreate(TZqCustomTextReader& Source) {
  FTyp = zqXMLUndefined;
  // Asked once, so the name and all parameters are decoded the same way.
  const bool utf8 = Utf8Input(Source);
  // Units read after "<" before the name starts ("/", "?" or "!").
  int32_t lead = 0;
  int32_t c = Source.NextChar();
  if (c == '!') {
    FTyp = zqXMLComment;
    const int32_t c1 = Source.NextChar();
    const int32_t c2 = c1 < 0 ? -1 : Source.NextChar();
    if (c1 == '[') {
      // After "![" each unit up to ">" becomes a line of its own, following the "[" line: "if"
      // gives the three lines "[", "i" and "f". FTyp stays zqXMLComment.
      Add(u"[");
      if (c2 == '>') return;
      if (c2 < 0) return;
      TRawText one;
      for (int32_t ch = c2; ch >= 0 && ch != '>'; ch = Source.NextChar()) {
        one.Clear();
        one.Push(ch);
        Add(one.Decode(Source, utf8));
      }
      return;
    }
    if (c1 == '-' && c2 == '-') {
      TRawText text;
      for (;;) {
        const int32_t ch = Source.NextChar();
        if (ch < 0) break;
        // A ">" ends the comment only right after two dashes, which are in the text by then and
        // have to come off again. The end of input ends it as well, and the text read so far is
        // kept.
        if (ch == '>' && text.EndsWith(u"--")) {
          text.PopBack();
          text.PopBack();
          break;
        }
        text.Push(ch);
      }
      const UnicodeString all = text.Decode(Source, utf8);
      if (all.empty()) return;
      size_t start = 0;
      // Exactly 999 units still make one line; 2000 units give lines of 999, 999 and 2.
      while (all.size() - start > kCommentLine) {
        Add(all.substr(start, kCommentLine));
        start += kCommentLine;
      }
      const UnicodeString last = all.substr(start);
      // Case is ignored but nothing else: a blank beside the word leaves the tag an ordinary
      // comment.
      if (SameText(last, u"startfragment")) FTyp = zqXMLStartFragment;
      else if (SameText(last, u"endfragment")) FTyp = zqXMLEndFragment;
      Add(last);
      return;
    }
    // "<!NAME ...>": the name starts right after "!".
    Source.StepBack((c1 < 0 ? 0 : 1) + (c2 < 0 ? 0 : 1));
    FTyp = zqXMLOpeningTag;
    lead = 1;
  } else if (c == '/') {
    FTyp = zqXMLClosingTag;
    lead = 1;
  } else if (c == '?') {
    FTyp = zqXMLParams;
    lead = 1;
  } else {
    FTyp = zqXMLOpeningTag;
    if (c >= 0) Source.StepBack(1);
  }

  // The name. Bytes in memory go in one piece as far as they are name
  // bytes (short of the longest name, which the loop below refuses).
  TRawText name;
  if (!Source.FOptUnicode) {
    const std::string_view bytes = Source.AvailableBytes();
    size_t n = 0;
    while (n < bytes.size() && n < kMaxTagName - 1) {
      const auto b = static_cast<uint8_t>(bytes[n]);
      if (b <= 32 || b == '!' || b == '/' || b == '>' || b == '\\') break;
      ++n;
    }
    name.PushBytes(bytes.substr(0, n));
    Source.SkipAvailable(n);
  }
  // Takes over where the bytes in memory ended, or reads the whole name from UTF-16 input. The
  // character that ends the name is consumed and stays in c, which decides below how the tag goes
  // on.
  for (;;) {
    c = Source.NextChar();
    if (IsBlank(c) || c < 0 || c == '!' || c == '/' || c == '>' || c == '\\') break;
    name.Push(c);
    if (name.Size() >= kMaxTagName) {
      FTyp = zqXMLUndefined;
      // With a leading "/" and 50 units of name this steps back 51, to just after the "<".
      Source.StepBack(static_cast<int32_t>(name.Size()) + lead);
      return;
    }
  }
  if (name.Empty()) {
    // Back to just after "<", the "/", "?" or "!" included.
    FTyp = zqXMLUndefined;
    // The character that ended the empty name was consumed too and goes back, unless it was the
    // end of input.
    Source.StepBack((c >= 0 ? 1 : 0) + lead);
    return;
  }
  SetName(name.DecodeMoving(Source, utf8));
  if (c == '/') {
    FTyp = zqXMLClosedTag;
    c = Source.NextChar();
  }
  // Parameters need a blank after the name or after its slash. For "br/" followed by ">", c is the
  // ">" here and the tag is complete.
  if (!IsBlank(c) || c < 0) return;

  // The parameters; c is the character in hand.
  auto store = [&](TRawText& pname, TRawText& value) {
    // Decoding may move the units out, so neither buffer may be used after store; the loop makes
    // new ones in each round.
    UnicodeString n = pname.DecodeMoving(Source, utf8);
    UnicodeString v = value.DecodeMoving(Source, utf8);
    // Tested before the name is lowered, so the prefix keeps its case: xmlns:V="u" reports V and
    // u. Only the reported copy loses its double quotes, the stored value keeps them.
    if (Source.fXMLExpectPrefix && n.size() > 6 && n.compare(0, 6, u"xmlns:") == 0) {
      UnicodeString uri = v;
      if (!uri.empty() && uri.front() == u'"') uri.erase(0, 1);
      if (!uri.empty() && uri.back() == u'"') uri.pop_back();
      DefineXMLNamespace(n.substr(6), uri);
    }
    // One name for each added line, even when the value is empty; otherwise the indexes of names
    // and values would drift apart.
    FParamNames.push_back(LowerName(std::move(n)));
    Add(v);
  };
  auto isNameChar = [&](int32_t ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '-' ||
           (ch == ':' && Source.fXMLExpectPrefix);
  };
  c = Source.NextChar();
  // Each round starts with c read but not yet used. A branch that continues has to leave it that
  // way, or a character is lost or the loop stops advancing.
  for (;;) {
    while (c > 0 && c <= 32) c = Source.NextChar();
    if (c <= 0) return;  // NUL or end of input
    TRawText pname;
    if (isNameChar(c) && !Source.FOptUnicode) {
      // The name's bytes in memory in one piece, as the loop takes them.
      pname.Push(c);
      const std::string_view bytes = Source.AvailableBytes();
      // The character pushed above counts too, so at most 49 bytes join it to make 50.
      size_t n = 0;
      while (n < bytes.size() && n + 1 < kMaxParamName && isNameChar(static_cast<uint8_t>(bytes[n]))) ++n;
      pname.PushBytes(bytes.substr(0, n));
      Source.SkipAvailable(n);
      c = Source.NextChar();
    }
    while (isNameChar(c) && pname.Size() < kMaxParamName) {
      pname.Push(c);
      c = Source.NextChar();
    }
    while (c > 0 && c <= 32) c = Source.NextChar();
    // Tells a name with "=" from a bare one. Blanks are allowed on both sides of the "="; without
    // it, the character in hand belongs to the next parameter and not to a value.
    bool hasValue = false;
    if (c == '=') {
      hasValue = true;
      c = Source.NextChar();
      while (c > 0 && c <= 32) c = Source.NextChar();
    }
    TRawText value;
    bool unquoted = false;
    // These end the tag only when ">" comes next. Otherwise they begin a value, as in href=/a, or
    // merely separate two parameters, as in a/b.
    if (c == '/' || c == '?') {
      const int32_t mark = c;
      c = Source.NextChar();
      if (c == '>') {
        if (mark == '/') FTyp = zqXMLClosedTag;
        if (!pname.Empty()) store(pname, value);
        return;
      }
      if (hasValue) {
        value.Push(mark);
        unquoted = true;
      } else if (pname.Empty()) {
        continue;  // a stray character between parameters
      } else {
        store(pname, value);
        continue;
      }
    } else if (c == '[') {
      c = Source.NextChar();
      if (c == '[') {
        // Bracketed value: brackets nest; in a run of an odd number of
        // brackets the first is text and the others pair up.
        int32_t depth = 1;
        // The opening pair is consumed and depth is 1. From [[a[[b]]c]] the value is a[[b]]c: the
        // inner pairs raise depth to 2 and lower it to 1 and are kept, while the last pair brings
        // it to 0 and is dropped. Three closing brackets after an "a" give the value "a]".
        c = Source.NextChar();
        while (c >= 0) {
          if (c == '[' || c == ']') {
            const int32_t br = c;
            int32_t run = 0;
            while (c == br) {
              ++run;
              c = Source.NextChar();
            }
            if (run % 2 == 1) {
              value.Push(br);
              --run;
            }
            bool closed = false;
            while (run > 0) {
              if (br == '[') {
                ++depth;
              } else if (--depth == 0) {
                closed = true;
                break;
              }
              value.Push(br);
              value.Push(br);
              run -= 2;
            }
            if (closed) {
              // The whole run and the character after it have been read. With [[a]]]] before ">",
              // run is 4, 2 remain after the closing pair, and the ">" makes 3 to step back, so c
              // becomes the first leftover bracket.
              run -= 2;
              // Brackets after the closing pair belong to what follows.
              if (c >= 0) ++run;
              if (run > 0) Source.StepBack(run);
              c = Source.NextChar();
              break;
            }
            continue;
          }
          value.Push(c);
          c = Source.NextChar();
        }
        store(pname, value);
        continue;
      }
      if (hasValue) {
        // A single bracket is ordinary text, so x=[a] has the value "[a]".
        value.Push('[');
        unquoted = true;
      } else if (pname.Empty()) {
        continue;
      } else {
        store(pname, value);
        continue;
      }
    } else if (c == '>' || c <= 0) {
      if (!pname.Empty() || hasValue) store(pname, value);
      return;
    } else if (hasValue && IsQuote(static_cast<char16_t>(c))) {
      const int32_t quote = c;
      // The quotes stay part of the value and are removed only when it is asked for. A ">" between
      // them is plain text.
      value.Push(c);
      if (!Source.FOptUnicode) {
        // Up to the closing quote in one piece, when it is in memory.
        const std::string_view bytes = Source.AvailableBytes();
        const size_t end = bytes.find(static_cast<char>(quote));
        const size_t n = end == std::string_view::npos ? bytes.size() : end;
        value.PushBytes(bytes.substr(0, n));
        Source.SkipAvailable(n);
      }
      // Without a closing quote the value runs to the end of input and is stored with its opening
      // quote only.
      for (c = Source.NextChar(); c >= 0 && c != quote; c = Source.NextChar()) value.Push(c);
      if (c >= 0) {
        value.Push(c);
        c = Source.NextChar();
      }
      store(pname, value);
      continue;
    } else if (hasValue) {
      unquoted = true;
    } else {
      if (pname.Empty()) {
        c = Source.NextChar();  // a stray character between parameters
        continue;
      }
      store(pname, value);
      continue;
    }
    if (unquoted) {
      while (c > 32 && c != '>') {
        value.Push(c);
        c = Source.NextChar();
      }
      if (c == '>') {
        // A "/" or "?" right before the ">" belongs to the tag, not to the value: size=3/ followed
        // by ">" gives the value 3 and a closed tag.
        if (!value.Empty() && value.Back() == u'/') {
          value.PopBack();
          FTyp = zqXMLClosedTag;
        } else if (!value.Empty() && value.Back() == u'?') {
          value.PopBack();
        }
        store(pname, value);
        return;
      }
      store(pname, value);
    }
  }
}

// Empties names and lines together and drops everything kept about the tag, so that ReadCreate can
// fill the object again.
void TZqCustomHTMLTag::Reset() {
  Clear();
  FParamNames.clear();
  FName.clear();
  FNameLowercase.clear();
  FTyp = zqXMLUndefined;
  FSavePar = nullptr;
  FSavedLevel = 0;
  FElementCode = 0;
}

// Keeps FNameLowercase in step with FName and sets FElementCode to 0, so a code has to be set
// after the name.
void TZqCustomHTMLTag::SetName(const UnicodeString& name) {
  FElementCode = 0;
  FName = name;
  FNameLowercase = LowerName(name);
}

void TZqCustomHTMLTag::SetName(UnicodeString&& name) {
  FElementCode = 0;
  FName = std::move(name);
  // Lowered in the room the last name left.
  FNameLowercase.assign(FName);
  for (char16_t& c : FNameLowercase) {
    if (c >= 0x80) {
      // The partly lowered copy is discarded and the whole name goes through the full mapping.
      FNameLowercase = WideLowerCase(FName);
      return;
    }
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
}

void TZqCustomHTMLTag::AddParam(const UnicodeString& paramName, const UnicodeString& paramValue) {
  FParamNames.push_back(LowerName(paramName));
  Add(paramValue);
}

int32_t TZqCustomHTMLTag::ParamIndex(const UnicodeString& paramName) const {
  return ParamIndex(std::u16string_view(), paramName);
}

// Works only because stored names are already in lower case. With duplicate names the first one
// wins; -1 means not found, which the lookups by index take as missing.
int32_t TZqCustomHTMLTag::ParamIndex(std::u16string_view prefix, std::u16string_view paramName) const {
  for (size_t i = 0; i < FParamNames.size(); ++i) {
    if (SameLowerName(FParamNames[i], prefix, paramName)) return static_cast<int32_t>(i);
  }
  return -1;
}

UnicodeString TZqCustomHTMLTag::ParamName(int32_t index) const {
  if (index < 0 || index >= ParamCount()) return UnicodeString();
  return FParamNames[static_cast<size_t>(index)];
}

// Gives name=value with the quotes as they were read. Both counts are checked, since comment lines
// have no names.
UnicodeString TZqCustomHTMLTag::Params(int32_t index) const {
  if (index < 0 || index >= ParamCount() || index >= Count()) return UnicodeString();
  return FParamNames[static_cast<size_t>(index)] + u"=" + Strings(index);
}

// Two passes take off nested quotes: a font name in single quotes inside double quotes comes out
// bare, where ParamString would leave the single ones. Each end is tested by itself, so an
// unmatched quote goes too.
UnicodeString TZqCustomHTMLTag::ParamStringValue(int32_t index) const {
  if (index < 0 || index >= Count()) return UnicodeString();
  UnicodeString value = Strings(index);
  for (int pass = 0; pass < 2; ++pass) {
    if (!value.empty() && IsQuote(value.front())) value.erase(0, 1);
    if (!value.empty() && IsQuote(value.back())) value.pop_back();
  }
  return value;
}

// The default covers a missing parameter, index -1 included, as well as text that is no integer.
int32_t TZqCustomHTMLTag::ParamValue(int32_t index, int32_t defaultValue) const {
  if (index < 0 || index >= Count()) return defaultValue;
  return StrToIntDef(ParamStringValue(index), defaultValue);
}

int32_t TZqCustomHTMLTag::ParamValue(const UnicodeString& paramName, int32_t defaultValue) const {
  return ParamValue(ParamIndex(paramName), defaultValue);
}

UnicodeString TZqCustomHTMLTag::ParamString(const UnicodeString& paramName,
                                            const UnicodeString& defaultValue) const {
  const int32_t i = ParamIndex(paramName);
  if (i < 0 || i >= Count()) return defaultValue;
  UnicodeString value = Strings(i);
  if (!value.empty() && IsQuote(value.front())) value.erase(0, 1);
  if (!value.empty() && IsQuote(value.back())) value.pop_back();
  return value;
}

// Ignores case. A missing parameter reads as empty text and therefore equals an empty paramValue.
bool TZqCustomHTMLTag::ParamEqual(const UnicodeString& paramName, const UnicodeString& paramValue) const {
  return LowerName(ParamString(paramName, UnicodeString())) == LowerName(paramValue);
}

// A missing parameter, or a value such as "yes", is neither true here nor false in
// ParamEqualsFalse, so one is not the negation of the other.
bool TZqCustomHTMLTag::ParamEqualsTrue(const UnicodeString& paramName) const {
  const UnicodeString v = LowerName(ParamString(paramName, UnicodeString()));
  return v == u"1" || v == u"true";
}

bool TZqCustomHTMLTag::ParamEqualsFalse(const UnicodeString& paramName) const {
  const UnicodeString v = LowerName(ParamString(paramName, UnicodeString()));
  return v == u"0" || v == u"false";
}

// Returns the index of the matching entry, compared with case. Without exceptions, 0 also stands
// for a missing parameter or an unknown value.
int32_t TZqCustomHTMLTag::ParamStringInArray(const UnicodeString& paramName,
                                             const std::vector<UnicodeString>& strings,
                                             bool exceptionIfNotFound, int32_t offset) const {
  const int32_t i = ParamIndex(paramName);
  if (i < 0) {
    if (exceptionIfNotFound) {
      throw Exception(Format(u"Param %s not found in <%s>!", {paramName, FName}));
    }
    return 0;
  }
  const UnicodeString value = ParamStringValue(i);
  const int32_t n = static_cast<int32_t>(strings.size());
  // The search starts after offset: -1 includes entry 0, while 0 skips it, which leaves the result
  // 0 to mean not found.
  for (int32_t k = std::max(offset + 1, 0); k < n; ++k) {
    if (strings[static_cast<size_t>(k)] == value) return k;
  }
  if (exceptionIfNotFound) {
    throw Exception(Format(u"Param %s in <%s> has unexpected value %s!", {paramName, FName, value}));
  }
  return 0;
}

// Resolves entities and percent escapes in one pass from left to right, so their results are not
// read again. The default value goes through the same steps as a value from the tag.
AnsiString TZqCustomHTMLTag::NormalizedParamString(const UnicodeString& paramName,
                                                   const UnicodeString& defaultValue, bool noUTF8) const {
  const UnicodeString text = ParamString(paramName, defaultValue);
  if (text.empty()) return AnsiString();
  auto hexValue = [](char16_t ch) -> int32_t {
    if (ch >= u'0' && ch <= u'9') return ch - u'0';
    if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
    return -1;
  };
  UnicodeString out;
  out.reserve(500);
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const char16_t ch = text[i];
    if (ch == u'&') {
      // Handled apart from the hook, whose result 0 means an unknown name.
      if (text.compare(i, 4, u"&#0;") == 0) {
        out.push_back(u'\0');
        i += 4;
        continue;
      }
      size_t end = text.find(u';', i + 1);
      // Without a ";" the rest of the text is tried as the name; if it is known, the text ends
      // there.
      const size_t stop = end == UnicodeString::npos ? n : end;
      const size_t len = stop - i - 1;
      int32_t code = 0;
      if (len > 0 && len <= kMaxEntityName && ZqEntityHook != nullptr) {
        code = ZqEntityHook(Utf8Encode(std::u16string_view(text).substr(i + 1, len)));
      }
      if (code > 0) {
        AppendCodePoint(out, static_cast<char32_t>(code));
        i = end == UnicodeString::npos ? n : end + 1;
      } else {
        // Only the "&" is copied; the characters after it take their normal way through the loop.
        out.push_back(ch);
        ++i;
      }
      continue;
    }
    if (ch == u'%') {
      if (i + 1 >= n) {
        out.push_back(ch);
        ++i;
        continue;
      }
      const char16_t next = text[i + 1];
      if (next == u'%') {
        out.push_back(u'%');
        i += 2;
        continue;
      }
      if (i + 2 < n && hexValue(next) >= 0 && hexValue(text[i + 2]) >= 0) {
        // Each escape gives one unit from 0 to 255: %41 is 4 * 16 + 1 = 65, the letter A. Escapes
        // in sequence are not joined into one UTF-8 character.
        out.push_back(static_cast<char16_t>(hexValue(next) * 16 + hexValue(text[i + 2])));
        i += 3;
        continue;
      }
      // Before anything else the "%" is dropped and the next unit copied as it is, so 5%x gives 5x
      // and an "&" after "%" starts no entity.
      out.push_back(next);
      i += 2;
      continue;
    }
    out.push_back(ch);
    ++i;
  }
  if (noUTF8) return UnicodeToCodePage(CP_ACP, out);
  return ZqTextToStyleString(out);
}
