// Forms made from the pages of an input file: a watermark page draws the
// input page as a form, and in read-only mode each page's content goes to
// the application.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/strutils.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }

// The bytes of a content stream read from the input, at most this many.
constexpr int64_t kCopyLimit = int64_t{1} << 31;

size_t SkipBlanks(std::string_view s, size_t i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  return i;
}

// The text from the "<<" at i to the ">>" that closes it; "" when open.
std::string DictionaryAt(std::string_view s, size_t i) {
  int depth = 0;
  for (size_t j = i; j + 1 < s.size(); ++j) {
    if (s[j] == '<' && s[j + 1] == '<') {
      ++depth;
      ++j;
    } else if (s[j] == '>' && s[j + 1] == '>') {
      ++j;
      if (--depth == 0) return std::string(s.substr(i, j + 1 - i));
    }
  }
  return {};
}

// The object numbers of "n g R" references in an array text (from "[").
std::vector<int32_t> References(std::string_view s) {
  std::vector<int32_t> out;
  size_t i = 1;
  for (;;) {
    i = SkipBlanks(s, i);
    if (i >= s.size() || s[i] == ']') break;
    const size_t n0 = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == n0 || i - n0 > 9) break;
    const int32_t n = std::stoi(std::string(s.substr(n0, i - n0)));
    i = SkipBlanks(s, i);
    const size_t g0 = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == g0) break;
    i = SkipBlanks(s, i);
    if (i >= s.size() || s[i] != 'R') break;
    ++i;
    out.push_back(n);
  }
  return out;
}

// Levels of the page tree searched for inherited resources; a deeper or
// circular chain counts as none.
constexpr int kMaxInheritDepth = 32;

// The numbers of a box "[a b c d]" (at the "["); false when it is not one.
bool BoxNumbers(std::string_view s, double (&v)[4]) {
  size_t i = 1;
  for (double& d : v) {
    i = SkipBlanks(s, i);
    size_t j = i;
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
    while (j < s.size() && (IsDigit(s[j]) || s[j] == '.')) ++j;
    if (j == i) return false;
    const char* first = s.data() + i + (s[i] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, s.data() + j, d);
    if (r.ec != std::errc() || !std::isfinite(d)) return false;
    i = j;
  }
  return true;
}

// The content of a stream read from the input, without its filters;
// raises when one of them cannot be undone.
void Decode(TZqPDFStream& s, int64_t InputSize) {
  if (s.FPresetFilter.empty()) return;
  if (UpperCase(s.FPresetFilter).find("LZWDECODE") != std::string::npos)
    throw EZqPDFError("LZWDecode is not supported!");
  s.FFilters = s.FPresetFilter;
  s.DecodeStream(InputSize);
  std::string left = s.FFilters;
  left.erase(std::remove_if(left.begin(), left.end(),
                            [](char c) { return IsBlank(c) || c == '[' || c == ']'; }),
             left.end());
  if (!left.empty())
    throw EZqPDFError("Problem in input PDF file: the filter " + s.FPresetFilter +
                      " cannot be undone");
  s.FFilters.clear();
  s.FPresetFilter.clear();
  s.FNoFilter = false;
}

}  // namespace

TZqPDFStream* TZqPDFDevice::AddXFORMFromInputFile(const std::string& aName, TStream& stream,
                                                  int32_t InObjectNr, int32_t cObj) {
  if (FAllAborted) return nullptr;
  const int64_t pageAt = XRefOffset(InObjectNr);
  if (pageAt <= 0) return nullptr;
  const std::string page = ReadInputDictionary(stream, pageAt, 1000);
  const size_t contentsKey = page.find("/Contents");
  if (contentsKey == std::string::npos) return nullptr;
  struct TDepth {
    int32_t& d;
    explicit TDepth(int32_t& v) : d(v) { ++d; }
    ~TDepth() { --d; }
  } depth(FInAddXFORMFromInputFile);

  // The page object is left out of the copy.
  if (cObj == 0) {
    const std::string after =
        TZqPDFDevice::ReadInputBytes(stream, pageAt, static_cast<int64_t>(page.size()) + 64);
    const size_t endobj = after.find("endobj", page.size());
    if (endobj != std::string::npos)
      FInputOmittedData.push_back(
          {InObjectNr, pageAt, pageAt + static_cast<int64_t>(endobj) + 6});
  }

  // Resources: an object, an inline dictionary or none. A page without
  // its own takes those of the nearest node above it in the page tree.
  std::string holder = page;
  for (int up = 0; up < kMaxInheritDepth && holder.find("/Resources") == std::string::npos; ++up) {
    size_t p = holder.find("/Parent");
    if (p == std::string::npos) break;
    p = SkipBlanks(holder, p + 7);
    if (p >= holder.size() || !IsDigit(holder[p])) break;
    const int64_t at = XRefOffset(ReadUnsigned(holder, p));
    if (at <= 0 || at == pageAt) break;
    try {
      holder = ReadInputDictionary(stream, at, 1000);
    } catch (const std::exception&) {
      holder.clear();
      break;
    }
  }
  int32_t resourceObj = 0;
  std::string res;
  if (size_t r = holder.find("/Resources"); r != std::string::npos) {
    r = SkipBlanks(holder, r + 10);
    if (r < holder.size() && IsDigit(holder[r])) {
      size_t p = r;
      const int64_t n = ReadUnsigned(holder, p);
      if (XRefOffset(n) > 0) resourceObj = static_cast<int32_t>(n);
    } else if (holder.compare(r, 2, "<<") == 0) {
      res = DictionaryAt(holder, r);
    }
  }
  if (resourceObj == 0 && res.empty()) res = "<< >>";

  // The bounding box as written in the input.
  std::string bbox;
  if (size_t b = page.find("/MediaBox"); b != std::string::npos) {
    b = SkipBlanks(page, b + 9);
    const size_t e = b < page.size() && page[b] == '[' ? page.find(']', b) : std::string::npos;
    double v[4];
    if (e != std::string::npos && BoxNumbers(std::string_view(page).substr(b, e - b), v)) {
      bbox = page.substr(b, e + 1 - b);
      FReadPageWidth = static_cast<float>(v[2]);
      FReadPageHeight = static_cast<float>(v[3]);
    }
  }

  // The content stream, and for an array the streams behind the first.
  std::string collected;
  bool chained = false;
  if (cObj == 0) {
    std::vector<int32_t> streams;
    size_t c = SkipBlanks(page, contentsKey + 9);
    std::string array;
    if (c < page.size() && page[c] == '[') {
      const size_t e = page.find(']', c);
      if (e == std::string::npos) return nullptr;
      array = page.substr(c, e + 1 - c);
    } else if (c < page.size() && IsDigit(page[c])) {
      const int64_t n = ReadUnsigned(page, c);
      cObj = static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
      // A reference to an array stands for the array.
      const int64_t at = XRefOffset(n);
      const std::string head = at > 0 ? ReadInputDictionary(stream, at, 300) : std::string();
      const size_t obj = head.find("obj");
      const size_t open = obj != std::string::npos ? SkipBlanks(head, obj + 3) : head.size();
      if (open < head.size() && head[open] == '[') {
        const std::string more = TZqPDFDevice::ReadInputBytes(
            stream, at + static_cast<int64_t>(open), static_cast<int64_t>(kMaxInputDictionary));
        const size_t e = more.find(']');
        if (e == std::string::npos) return nullptr;
        array = more.substr(0, e + 1);
      }
    }
    if (!array.empty()) {
      streams = References(array);
      if (streams.empty()) return nullptr;
      cObj = streams[0];
      for (size_t k = 1; k < streams.size(); ++k) {
        TZqPDFStream* part = AddXFORMFromInputFile(aName + "R" + std::to_string(streams[k]),
                                                   stream, InObjectNr, streams[k]);
        if (part == nullptr) continue;
        Decode(*part, FInputFileSize);
        // The streams of one page are one content: a line between them keeps
        // the operators of two streams apart.
        collected += '\n';
        collected += part->Data();
        chained = true;
        auto& forms = Resource->FXObject;
        forms.erase(std::remove_if(forms.begin(), forms.end(),
                                   [part](const auto& f) { return f.second.get() == part; }),
                    forms.end());
      }
    }
  }

  // The content stream object.
  const int64_t at = XRefOffset(cObj);
  if (at <= 0) return nullptr;
  const std::string dict = ReadInputDictionary(stream, at, 300);
  const std::string head =
      TZqPDFDevice::ReadInputBytes(stream, at, static_cast<int64_t>(dict.size()) + 32);
  const size_t kw = SkipBlanks(head, std::min(dict.size(), head.size()));
  if (head.compare(kw, 6, "stream") != 0) return nullptr;
  const int64_t length = ReadTagValue(stream, dict, "/Length", false);
  if (length <= 0) return nullptr;
  int64_t dataAt = at + static_cast<int64_t>(kw) + 6;
  {
    const std::string eol = TZqPDFDevice::ReadInputBytes(stream, dataAt, 2);
    if (eol.size() == 2 && eol[0] == '\r' && eol[1] == '\n')
      dataAt += 2;
    else if (!eol.empty() && (eol[0] == '\n' || eol[0] == '\r'))
      dataAt += 1;
  }
  // A length past the end of the file is a damaged file.
  if (length > kCopyLimit || length > FInputFileSize - dataAt)
    throw EZqPDFError("Problem in input PDF file: the stream of object " + std::to_string(cObj) +
                      " runs past the end");
  std::string data = TZqPDFDevice::ReadInputBytes(stream, dataAt, length);
  if (static_cast<int64_t>(data.size()) != length)
    throw EZqPDFError("Problem in input PDF file: cannot read object " + std::to_string(cObj));

  // Input pages are drawn in their own units, points.
  TZqPDFStream* form = AddXFORM(aName, static_cast<int32_t>(std::lround(FReadPageWidth)),
                                static_cast<int32_t>(std::lround(FReadPageHeight)), 72, 72, 0,
                                resourceObj, res, bbox);
  form->PDFInput = 1;
  form->FTypC = 0;
  form->SetData(data);

  // The content stream is left out of the copy, up to its "endobj".
  {
    const std::string tail = TZqPDFDevice::ReadInputBytes(stream, dataAt + length, 30);
    const size_t endobj = tail.find("endobj");
    if (endobj != std::string::npos)
      FInputOmittedData.push_back({cObj, at, dataAt + length + static_cast<int64_t>(endobj) + 6});
  }

  // Filters stay as they were; the data is written as read.
  if (size_t f = dict.find("/Filter"); f != std::string::npos) {
    f = SkipBlanks(dict, f + 7);
    size_t e = std::string::npos;
    if (f < dict.size() && dict[f] == '[') {
      e = dict.find(']', f);
      if (e != std::string::npos) ++e;
    } else if (f < dict.size() && dict[f] == '/') {
      e = dict.find_first_of("/>", f + 1);
    }
    if (e == std::string::npos)
      throw EZqPDFError("Problem in input PDF file: the filter of object " +
                        std::to_string(cObj) + " cannot be read");
    std::string filter = dict.substr(f, e - f);
    while (!filter.empty() && IsBlank(filter.back())) filter.pop_back();
    form->FPresetFilter = filter;
    // Filter parameters would be lost with the filter's name alone.
    if (dict.find("/DecodeParms") != std::string::npos)
      throw EZqPDFError("Problem in input PDF file: the filter parameters of object " +
                        std::to_string(cObj) + " are not read");
  }
  form->FNoFilter = true;

  if (chained) {
    Decode(*form, FInputFileSize);
    form->Append(collected);
  }

  // Read-only mode: the page's content goes to the application.
  if (ReadPDFMode != 0 && FInAddXFORMFromInputFile == 1 && ZqGlobalEvent) {
    Decode(*form, FInputFileSize);
    ++FReadPage;
    const std::string content = form->Data();
    uint8_t record[kReadPageRecordSize] = {};
    const int32_t size = static_cast<int32_t>(std::min<size_t>(content.size(), INT32_MAX));
    const int32_t one = 1;
    const float w = FReadPageWidth, h = FReadPageHeight;
    const void* bytes = content.data();
    std::memcpy(record + 0, &size, 4);
    std::memcpy(record + 4, &FReadPage, 4);
    std::memcpy(record + 16, &one, 4);
    std::memcpy(record + 28, &w, 4);
    std::memcpy(record + 32, &h, 4);
    std::memcpy(record + 44, &bytes, sizeof bytes);
    ZqGlobalEvent(this, ParentPtr, 3, size, record);
    int32_t abort = 0;
    std::memcpy(&abort, record + 8, 4);
    if (abort != 0) FAllAborted = true;
  }
  return form;
}
