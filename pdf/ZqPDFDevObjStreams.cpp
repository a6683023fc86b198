// Compressed objects: the small objects of a document (dictionaries and
// arrays: pages, structure elements, fonts, annotations, ...) gathered into
// compressed object streams, and the cross-reference table written as a
// compressed cross-reference stream (PDF 1.5).
//
// The object writers stay as they are: they record their entry and write
// "N 0 obj ... endobj" through RawWrite. For a packed object the entry
// starts the collection of its bytes (BeginPackedObject), RawWrite gathers
// them, and the next object's entry (or the end of the body) ends it; its
// body then waits for the object stream being filled. Streams never go
// into object streams, and a collected text that is no single plain object
// goes into the file as it is.
#include <algorithm>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqZLib.h"

namespace {

// An object stream holds at most this many objects or about this many
// bytes of bodies: large enough to compress well, small enough that a
// reader inflates little to reach one object.
constexpr size_t kObjectsPerStream = 200;
constexpr size_t kBytesPerStream = 64 * 1024;

// zlib's default level (ZqZLib.h): on these repetitive dictionaries the
// best level saves under 1 % of the file at three and a half times the
// time.
constexpr int kLevel = 2;

bool IsWhite(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f'; }

// The body of "N 0 obj <body> endobj" collected for object Number; empty
// when the text is no such object or holds a stream.
std::string BodyOf(uint32_t Number, const std::string& Text) {
  const std::string head = std::to_string(Number) + " 0 obj";
  if (Text.compare(0, head.size(), head) != 0) return {};
  size_t end = Text.size();
  while (end > 0 && IsWhite(Text[end - 1])) --end;
  if (end < 6 || Text.compare(end - 6, 6, "endobj") != 0) return {};
  end -= 6;
  size_t start = head.size();
  while (start < end && IsWhite(Text[start])) ++start;
  while (end > start && IsWhite(Text[end - 1])) --end;
  std::string body = Text.substr(start, end - start);
  if (body.empty() || body.find("endstream") != std::string::npos) return {};
  return body;
}

void PutBigEndian(std::string& Out, uint64_t Value, int Bytes) {
  for (int i = Bytes - 1; i >= 0; --i) Out += static_cast<char>((Value >> (8 * i)) & 0xFF);
}

int BytesFor(uint64_t Value) {
  int n = 1;
  while (n < 8 && (Value >> (8 * n)) != 0) ++n;
  return n;
}

}  // namespace

void TZqPDFDevice::BeginPackedObject(uint32_t Number) {
  EndPackedObject();
  FPackingNr = Number;
  FPackingText.clear();
}

void TZqPDFDevice::EndPackedObject() {
  if (FPackingNr == 0) return;
  const uint32_t number = FPackingNr;
  FPackingNr = 0;
  std::string body = BodyOf(number, FPackingText);
  auto& list = FXRef[static_cast<size_t>(FIncUpd)];
  if (list.size() <= number) list.resize(number + size_t{1});
  if (body.empty()) {
    // Not a plain object: it goes into the file as it was written.
    std::string entry = "0000000000" + std::to_string(FOutStream->Position()) + " 00000 n";
    entry.erase(0, entry.size() - 18);
    list[number] = std::move(entry);
    const std::string text = std::move(FPackingText);
    FPackingText.clear();
    RawWrite(std::string_view(text));
    return;
  }
  FPackingText.clear();
  // Taken for a free entry until its object stream is written.
  list[number] = "packed";
  FPackedBytes += body.size() + 1;
  FPacked.emplace_back(number, std::move(body));
  if (FPacked.size() >= kObjectsPerStream || FPackedBytes >= kBytesPerStream) WriteObjectStream();
}

void TZqPDFDevice::WriteObjectStream() {
  if (FPacked.empty()) return;
  std::string offsets, bodies;
  bodies.reserve(FPackedBytes);
  for (const auto& [number, body] : FPacked) {
    offsets += std::to_string(number) + ' ' + std::to_string(bodies.size()) + ' ';
    bodies += body;
    bodies += '\n';
  }
  offsets.back() = '\n';
  const std::string data = offsets + bodies;
  const std::vector<uint8_t> packed =
      CompressBuf(data.data(), static_cast<int64_t>(data.size()), kLevel);
  TZqPDFStream stream(this, 0);
  stream.WriteStart();
  stream.SetData(std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()));
  stream.FNoFilter = true;
  stream.FPresetFilter = "/FlateDecode";
  stream.AnyStreamParams = "/Type/ObjStm/N " + std::to_string(FPacked.size()) + "/First " +
                           std::to_string(offsets.size()) + "\n";
  stream.WriteEnd();
  const std::string prefix = "in " + std::to_string(stream.FObjNumber) + " ";
  auto& list = FXRef[static_cast<size_t>(FIncUpd)];
  for (size_t i = 0; i < FPacked.size(); ++i) list[FPacked[i].first] = prefix + std::to_string(i);
  FPacked.clear();
  FPackedBytes = 0;
}

int64_t TZqPDFDevice::WriteXRefStream(int64_t PrevXRef) {
  EndPackedObject();
  WriteObjectStream();
  auto& list = FXRef[static_cast<size_t>(FIncUpd)];
  const int64_t xrefPos = FOutStream->Position();
  const size_t self = list.size();
  {
    std::string entry = "0000000000" + std::to_string(xrefPos) + " 00000 n";
    entry.erase(0, entry.size() - 18);
    list.push_back(std::move(entry));
  }
  // Each entry as (type, field 2, field 3): 0 free, 1 at an offset, 2 the
  // index in an object stream. An update lists only the entries it wrote.
  struct TRow {
    uint8_t Type;
    uint64_t F2;
    uint32_t F3;
  };
  std::vector<TRow> rows;
  std::string index;
  rows.reserve(list.size());
  uint64_t max2 = 0;
  uint32_t max3 = 0;
  for (size_t i = 0; i < list.size();) {
    if (FIncUpd > 0 && (i == 0 || list[i].empty())) {
      ++i;
      continue;
    }
    size_t j = i;
    for (; j < list.size() && (FIncUpd == 0 || !list[j].empty()); ++j) {
      const std::string& e = list[j];
      TRow row{0, 0, 0};
      if (e.size() == 18 && e.compare(10, 8, " 00000 n") == 0) {
        row = {1, std::stoull(e.substr(0, 10)), 0};
      } else if (e.rfind("in ", 0) == 0) {
        const size_t blank = e.find(' ', 3);
        row = {2, std::stoull(e.substr(3, blank - 3)),
               static_cast<uint32_t>(std::stoul(e.substr(blank + 1)))};
      } else if (j == 0) {
        row = {0, 0, 65535};
      }
      max2 = std::max(max2, row.F2);
      max3 = std::max(max3, row.F3);
      rows.push_back(row);
    }
    index += std::to_string(i) + ' ' + std::to_string(j - i) + ' ';
    i = j;
  }
  const int w2 = BytesFor(max2), w3 = BytesFor(max3);
  const size_t columns = 1 + static_cast<size_t>(w2) + static_cast<size_t>(w3);
  // The rows behind the PNG "up" predictor: each byte less the byte above.
  std::string plain, data;
  plain.reserve(rows.size() * columns);
  for (const TRow& r : rows) {
    plain += static_cast<char>(r.Type);
    PutBigEndian(plain, r.F2, w2);
    PutBigEndian(plain, r.F3, w3);
  }
  data.reserve(rows.size() * (columns + 1));
  for (size_t r = 0; r < rows.size(); ++r) {
    data += '\x02';
    for (size_t c = 0; c < columns; ++c) {
      const auto above = r == 0 ? uint8_t{0} : static_cast<uint8_t>(plain[(r - 1) * columns + c]);
      data += static_cast<char>(static_cast<uint8_t>(plain[r * columns + c]) - above);
    }
  }
  const std::vector<uint8_t> packed =
      CompressBuf(data.data(), static_cast<int64_t>(data.size()), kLevel);
  index.pop_back();
  const std::string id = HexString(FFileIdBuf.data(), 16);
  std::string s = std::to_string(self) + " 0 obj\r\n<</Type/XRef/Size " +
                  std::to_string(list.size()) + "/W [1 " + std::to_string(w2) + " " +
                  std::to_string(w3) + "]";
  if (FIncUpd > 0 || index != "0 " + std::to_string(list.size())) s += "/Index [" + index + "]";
  s += "/Root " + FCatalog->AsReferenceString();
  if (FInfoObj) s += "/Info " + FInfoObj->AsReferenceString();
  s += "/ID[" + id + id + "]";
  if (PrevXRef > 0) s += "/Prev " + std::to_string(PrevXRef);
  s += "\r\n/Filter/FlateDecode/DecodeParms<</Columns " + std::to_string(columns) +
       "/Predictor 12>>/Length " + std::to_string(packed.size()) + ">>\r\nstream\r\n";
  RawWrite(std::string_view(s));
  if (!packed.empty()) FOutStream->WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
  RawWrite("\r\nendstream\r\nendobj\r\nstartxref\r\n" + std::to_string(xrefPos) +
           "\r\n%%EOF\r\n");
  return xrefPos;
}
