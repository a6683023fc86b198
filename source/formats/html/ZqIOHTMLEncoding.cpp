// How the HTML reader settles the encoding of its input, in the order a
// browser uses: byte-order mark, the caller's encoding, a meta charset or
// http-equiv declaration, an XML declaration, then whether the bytes are
// valid UTF-8, else Windows-1252.
#include <algorithm>
#include <string>
#include <string_view>

#include "source/formats/html/ZqIOHTML.h"

namespace {

// Code pages of charset names: an exact name wins, else the first name
// that begins the charset text, so the names stand in ascending order.
struct TCharsetName {
  const char* name;
  int32_t codePage;
};
constexpr TCharsetName kCharsets[] = {
    {"ansi_x3.4-1968", 1252}, {"ansi_x3.4-1986", 1252}, {"ascii", 1252},
    {"big5", 950}, {"chinese", 936}, {"cp1250", 1250}, {"cp1251", 1251}, {"cp1252", 1252},
    {"cp367", 1252}, {"cp819", 1252},
    {"csascii", 1252}, {"csbig5", 950}, {"cseuckr", 949}, {"csgb2312", 936},
    {"csiso2022kr", 50225}, {"csiso58gb231280", 936}, {"csisolatin2", 28592},
    {"csisolatinhebrew", 1255}, {"cskoi8r", 20866}, {"csksc56011987", 949},
    {"csshiftjis", 932}, {"euc-kr", 949}, {"gb2312", 936}, {"gb_2312-80", 936}, {"gbk", 936},
    {"hebrew", 1255}, {"hz-gb-2312", 936}, {"ibm367", 1252}, {"ibm819", 1252},
    {"ibm852", 852}, {"ibm866", 866}, {"iso-2022-kr", 50225}, {"iso-8859-1", 1252},
    {"iso-8859-2", 28592}, {"iso-8859-8", 1255}, {"iso-ir-100", 1252}, {"iso-ir-101", 28592},
    {"iso-ir-138", 1255}, {"iso-ir-149", 949}, {"iso-ir-58", 936}, {"iso-ir-6", 1252},
    {"iso646-us", 1252}, {"iso8859-1", 1252}, {"iso8859-2", 28592}, {"iso_646.irv:1991", 1252},
    {"iso_8859-1", 1252}, {"iso_8859-1:1987", 1252}, {"iso_8859-2", 28592},
    {"iso_8859-2:1987", 28592}, {"iso_8859-8", 1255}, {"iso_8859-8:1988", 1255},
    {"koi8-r", 20866}, {"korean", 949}, {"ks-c-5601", 949}, {"ks-c-5601-1987", 949},
    {"ks_c_5601", 949}, {"ks_c_5601-1987", 949}, {"ks_c_5601-1989", 949}, {"ksc-5601", 949},
    {"ksc5601", 949}, {"ksc_5601", 949}, {"l2", 28592}, {"latin1", 1252}, {"latin2", 28592},
    {"ms_kanji", 932}, {"shift-jis", 932}, {"shift_jis", 932}, {"us", 1252},
    {"us-ascii", 1252}, {"windows-1250", 1250}, {"windows-1251", 1251},
    {"windows-1252", 1252}, {"windows-1253", 1253}, {"windows-1254", 1254},
    {"windows-1256", 1256}, {"windows-1257", 1257}, {"windows-1258", 1258},
    {"windows-874", 874}, {"x-cp1250", 1250}, {"x-cp1251", 1251}, {"x-sjis", 932},
    {"x-x-big5", 950},
};

char Lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f'; }

bool IsCharsetChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' ||
         ch == '.' || ch == ':';
}

// The lower-case value that follows "name" and an optional "=" with blanks
// and quotes around it, from pos on; empty when none.
std::string ValueAfter(std::string_view lower, size_t pos) {
  while (pos < lower.size() && (IsBlank(lower[pos]) || lower[pos] == '=')) ++pos;
  while (pos < lower.size() && (lower[pos] == '"' || lower[pos] == '\'')) ++pos;
  std::string value;
  while (pos < lower.size() && IsCharsetChar(lower[pos]) && value.size() < 40) {
    value.push_back(lower[pos++]);
  }
  return value;
}

std::string Lowered(std::string_view bytes) {
  std::string out(bytes);
  for (char& ch : out) ch = Lower(ch);
  return out;
}

// Bytes looked at for declarations: the head of a page holds them.
constexpr size_t kPrescanBytes = 64 * 1024;

}  // namespace

int32_t ZqHTMLCharsetCodePage(std::string_view charset) {
  std::string text = Lowered(charset);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == ';' || text.back() == '"' ||
                           text.back() == '\'')) {
    text.pop_back();
  }
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '"' || text.front() == '\'')) {
    text.erase(0, 1);
  }
  if (text.empty()) return 0;
  if (text == "utf-8" || text == "utf8" || text == "unicode-1-1-utf-8") return kZqHTMLUTF8;
  for (const TCharsetName& entry : kCharsets) {
    if (text == entry.name) return entry.codePage;
  }
  for (const TCharsetName& entry : kCharsets) {
    if (text.compare(0, std::char_traits<char>::length(entry.name), entry.name) == 0) {
      return entry.codePage;
    }
  }
  return 0;
}

int32_t ZqHTMLDeclaredEncoding(std::string_view bytes) {
  const std::string lower = Lowered(bytes.substr(0, std::min(bytes.size(), kPrescanBytes)));
  // meta tags: <meta charset=x> and <meta http-equiv=... content="...; charset=x">.
  size_t at = 0;
  while ((at = lower.find("<meta", at)) != std::string::npos) {
    const size_t end = lower.find('>', at);
    const std::string_view tag =
        std::string_view(lower).substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t cs = tag.find("charset");
    if (cs != std::string_view::npos) {
      const int32_t codePage = ZqHTMLCharsetCodePage(ValueAfter(tag, cs + 7));
      if (codePage != 0) return codePage;
    }
    if (end == std::string::npos) break;
    at = end;
  }
  // An XML declaration at the start, after blanks.
  size_t start = 0;
  while (start < lower.size() && IsBlank(lower[start])) ++start;
  if (lower.compare(start, 5, "<?xml") == 0) {
    const size_t end = lower.find("?>", start);
    const std::string_view decl = std::string_view(lower).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    const size_t enc = decl.find("encoding");
    if (enc != std::string_view::npos) {
      const int32_t codePage = ZqHTMLCharsetCodePage(ValueAfter(decl, enc + 8));
      if (codePage != 0) return codePage;
    }
  }
  return 0;
}

bool ZqHTMLLooksUTF8(std::string_view bytes, bool mayBeCut) {
  bool nonASCII = false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    // Runs of ASCII eight at a time.
    while (i + 8 <= n) {
      uint64_t word;
      __builtin_memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t more;
    uint32_t value;
    uint32_t minimum;
    if ((c & 0xE0) == 0xC0) {
      more = 1, value = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, value = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, value = c & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (i + more >= n) {
      // The sequence runs past the bytes at hand.
      if (!mayBeCut) return false;
      for (size_t k = i + 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80) return false;
      }
      return nonASCII;
    }
    for (size_t k = 1; k <= more; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      value = (value << 6) | (p[i + k] & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    // Only whole sequences count as signs of UTF-8.
    nonASCII = true;
    i += more + 1;
  }
  return nonASCII;
}
