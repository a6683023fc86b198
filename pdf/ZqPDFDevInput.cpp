// Reading an existing PDF file that a new document starts from: its
// cross-reference table, its trailer and catalog, its page tree, and the copy
// of its bytes to the front of the new file. The whole input is checked
// before any of it is copied: a file that cannot be read leaves nothing
// behind in the new one.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/utf.h"

namespace {

// The most objects an input may number.
constexpr int64_t kMaxInputObjects = 8388607;
// The bytes copied at once.
constexpr int64_t kCopyBlock = 65536;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }

[[noreturn]] void Fail(const std::string& Why) { throw EZqPDFError(Why); }

// A whole number of at most 18 digits at i, after blanks.
bool ReadCount(std::string_view s, size_t& i, int64_t& value) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  const size_t start = i;
  int64_t v = 0;
  while (i < s.size() && IsDigit(s[i])) {
    if (i - start >= 18) return false;
    v = v * 10 + (s[i] - '0');
    ++i;
  }
  if (i == start) return false;
  value = v;
  return true;
}

// A cross-reference entry's text: the offset in 10 digits, the generation
// in 5, and the type.
std::string EntryText(int64_t Offset, int32_t Gen, char Type) {
  std::string off = std::to_string(Offset), gen = std::to_string(Gen);
  return std::string(off.size() < 10 ? 10 - off.size() : 0, '0') + off + ' ' +
         std::string(gen.size() < 5 ? 5 - gen.size() : 0, '0') + gen + ' ' + Type;
}

struct TXRefEntry {
  int64_t Offset = 0;
  int32_t Gen = 0;
  bool InUse = false;
};

// What the sections of the input give: the entries (newest first wins), the
// newest trailer and the end of the part that is copied.
struct TInputTables {
  std::map<int64_t, TXRefEntry> Entries;
  std::string NewestTrailer;
  int64_t CopyEnd = 0;
};

// The offset of the newest cross-reference section: the number in front of
// the last "%%EOF", found by windows of 100 bytes from the end.
int64_t FindLastSection(TStream& Stream, int64_t Size) {
  for (int64_t pos = Size - 100;; pos -= 100) {
    const int64_t at = std::max<int64_t>(pos, 0);
    // The windows overlap by four bytes, so a keyword across two is found.
    const std::string w =
        TZqPDFDevice::ReadInputBytes(Stream, at, std::min<int64_t>(Size - at, 104));
    const size_t e = w.rfind("%%EOF");
    if (e != std::string::npos) {
      const int64_t eof = at + static_cast<int64_t>(e);
      const int64_t from = std::max<int64_t>(eof - 64, 0);
      const std::string t = TZqPDFDevice::ReadInputBytes(Stream, from, eof - from);
      size_t i = t.size();
      while (i > 0 && static_cast<unsigned char>(t[i - 1]) < 33) --i;
      const size_t end = i;
      while (i > 0 && IsDigit(t[i - 1])) --i;
      if (i == end || end - i > 18) Fail("Invalid File");
      return std::stoll(t.substr(i, end - i));
    }
    if (pos <= 0) break;
  }
  Fail("Invalid File");
}

}  // namespace

// ---- Small readers ----

int64_t TZqPDFDevice::XRefOffset(int64_t n) const {
  if (n <= 0 || static_cast<uint64_t>(n) >= FInputXRef.size()) return 0;
  return FInputXRef[static_cast<size_t>(n)];
}

std::string TZqPDFDevice::ReadInputBytes(TStream& Stream, int64_t Pos, int64_t Count) {
  if (Pos < 0 || Count <= 0) return {};
  if (Stream.Seek(Pos, soBeginning) != Pos) return {};
  std::string buf(static_cast<size_t>(Count), '\0');
  const int64_t got = Stream.Read(buf.data(), Count);
  buf.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  return buf;
}

int64_t TZqPDFDevice::ReadUnsigned(std::string_view Text, size_t& p) {
  while (p < Text.size() && Text[p] >= 1 && Text[p] <= 32) ++p;
  int64_t v = 0;
  while (p < Text.size() && IsDigit(Text[p])) {
    // Numbers past 18 digits saturate: no offset or count is that large.
    if (v < 100000000000000000) v = v * 10 + (Text[p] - '0');
    ++p;
  }
  return v;
}

int64_t TZqPDFDevice::NumberAfterTag(std::string_view Text, std::string_view Tag) {
  size_t p = 0;
  if (!Tag.empty()) {
    p = Text.find(Tag);
    if (p == std::string_view::npos) return 0;
    p += Tag.size();
  }
  return ReadUnsigned(Text, p);
}

int64_t TZqPDFDevice::ReadTagValue(TStream& stream, std::string_view Text, std::string_view Tag,
                                   bool NoReferences) {
  size_t p = Text.find(Tag);
  if (Tag.empty() || p == std::string_view::npos)
    Fail("Cannot find TAG " + std::string(Tag));
  p += Tag.size();
  const int64_t v = ReadUnsigned(Text, p);
  while (p < Text.size() && (static_cast<unsigned char>(Text[p]) <= 32 || IsDigit(Text[p]))) ++p;
  if (NoReferences || p >= Text.size() || Text[p] != 'R') return v;
  // An indirect value: the number after the "obj" of object v.
  const int64_t at = XRefOffset(v);
  if (at <= 0) return 0;
  const int64_t saved = stream.Position();
  const std::string head = TZqPDFDevice::ReadInputBytes(stream, at, 60);
  stream.Seek(saved, soBeginning);
  const size_t obj = head.find("obj");
  if (obj == std::string::npos) return 0;
  size_t q = obj + 3;
  return ReadUnsigned(head, q);
}

std::string TZqPDFDevice::ReadInputDictionary(TStream& stream, int64_t Pos, size_t Window) {
  if (Pos <= 0) return {};
  size_t window = std::max<size_t>(Window, 16);
  for (;;) {
    const std::string buf = TZqPDFDevice::ReadInputBytes(stream, Pos, static_cast<int64_t>(window));
    const size_t open = buf.find("<<");
    const size_t endobj = buf.find("endobj");
    // An object that is no dictionary: its text up to "endobj".
    if (endobj != std::string::npos && (open == std::string::npos || endobj < open))
      return buf.substr(0, endobj);
    if (open != std::string::npos) {
      int depth = 0;
      for (size_t i = open; i + 1 < buf.size(); ++i) {
        if (buf[i] == '<' && buf[i + 1] == '<') {
          ++depth;
          ++i;
        } else if (buf[i] == '>' && buf[i + 1] == '>') {
          ++i;
          if (--depth == 0) return buf.substr(0, i + 1);
        }
      }
    }
    if (buf.size() < window || window >= kMaxInputDictionary)
      Fail("Problem in input PDF file: the object at offset " + std::to_string(Pos) +
           " does not end");
    window = std::min(window * 4, kMaxInputDictionary);
  }
}

// ---- Reading the file ----

void TZqPDFDevice::ForgetInputFile(size_t FormsBefore, size_t PagesBefore) {
  if (Resource) {
    auto& forms = Resource->FXObject;
    if (forms.size() > FormsBefore)
      forms.erase(forms.begin() + static_cast<std::ptrdiff_t>(FormsBefore), forms.end());
  }
  if (FCatalog) {
    auto& list = FCatalog->FPages->FList;
    while (list.size() > PagesBefore) {
      delete list.back();
      list.pop_back();
    }
  }
  FPagesToAppend.clear();
  if (!FXRef.empty()) FXRef[0].resize(1);
  FInputXRef.clear();
  FInputGeneration.clear();
  FInputOmittedData.clear();
  FInputTreePages = 0;
  FInputPagesObj = 0;
  inputpagesnum = 0;
  FInputCopyEnd = 0;
  FInAddXFORMFromInputFile = 0;
  if (FOwnInputStream) {
    FInputStream = nullptr;
    FOwnInputStream.reset();
  }
}

namespace {

// Reads every cross-reference section of the input, the newest first.
TInputTables ReadSections(TStream& Stream, int64_t Size) {
  TInputTables t;
  std::set<int64_t> visited;
  int64_t offset = FindLastSection(Stream, Size);
  for (bool newest = true;; newest = false) {
    if (offset <= 0 || offset >= Size) Fail("xref not found");
    if (!visited.insert(offset).second)
      Fail("Problem in input PDF file: the cross-reference sections form a cycle");
    t.CopyEnd = std::max(t.CopyEnd, offset);
    const std::string head = TZqPDFDevice::ReadInputBytes(Stream, offset, 100);
    size_t i = 0;
    while (i < head.size() && IsBlank(head[i])) ++i;
    if (head.compare(i, 4, "xref") != 0) {
      if (head.find(" obj") != std::string::npos)
        Fail("Problem in input PDF file: cross-reference streams are not read");
      Fail("xref not found");
    }
    i += 4;
    int64_t first = 0, count = 0;
    if (!ReadCount(head, i, first) || !ReadCount(head, i, count)) Fail("xref not found");
    while (i < head.size() && IsBlank(head[i])) ++i;
    const int64_t entriesAt = offset + static_cast<int64_t>(i);
    // Counts and object numbers are bounded by the file: each entry takes
    // 20 bytes of it.
    if (count > (Size - entriesAt) / 20 || first + count > Size || first + count > kMaxInputObjects)
      Fail("Problem in input PDF file: the cross-reference table runs past the end");
    const std::string entries = TZqPDFDevice::ReadInputBytes(Stream, entriesAt, count * 20);
    if (static_cast<int64_t>(entries.size()) != count * 20)
      Fail("Problem in input PDF file: the cross-reference table runs past the end");
    for (int64_t k = 0; k < count; ++k) {
      const std::string_view e(entries.data() + k * 20, 20);
      bool ok = e[10] == ' ' && e[16] == ' ' && (e[17] == 'n' || e[17] == 'f') &&
                IsBlank(e[18]) && IsBlank(e[19]);
      for (size_t d = 0; ok && d < 16; ++d) ok = d == 10 || IsDigit(e[d]);
      if (!ok)
        Fail("Problem in input PDF file: damaged entry of object " + std::to_string(first + k));
      TXRefEntry x;
      x.Offset = std::stoll(std::string(e.substr(0, 10)));
      x.Gen = std::stoi(std::string(e.substr(11, 5)));
      x.InUse = e[17] == 'n';
      t.Entries.emplace(first + k, x);  // a newer section's entry stays
    }
    const int64_t tailAt = entriesAt + count * 20;
    const std::string tail = TZqPDFDevice::ReadInputBytes(Stream, tailAt, 300);
    size_t j = 0;
    while (j < tail.size() && IsBlank(tail[j])) ++j;
    if (j < tail.size() && IsDigit(tail[j]))
      Fail("Problem in input PDF file: a cross-reference section of several subsections");
    if (tail.compare(j, 7, "trailer") != 0) Fail("trailer not found");
    const std::string trailer = TZqPDFDevice::ReadInputDictionary(
        Stream, tailAt + static_cast<int64_t>(j), 300);
    if (trailer.find("/XRefStm") != std::string::npos)
      Fail("Problem in input PDF file: object streams are not read");
    if (newest) t.NewestTrailer = trailer;
    const int64_t prev = TZqPDFDevice::NumberAfterTag(trailer, "/Prev");
    if (prev <= 0) break;
    offset = prev;
  }
  return t;
}

}  // namespace

void TZqPDFDevice::ReadPDFFile(const UnicodeString& FileName) {
  if (FInputStream != nullptr) {
    // A caller that read the file's table itself hands over the stream, the
    // offsets and the page tree root: only the page tree is read.
    if (FInputPagesObj == 0 || FInputPagesObj >= FInputXRef.size() ||
        FInputXRef[FInputPagesObj] <= 0)
      Fail("Problem in input PDF file " + UnicodeToCodePage(GetACP(), FileName));
    FCatalog->FPages->SetAsString(
        ReadInputDictionary(*FInputStream, FInputXRef[FInputPagesObj], 3000), *FInputStream);
    return;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(Utf8Encode(FileName)), ec)) {
    // No input: the document is written without one.
    FInputFileMode = 0;
    return;
  }
  if (!FCatalog || !Resource || FXRef.empty()) Fail("Device is not open!");
  // The copied objects would stand unencrypted in an encrypted file, and
  // objects numbered already would clash with the input's.
  if (ReadPDFMode == 0 && (FPermission & 1) != 0 && FPDFAMode == zqdfaOff)
    Fail("Problem in input PDF file: an input file cannot go into an encrypted document");
  if (FXRef[0].size() != 1 || FIncUpd != 0)
    Fail("Problem in input PDF file: objects were numbered before the input was read");

  const size_t formsBefore = Resource->FXObject.size();
  const size_t pagesBefore = FCatalog->FPages->FList.size();
  const size_t sizesBefore = FInputPageSizes != nullptr ? FInputPageSizes->size() : 0;
  const int64_t outBefore = FOutStream != nullptr ? FOutStream->Position() : 0;
  FInputOmittedData.clear();
  FInputTreePages = 0;
  FReadPage = 0;
  try {
    FOwnInputStream = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyNone);
    FInputStream = FOwnInputStream.get();
    TStream& in = *FInputStream;
    FInputFileSize = in.Size();
    if (TZqPDFDevice::ReadInputBytes(in, 0, 5) != "%PDF-")
      Fail("Problem in input PDF file: no PDF header");

    // The table: the newest entry of each object.
    const TInputTables t = ReadSections(in, FInputFileSize);
    FInputCopyEnd = t.CopyEnd;
    const int64_t highest = t.Entries.empty() ? 0 : t.Entries.rbegin()->first;
    if (highest <= 0) Fail("Problem in input PDF file: no objects");
    FInputXRef.assign(static_cast<size_t>(highest) + 1, 0);
    FInputGeneration.assign(static_cast<size_t>(highest) + 1, 0);
    auto& xref = FXRef[0];
    xref.resize(static_cast<size_t>(highest) + 1, "0000000000 65535 f");
    for (const auto& [n, e] : t.Entries) {
      if (n == 0 || !e.InUse) continue;
      // Every object lies in the part that is copied and starts with its
      // own number and generation.
      if (e.Offset <= 0 || e.Offset >= FInputCopyEnd)
        Fail("Problem in input PDF file: object " + std::to_string(n) +
             " lies outside the file");
      const std::string head = TZqPDFDevice::ReadInputBytes(in, e.Offset, 40);
      size_t i = 0;
      int64_t num = -1, gen = -1;
      if (!ReadCount(head, i, num) || !ReadCount(head, i, gen) || num != n || gen != e.Gen)
        Fail("Problem in input PDF file: object " + std::to_string(n) +
             " is not where the table says");
      while (i < head.size() && IsBlank(head[i])) ++i;
      if (head.compare(i, 3, "obj") != 0)
        Fail("Problem in input PDF file: object " + std::to_string(n) +
             " is not where the table says");
      FInputXRef[static_cast<size_t>(n)] = e.Offset;
      FInputGeneration[static_cast<size_t>(n)] = e.Gen;
      xref[static_cast<size_t>(n)] = EntryText(e.Offset, e.Gen, 'n');
    }
    // Every stream's length lies inside the copied part and ends at its
    // "endstream": a stream running past it would be copied cut.
    for (size_t n = 1; n < FInputXRef.size(); ++n) {
      const int64_t at = FInputXRef[n];
      if (at <= 0) continue;
      const std::string dict = ReadInputDictionary(in, at, 300);
      const std::string head =
          TZqPDFDevice::ReadInputBytes(in, at + static_cast<int64_t>(dict.size()), 16);
      size_t kw = 0;
      while (kw < head.size() && IsBlank(head[kw])) ++kw;
      if (head.compare(kw, 6, "stream") != 0) continue;
      const int64_t length = ReadTagValue(in, dict, "/Length", false);
      int64_t dataAt = at + static_cast<int64_t>(dict.size() + kw) + 6;
      const std::string eol = TZqPDFDevice::ReadInputBytes(in, dataAt, 2);
      dataAt += eol == "\r\n" ? 2 : !eol.empty() && (eol[0] == '\n' || eol[0] == '\r') ? 1 : 0;
      bool ok = length >= 0 && length <= FInputCopyEnd - dataAt;
      if (ok) {
        const std::string tail = TZqPDFDevice::ReadInputBytes(in, dataAt + length, 24);
        size_t i = 0;
        while (i < tail.size() && IsBlank(tail[i])) ++i;
        ok = tail.compare(i, 9, "endstream") == 0;
      }
      if (!ok)
        Fail("Problem in input PDF file: the stream of object " + std::to_string(n) +
             " does not end where its length says");
    }

    // The copy ends at the newest table: the last object in front of it
    // must end there, else it would be cut.
    {
      const int64_t from = std::max<int64_t>(FInputCopyEnd - 64, 0);
      std::string before = TZqPDFDevice::ReadInputBytes(in, from, FInputCopyEnd - from);
      while (!before.empty() && IsBlank(before.back())) before.pop_back();
      const auto endsWith = [&before](std::string_view w) {
        return before.size() >= w.size() &&
               before.compare(before.size() - w.size(), w.size(), w) == 0;
      };
      if (!endsWith("endobj") && !endsWith("%%EOF"))
        Fail("Problem in input PDF file: the last object does not end before the table");
    }

    // The catalog of the newest trailer and its page tree.
    if (t.NewestTrailer.find("/Encrypt") != std::string::npos)
      Fail("Problem in input PDF file: encrypted files are not read");
    const int64_t root = NumberAfterTag(t.NewestTrailer, "/Root");
    if (XRefOffset(root) <= 0) Fail("Problem in input PDF file: no catalog");
    const std::string catalog = ReadInputDictionary(in, XRefOffset(root), 300);
    const int64_t pages = NumberAfterTag(catalog, "/Pages");
    if (XRefOffset(pages) <= 0) Fail("Problem in input PDF file: no page tree");
    inputpagesnum = static_cast<int32_t>(pages);
    FInputPagesObj = static_cast<uint32_t>(pages);
    FCatalog->FPages->SetAsString(ReadInputDictionary(in, XRefOffset(pages), 3000), in);

    if (ReadPDFMode == 0) CopyInputFile(in);
  } catch (...) {
    ForgetInputFile(formsBefore, pagesBefore);
    if (FInputPageSizes != nullptr && FInputPageSizes->size() > sizesBefore)
      FInputPageSizes->resize(sizesBefore);
    // Nothing of a failed input stays in the new file.
    if (FOutStream != nullptr && FOutStream->Position() != outBefore) {
      FOutStream->SetSize(outBefore);
      FOutStream->Seek(outBefore, soBeginning);
    }
    throw;
  }
  FInputStream = nullptr;
  FOwnInputStream.reset();
}

void TZqPDFDevice::CopyInputFile(TStream& in) {
  if (FOutStream == nullptr) Fail("Device not open");
  // The ranges in order; one range twice (two pages sharing a content
  // stream) counts once. The last range ends the copy at the newest table.
  std::vector<TZqInputOmittedData> ranges = FInputOmittedData;
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const TZqInputOmittedData& a, const TZqInputOmittedData& b) {
                     return a.StartPos < b.StartPos;
                   });
  ranges.erase(std::unique(ranges.begin(), ranges.end(),
                           [](const TZqInputOmittedData& a, const TZqInputOmittedData& b) {
                             return a.StartPos == b.StartPos && a.EndPos == b.EndPos &&
                                    a.ObjID == b.ObjID;
                           }),
               ranges.end());
  struct TPiece {
    int64_t Start, End;
    std::string Placeholder;
  };
  std::vector<TPiece> pieces;
  int64_t dealt = 0;
  for (const TZqInputOmittedData& r : ranges) {
    if (r.StartPos < dealt || r.EndPos < r.StartPos || r.EndPos > FInputCopyEnd)
      Fail("Problem in input PDF file: objects overlap");
    std::string placeholder;
    if (r.ObjID > 0) {
      const size_t n = static_cast<size_t>(r.ObjID);
      placeholder = std::to_string(r.ObjID) + " " +
                    std::to_string(n < FInputGeneration.size() ? FInputGeneration[n] : 0) +
                    " obj\r<< >>\rendobj\r";
    }
    // A range no longer than its placeholder stays as it is.
    if (r.EndPos - r.StartPos <= static_cast<int64_t>(placeholder.size())) continue;
    pieces.push_back({r.StartPos, r.EndPos, std::move(placeholder)});
    dealt = r.EndPos;
  }
  pieces.push_back({FInputCopyEnd, FInputCopyEnd, std::string()});

  // Where each object lands: its offset less what the pieces in front of it
  // saved. No object may start inside a piece that is left out.
  const int64_t base = FOutStream->Position();
  std::vector<int64_t> moved(FInputXRef.size(), 0);
  {
    std::vector<std::pair<int64_t, size_t>> order;
    for (size_t n = 1; n < FInputXRef.size(); ++n)
      if (FInputXRef[n] > 0) order.emplace_back(FInputXRef[n], n);
    std::sort(order.begin(), order.end());
    size_t p = 0;
    int64_t saved = 0;
    for (const auto& [off, n] : order) {
      while (p < pieces.size() && pieces[p].End <= off && pieces[p].End > pieces[p].Start) {
        saved += (pieces[p].End - pieces[p].Start) - static_cast<int64_t>(pieces[p].Placeholder.size());
        ++p;
      }
      if (p < pieces.size() && off > pieces[p].Start && off < pieces[p].End)
        Fail("Problem in input PDF file: object " + std::to_string(n) +
             " starts inside another");
      moved[n] = base + off - saved;
    }
  }

  // The copy.
  std::vector<char> block(static_cast<size_t>(kCopyBlock));
  int64_t pos = 0;
  for (const TPiece& piece : pieces) {
    if (in.Seek(pos, soBeginning) != pos) Fail("Problem in input PDF file: cannot read it");
    for (int64_t left = piece.Start - pos; left > 0;) {
      const int64_t n = std::min(left, kCopyBlock);
      if (in.Read(block.data(), n) != n) Fail("Problem in input PDF file: cannot read it");
      FOutStream->WriteBuffer(block.data(), n);
      left -= n;
    }
    if (!piece.Placeholder.empty())
      FOutStream->WriteBuffer(piece.Placeholder.data(),
                              static_cast<int64_t>(piece.Placeholder.size()));
    pos = piece.End;
  }
  auto& xref = FXRef[0];
  for (size_t n = 1; n < FInputXRef.size(); ++n)
    if (FInputXRef[n] > 0) xref[n] = EntryText(moved[n], FInputGeneration[n], 'n');
}
