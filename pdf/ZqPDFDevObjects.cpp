// The object base: numbers, cross-reference entries, the object frame, the
// per-object RC4 key and the text strings encrypted with it.
#include <algorithm>
#include <string>

#include "pdf/ZqMD5RC4.h"
#include "pdf/ZqPDFDev.h"
#include "platform/rtl/codepages.h"

namespace {

constexpr const char* kCRLF = "\r\n";

// One output character per UTF-16 unit, with ? for anything outside ASCII. It serves the
// placeholder text of reserved entries.
std::string Ascii(const UnicodeString& s) {
  std::string out;
  out.reserve(s.size());
  for (char16_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// FE FF (or FF FE) and the characters as byte pairs in the given order.
std::string UnicodeBytes(std::u16string_view s, bool BigEndian, bool WithMark) {
  std::string b;
  b.reserve(s.size() * 2 + 2);
  auto put = [&](char16_t c) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    if (BigEndian) {
      b += hi;
      b += lo;
    } else {
      b += lo;
      b += hi;
    }
  };
  // The mark goes through the same lambda as the text, so its byte order always agrees with the
  // characters.
  if (WithMark) put(0xFEFF);
  for (char16_t c : s) put(c);
  return b;
}

}  // namespace

// Owner is a plain pointer and may be null; methods that need the device go through OwnerOf, which
// throws in that case.
TZqCustomPDFType::TZqCustomPDFType(TZqPDFDevice* AOwner) : Owner(AOwner) {}

TZqCustomPDFType::~TZqCustomPDFType() = default;

// ---- Numbers and entries ----

uint32_t TZqCustomPDFType::AsReferenceNr() {
  // Hands out a number before the object is written, so that others can refer forward to it.
  // Repeated calls return the same number.
  if (FIsReference) return FObjNumber;
  TZqPDFDevice& dev = OwnerOf(*this);
  // An object already written, or meant for a later update, keeps its number and takes no new
  // slot.
  if (FWriteInUpdateNr > dev.FIncUpd || FWasWritten) return FObjNumber;
  auto& list = dev.FXRef[static_cast<size_t>(dev.FIncUpd)];
  FIsReference = true;
  // The object number is the index in the cross-reference list, so the number must be read before
  // the push. The placeholder stays until UpdateXRef replaces it.
  FObjNumber = static_cast<uint32_t>(list.size());
  list.push_back("undef " + Ascii(ClassName()));
  return FObjNumber;
}

std::string TZqCustomPDFType::AsReferenceString() {
  return std::to_string(AsReferenceNr()) + " 0 R";
}

std::string TZqCustomPDFType::AsReferenceArrayString() { return AsReferenceString(); }

// Call this directly before writing the object: it records the current stream position as the
// object's offset. Later calls do nothing.
void TZqCustomPDFType::UpdateXRef() {
  if (FWasWritten) return;
  TZqPDFDevice& dev = OwnerOf(*this);
  if (dev.FOutStream == nullptr) throw EZqPDFError("Device not open");
  // An object still being collected ends where the next one begins.
  dev.EndPackedObject();
  // Read after EndPackedObject, which may itself write and move the position. The entry is cut to
  // its last 18 characters, ten digits plus the suffix: 12345 gives 0000012345 00000 n.
  // WriteXRefStream recognises used entries by that length and suffix.
  std::string entry = "0000000000" + std::to_string(dev.FOutStream->Position()) + " 00000 n";
  entry.erase(0, entry.size() - 18);
  auto& list = dev.FXRef[static_cast<size_t>(dev.FIncUpd)];
  if (FIsReference) {
    if (FObjNumber >= list.size()) list.resize(FObjNumber + size_t{1});
    list[FObjNumber] = std::move(entry);
  } else {
    // No number was reserved, so the object takes the next free one.
    FObjNumber = static_cast<uint32_t>(list.size());
    list.push_back(std::move(entry));
  }
  FWasWritten = true;
  // Objects of updates keep their offsets (signatures count on them).
  if (dev.PacksObjects() && dev.FIncUpd == 0 && !dev.FOnWriteObject &&
      dynamic_cast<TZqPDFStream*>(this) == nullptr)
    dev.BeginPackedObject(FObjNumber);
}

// ---- The frame ----

std::string TZqCustomPDFType::ObjStart() const {
  // The number is valid once UpdateXRef or AsReferenceNr has run. Objects that are not
  // dictionaries set FNoStartEndCodes, and the closing text must then leave out its brackets too,
  // as WriteIt does.
  std::string s = std::to_string(FObjNumber) + " 0 obj";
  if (!FNoStartEndCodes) s += "\r\n<<";
  return s;
}

std::string TZqCustomPDFType::AsString() {
  throw EZqPDFError("AsString is not implemented for this obj");
}

void TZqCustomPDFType::SetAsString(const std::string&, TStream&) {
  throw EZqPDFError("SetAsString is not implemented for this obj");
}

void TZqCustomPDFType::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  // A handler replaces the whole write, including the cross-reference entry.
  if (dev.FOnWriteObject) {
    dev.FOnWriteObject(&dev, this);
    return;
  }
  UpdateXRef();
  dev.RawWrite(ObjStart() + kCRLF);
  // The header is already out, so AsString may reserve numbers for other objects but must not
  // write them: their bytes would land inside this one.
  dev.RawWrite(AsString() + kCRLF);
  dev.RawWrite(FNoStartEndCodes ? "endobj\r\n" : ">>\r\nendobj\r\n");
}

void TZqCustomPDFType::WriteListReferences(const std::string& Key,
                                           const std::vector<TZqCustomPDFType*>& List) {
  // An empty list writes nothing, so the key is absent rather than paired with an empty array.
  if (List.empty()) return;
  TZqPDFDevice& dev = OwnerOf(*this);
  std::string s = "/" + Key + " [ ";
  for (size_t i = 0; i < List.size(); ++i) {
    s += List[i]->AsReferenceString();
    if (i + 1 < List.size()) s += kCRLF;
  }
  s += " ]";
  dev.RawWriteLN(s);
}

// Writes a dictionary of named references. ItemPrefix brings its own slash while Key does not:
// prefix /F with StartNr 1 gives /F1, /F2 and so on, unless an object has its own FObjName. An
// empty prefix writes the references without names.
void TZqCustomPDFType::WriteListResReferences(const std::string& Key,
                                              const std::string& ItemPrefix, int32_t StartNr,
                                              const std::vector<TZqCustomPDFType*>& List) {
  if (List.empty()) return;
  TZqPDFDevice& dev = OwnerOf(*this);
  std::string s = "/" + Key + " << ";
  for (size_t i = 0; i < List.size(); ++i) {
    TZqCustomPDFType* obj = List[i];
    if (!ItemPrefix.empty()) {
      if (!obj->FObjName.empty())
        s += "/" + obj->FObjName + " ";
      else
        s += ItemPrefix + std::to_string(int64_t{StartNr} + static_cast<int64_t>(i)) + " ";
    }
    s += obj->AsReferenceString();
    if (i + 1 < List.size()) s += kCRLF;
  }
  s += " >>";
  dev.RawWriteLN(s);
}

// ---- Reading a dictionary of an input file ----

void TZqCustomPDFType::LoadFromStream(TStream& Stream, int64_t Pos) {
  // A position of zero or less means there is nothing to load. The dictionary must close within
  // the 3000 bytes read, otherwise SetAsString is not called.
  if (Pos <= 0) return;
  std::string buf(3000, '\0');
  if (Stream.Seek(Pos, soBeginning) != Pos) return;
  const int64_t got = Stream.Read(buf.data(), static_cast<int64_t>(buf.size()));
  buf.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  // The position (counted from 1) of the ">>" that closes the first
  // dictionary; 0 when a zero byte or the end comes first.
  size_t end = 0;
  int depth = 0;
  char prev = 0;
  for (size_t i = 0; i < buf.size(); ++i) {
    const char c = buf[i];
    if (c == 0) break;
    if (c == '<' && prev == '<') {
      ++depth;
      // Forgetting the character keeps a third bracket from forming a second pair with the one
      // just counted.
      prev = 0;
      continue;
    }
    if (c == '>' && prev == '>') {
      // The outermost dictionary has depth 1, so a closing pair below depth 2 ends it.
      if (depth < 2) {
        end = i + 1;
        break;
      }
      --depth;
      prev = 0;
      continue;
    }
    prev = c;
  }
  if (end == 0) return;
  // One byte after the closing pair is passed along if there is one. When a hex string ends right
  // before the pair, the scan stops at the second of three brackets and this byte brings in the
  // third.
  SetAsString(buf.substr(0, std::min(end + 1, buf.size())), Stream);
}

// ---- Encryption ----

bool TZqCustomPDFType::Encrypting() const {
  return !FDoNotEncrypt && Owner != nullptr && Owner->FEncryptInfo != nullptr;
}

// Works in place and keeps the length. The key is the file key, the low three bytes of the object
// number and two zero bytes for the generation, hashed with MD5. The number must therefore be
// final beforehand. RC4 is its own inverse, so a second pass would restore the plain text.
void TZqCustomPDFType::Encrypt(void* Buffer, int64_t Len) {
  if (!Encrypting() || Len <= 0 || Buffer == nullptr) return;
  // A file key of 5 bytes yields a 10 byte RC4 key, one of 16 bytes yields 16, the size of the
  // digest. Object 300 contributes the bytes 2C 01 00.
  const int n = Owner->FSecurity == 0 ? 5 : 16;
  uint8_t key[21];
  std::copy_n(Owner->FEncryptKey.begin(), n, key);
  key[n] = static_cast<uint8_t>(FObjNumber);
  key[n + 1] = static_cast<uint8_t>(FObjNumber >> 8);
  key[n + 2] = static_cast<uint8_t>(FObjNumber >> 16);
  key[n + 3] = 0;
  key[n + 4] = 0;
  const TMD5Digest digest = MD5Of(key, n + 5);
  TRC4State state;
  RC4Init(state, digest.data(), std::min(n + 5, 16));
  RC4Crypt(state, Buffer, Buffer, Len);
}

std::string TZqCustomPDFType::EncryptStr(std::string_view s) {
  std::string b(s);
  Encrypt(b.data(), static_cast<int64_t>(b.size()));
  return b;
}

// Low byte first and without a mark, unlike the hex variants below.
std::string TZqCustomPDFType::EncryptStrW(std::u16string_view s) {
  std::string b = UnicodeBytes(s, false, false);
  Encrypt(b.data(), static_cast<int64_t>(b.size()));
  return b;
}

// Returns the inside of a literal string, without parentheses. AlwaysUnicode wins over
// NeverUnicode; with neither, one character above 127 switches the whole string to UTF-16.
// Cleaning follows encryption because encrypted bytes can themselves be parentheses or
// backslashes.
std::string TZqCustomPDFType::EncryptClean(std::u16string_view s, bool NeverUnicode,
                                           bool BigEndian, bool AlwaysUnicode) {
  if (s.empty()) return {};
  bool unicode = AlwaysUnicode;
  if (!NeverUnicode && !AlwaysUnicode)
    unicode = std::any_of(s.begin(), s.end(), [](char16_t c) { return c > 127; });
  if (unicode) {
    std::string b = UnicodeBytes(s, BigEndian, true);
    Encrypt(b.data(), static_cast<int64_t>(b.size()));
    return TZqGenericPSDevice::CleanStringBufferW(reinterpret_cast<const uint8_t*>(b.data()),
                                                  static_cast<int32_t>(b.size()));
  }
  return TZqGenericPSDevice::CleanString(std::string_view(EncryptStr(UnicodeToCodePage(GetACP(), s))));
}

// Hex digits need no escaping, whatever bytes encryption produces. Unencrypted, the letter A
// becomes the bytes FE FF 00 41.
std::string TZqCustomPDFType::EncryptHex(std::u16string_view s) {
  if (s.empty()) return "<>";
  std::string b = UnicodeBytes(s, true, true);
  Encrypt(b.data(), static_cast<int64_t>(b.size()));
  return TZqPDFDevice::HexString(b.data(), static_cast<int64_t>(b.size()));
}

std::string TZqCustomPDFType::EncryptHexNoFFFE(std::u16string_view s) {
  if (s.empty()) return "<>";
  std::string b = UnicodeBytes(s, true, false);
  Encrypt(b.data(), static_cast<int64_t>(b.size()));
  return TZqPDFDevice::HexString(b.data(), static_cast<int64_t>(b.size()));
}

// ---- Incremental updates ----

void TZqPDFDevice::StartIncrementalUpdate() {
  ++FIncUpd;
  const size_t n = static_cast<size_t>(FIncUpd) + 1;
  FXRef.resize(n);
  FXRefPos.resize(n);
  // The new list starts as long as the previous one, so numbering continues: after 12 entries the
  // next new object is number 12. Blank entries mark objects this update has not touched, and
  // WriteXRefStream skips them.
  FXRef[n - 1] = std::vector<std::string>(FXRef[n - 2].size());
  FXRefPos[n - 1] = FOutStream != nullptr ? static_cast<uint32_t>(FOutStream->Position()) : 0;
}

TZqPDFDevice& OwnerOf(const TZqCustomPDFType& Obj) {
  if (Obj.Owner == nullptr) throw EZqPDFError("Object has no owner");
  return *Obj.Owner;
}
