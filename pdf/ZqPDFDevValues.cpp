// Value objects, the text helpers and the stream object.
#include <algorithm>
#include <cstdio>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/utf.h"

namespace {

// Decides which bytes cannot stand as they are in a literal string: parentheses and the backslash
// are part of its syntax, and the others are written in octal. 127 counts as plain. The loop in
// AsString sorts bytes by the same limits, and the two tests have to agree, because the short form
// writes every byte raw.
bool NeedsEscape(uint8_t c) {
  return c == '(' || c == ')' || c == '\\' || c < 32 || c > 127;
}

}  // namespace

// ---- Values ----

TZqPDFString::TZqPDFString(TZqPDFDevice* AOwner, std::string AValue)
    : TZqCustomPDFType(AOwner), Value(std::move(AValue)) {}

// The bytes are encrypted first and escaped afterwards, since encryption can yield any byte,
// parentheses included. With AsPDFCode set, Value is already PDF syntax and goes out neither
// encrypted nor escaped.
std::string TZqPDFString::AsString() {
  if (AsPDFCode) return Value;
  const std::string v = Encrypting() ? EncryptStr(Value) : Value;
  const bool plain = std::none_of(v.begin(), v.end(),
                                  [](char c) { return NeedsEscape(static_cast<uint8_t>(c)); });
  // The short form is kept below 100 bytes because it has no line breaks; a plain string of
  // exactly 100 bytes already takes the loop.
  if (v.size() < 100 && plain) return "(" + v + ")";
  std::string out = "(";
  out.reserve(v.size() * 2 + 8);
  // count is the number of characters written, beginning with the opening parenthesis, and brk is
  // its value at the last line break, so count - brk is the length of the current line.
  size_t count = 1, brk = 0;
  for (char ch : v) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += ch;
      count += 2;
    } else if (c < 32 || c > 127) {
      // Three octal digits are written in every case, so a digit that follows in the text is not
      // read as part of the escape. Byte 233 gives 233 / 64 = 3, 29 mod 8 = 5 and 233 mod 8 = 1,
      // that is \351.
      out += '\\';
      out += static_cast<char>('0' + c / 64);
      out += static_cast<char>('0' + (c / 8) % 8);
      out += static_cast<char>('0' + c % 8);
      count += 4;
    } else {
      out += ch;
      count += 1;
    }
    // Checked only after a whole byte is out, so a break cannot split an escape. In plain text the
    // first break comes after 100 bytes, when count is 101.
    if (count - brk > 100) {
      // A line continuation, which readers drop from the string.
      out += "\\\r\n";
      count += 3;
      brk = count;
    }
  }
  out += ')';
  return out;
}

TZqPDFName::TZqPDFName(TZqPDFDevice* AOwner, std::string AValue)
    : TZqCustomPDFType(AOwner), Value(std::move(AValue)) {}

std::string TZqPDFName::AsString() { return "/" + Value; }

std::string TZqPDFNull::AsString() { return "null"; }

int32_t TZqPDFNumArray::Value(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw ERangeError("Number array index out of range");
  return FList[static_cast<size_t>(Index)];
}

std::string TZqPDFNumArray::AsString() {
  std::string s = "[ ";
  for (size_t i = 0; i + 1 < FList.size(); ++i) {
    s += std::to_string(FList[i]);
    s += (i + 1) % 19 == 0 ? '\n' : ' ';
  }
  s += ']';
  return s;
}

// The elements are owned unless DontFreeElements is set; then another holder has to delete them.
TZqPDFArray::~TZqPDFArray() {
  if (!DontFreeElements) {
    for (TZqCustomPDFType* o : FList) delete o;
  }
}

// Keys and values are both owned, so an object handed to Append must not be deleted elsewhere.
TZqPDFDictionary::~TZqPDFDictionary() {
  for (TZqCustomPDFType* o : FList) delete o;
}

// Keys sit at the even positions and their values right after them. A key that is already present
// is not looked for; it simply makes a second pair.
void TZqPDFDictionary::Append(TZqCustomPDFType* Key, TZqCustomPDFType* Value) {
  FList.push_back(Key);
  FList.push_back(Value);
}

// An empty name or a null object is dropped without an error. Obj is not owned, but WriteIt asks
// it for its reference, so it must live until then.
void TZqPDFArrayObj::AddReference(const std::string& Name, TZqCustomPDFType* Obj) {
  if (Name.empty() || Obj == nullptr) return;
  FNames.push_back({TZqGenericPSDevice::CleanString(std::string_view(Name)), Obj});
}

// Name and value are joined into one text, and the null object tells WriteIt to add no reference
// after it.
void TZqPDFArrayObj::AddName(const std::string& Name, const std::string& Value) {
  if (Name.empty() || Value.empty()) return;
  FNames.push_back({TZqGenericPSDevice::CleanString(std::string_view(Name)) + "/" +
                        TZqGenericPSDevice::CleanString(std::string_view(Value)),
                    nullptr});
}

void TZqPDFArrayObj::WriteIt() {
  if (Owner == nullptr) throw EZqPDFError("Object has no owner");
  // Comes before the write, while the output still stands at the start of the object.
  UpdateXRef();
  std::string s = ObjStart() + "\r\n";
  for (TEntry& e : FNames) {
    s += "/" + e.Text;
    if (e.Obj != nullptr) s += " " + e.Obj->AsReferenceString();
  }
  s += ">>\r\nendobj\r\n";
  Owner->RawWrite(std::string_view(s));
}

TZqEncodingVector::TZqEncodingVector(TZqPDFDevice* AOwner, std::string AValue,
                                     uint32_t ACharSet)
    : TZqCustomPDFType(AOwner), CharSet(ACharSet), Value(std::move(AValue)) {}

std::string TZqEncodingVector::AsString() { return Value; }

// ---- Text helpers ----

std::string PDFDateStr(TDateTime Value) {
  int32_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDate(Value, y, mo, d);
  DecodeTime(Value, h, mi, s, ms);
  char buf[64];
  std::snprintf(buf, sizeof buf, "D:%d%.2d%.2d%.2d%.2d%.2d", y, mo, d, h, mi, s);
  return buf;
}

// The leading slash is left to the caller. A blank is 32, with the half-bytes 2 and 0, and becomes
// #20. Escaping "#" itself keeps a name such as A#42 from being read back as AB.
std::string EscapeName(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto c = static_cast<uint8_t>(ch);
    // Blanks, controls, delimiters, "#" and bytes past ASCII as #XX.
    if (c <= 32 || c >= 127 || c == '#' || c == '(' || c == ')' || c == '<' || c == '>' ||
        c == '[' || c == ']' || c == '{' || c == '}' || c == '/' || c == '%' || c == '\\') {
      out += '#';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// UTF-16 with the high byte first, after the mark FE FF by which readers recognise it: the euro
// sign 20AC becomes the bytes 20 AC. Empty text stays empty, without the mark.
std::string UTF8ToPDFUnicode(std::string_view s) {
  if (s.empty()) return {};
  const UnicodeString w = Utf8Decode(s);
  std::string out = "\xFE\xFF";
  for (char16_t c : w) {
    out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}

// ---- Streams ----

TZqPDFStream::TZqPDFStream(TZqPDFDevice* AOwner, uint16_t ATypC)
    : TZqCustomPDFType(AOwner), FTypC(ATypC) {}

TZqPDFStream::~TZqPDFStream() = default;

// Throws before WriteStart or SetData has made the buffer, and again after WriteEnd has released
// it.
TMemoryStream& TZqPDFStream::Contents() {
  if (!FContents) throw EZqPDFError("Stream data written before the stream was started");
  return *FContents;
}

void TZqPDFStream::WriteStart() {
  if (!FContents) {
    FContents = std::make_unique<TMemoryStream>();
    FContents->SetCapacity(4096);
  }
  FContents->SetSize(0);
  // A content stream begins with the default graphics state, so the device stack must forget what
  // it holds as already set.
  if (FTypC == kZqStreamContents) {
    if (Owner != nullptr) Owner->Stack().NothingIsOK();
    FFilters.clear();
  }
}

void TZqPDFStream::WriteParams() {}

void TZqPDFStream::RawWrite(std::string_view s) {
  TMemoryStream& m = Contents();
  if (!s.empty()) m.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

void TZqPDFStream::RawWrite(std::u16string_view s) {
  RawWrite(std::string_view(UnicodeToCodePage(GetACP(), s)));
}

void TZqPDFStream::RawWriteLN(std::string_view s) {
  RawWrite(s);
  RawWrite(std::string_view("\r\n"));
}

// Unlike RawWrite, drops the bytes silently when the stream has not been started.
void TZqPDFStream::Append(std::string_view s) {
  if (FContents && !s.empty()) FContents->WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

// Low byte first, the reverse of UTF8ToPDFUnicode, and without a mark.
void TZqPDFStream::AppendW(std::u16string_view s) {
  if (!FContents || s.empty()) return;
  std::string b;
  b.reserve(s.size() * 2);
  for (char16_t c : s) {
    b += static_cast<char>(c & 0xFF);
    b += static_cast<char>(c >> 8);
  }
  FContents->WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
}

std::string TZqPDFStream::Data() const {
  if (!FContents) return {};
  return std::string(reinterpret_cast<const char*>(FContents->Memory()),
                     static_cast<size_t>(FContents->Size()));
}

// Replaces the whole content and starts the stream if needed, so no WriteStart has to come before
// it.
void TZqPDFStream::SetData(std::string_view Bytes) {
  if (!FContents) FContents = std::make_unique<TMemoryStream>();
  FContents->SetSize(0);
  if (!Bytes.empty()) FContents->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

// Compresses, applies the ASCII encoding, encrypts, and then writes the object. Buffer, filters
// and decode parameters are dropped at the end, so the stream must be filled anew before it is
// written again.
void TZqPDFStream::WriteEnd() {
  if (Owner == nullptr) throw EZqPDFError("Object has no owner");
  TZqPDFDevice& dev = *Owner;
  if (!FContents) FContents = std::make_unique<TMemoryStream>();
  std::string filterText;
  if (FNoFilter) {
    UpdateXRef();
    if (!FPresetFilter.empty()) filterText = "\n/Filter " + FPresetFilter;
  } else {
    // Compressed forces this step for binary data too, and even when the device's method is
    // zqCompressNone, which then reaches Flate through the default case. JPEG data is left alone
    // either way.
    if (!FJPEGCompressed &&
        ((!IsBinary && dev.FCompressStreamMethod != zqCompressNone) || Compressed)) {
      // Level 3 is kept for data of up to 50000 bytes that is not page content, on a device not
      // set to the fast method.
      const int level = dev.FCompressStreamMethod == zqCompressFastFlate || PageContent ? 2
                        : FContents->Size() <= 50000                                  ? 3
                                                                                      : 2;
      switch (dev.FCompressStreamMethod) {
        case zqCompressRunlength: EncodeRunLength(); break;
        default:
          if (PredictColors > 0 && PredictColumns > 0) {
            EncodeFlatePredicted(level);
          } else {
            EncodeFlate(level);
          }
          break;
      }
    }
    const bool predicted = !FDecodeParms.empty();
    if (dev.FEncodeStreamMethod == zqASCII85Encode)
      EncodeASCII85();
    else if (dev.FEncodeStreamMethod == zqASCIIHexEncode)
      EncodeASCIIHex();
    UpdateXRef();
    if (!FFilters.empty()) filterText = "\n/Filter [" + FFilters + "]";
    // The predictor belongs to the Flate filter, the last one decoded.
    if (predicted) {
      // The array needs one entry per filter, in decoding order. When an ASCII filter stands
      // before Flate, it gets the null.
      filterText += FFilters.rfind("/FlateDecode", 0) == 0 ? "/DecodeParms [" + FDecodeParms + "]"
                                                           : "/DecodeParms [null " + FDecodeParms + "]";
    }
  }
  const std::string length1 = FLength1 != 0 ? " /Length1 " + std::to_string(FLength1) : "";
  dev.RawWrite(ObjStart() + AnyStreamParams);
  WriteParams();
  // Taken after all encoding and before the encryption, which works in place on this many bytes.
  const int64_t size = FContents->Size();
  if (size > 0 && !FDontEncryptThisStream) Encrypt(FContents->Memory(), size);
  dev.RawWrite("/Length " + std::to_string(size) + filterText + length1 + " >>\r\nstream\r\n");
  if (size > 0 && dev.FOutStream != nullptr) dev.FOutStream->WriteBuffer(FContents->Memory(), size);
  dev.RawWrite("\r\nendstream\r\nendobj\r\n");
  FContents.reset();
  FFilters.clear();
  FDecodeParms.clear();
}
