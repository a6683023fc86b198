// Stored forms of embedded objects: the binary object form (signature
// 3601) with its published properties, object creation through the
// registry, OLE 1.0 object records and native OLE stream blocks, and the
// unit's small helpers. Every length read from a stream is untrusted: sums
// are 64-bit and checked against the bytes that remain.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/graphics/metafile.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqODataContainer.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextObj.h"

namespace {

// ------------------------------------------------------------ byte I/O

void Put16(TStream& s, uint16_t v) {
  // Writing byte by byte, low byte first, keeps the stored form the same whatever the byte order
  // of the machine.
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  s.WriteBuffer(b, 2);
}
void Put32(TStream& s, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  s.WriteBuffer(b, 4);
}
uint32_t Get32(const uint8_t* p) {
  // Each byte is widened before it is shifted; a plain int would overflow for a top byte of 0x80
  // or more shifted by 24.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void Set32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
// Reads exactly count bytes; false (position undefined) when fewer remain.
bool ReadExact(TStream& s, void* buf, int64_t count) { return s.Read(buf, count) == count; }

// ------------------------------------------------------- property block
// The published properties: a 32-bit byte length, a 16-bit count, then
// per property a name (8-bit length + bytes), a kind byte and the value:
// 64-bit integer, UTF-16 text (32-bit unit count + units), one byte, or
// raw bytes (32-bit length + bytes). Raw bytes carry the files of a data
// container ("DataStreams": its native stream blocks), so a block holds up
// to that much besides the other properties.
constexpr uint8_t kKindBytes = 4;
// The 16 MiB on top of the object data limit is the room for the other properties and the block
// headers. WritePropertyBlock and ReadProperties share this limit, so a block that was accepted
// for writing is not refused for its size on reading.
constexpr int64_t kMaxPropertyBlock = ZqMaxObjectDataBytes + (int64_t{16} << 20);
const std::string kDataStreams = "DataStreams";

// Stops at 0xFFFE, not 0xFFFF, because WritePropertyBlock may add one entry for the files and the
// 16-bit count must still hold it. Properties past the limit are left out of the size and of the
// written block alike.
size_t CountedProps(const TZqPropList& props) { return std::min<size_t>(props.size(), 0xFFFE); }

// The bytes of the native stream blocks of an object's streams.
int64_t StreamBlocksSize(const TZqObject& obj) {
  int64_t size = 0;
  for (int32_t i = 0; i < obj.OLEStreamCount(); ++i) {
    const TMemoryStream* s = obj.OLEStream(i);
    // These tests must match the ones in SaveOLEBinaryToStream, which writes the blocks later. The
    // length goes out first, so a stream counted here but skipped there would shift whatever
    // follows the block. 52 is the size of a block header.
    if (s != nullptr && s->Size() > 0 && !obj.OLEStreamName(i).empty()) size += 52 + s->Size();
  }
  return size;
}

// Computes exactly what WritePropertyBlock will write after the length field, and has to change
// together with it. A single Int property named "Tag" gives 2 for the count, 2 + 3 for the length
// byte, kind byte and name, and 8 for the value: 15 bytes.
int64_t PropertyBlockSize(const TZqPropList& props, int64_t rawBytes) {
  int64_t size = 2;
  const size_t count = CountedProps(props);
  for (size_t n = 0; n < count; ++n) {
    const auto& [name, value] = props[n];
    size += 2 + static_cast<int64_t>(std::min<size_t>(name.size(), 255));
    switch (value.kind) {
      case TZqPropValue::Int:
        size += 8;
        break;
      case TZqPropValue::Text:
        size += 4 + 2 * static_cast<int64_t>(value.s.size());
        break;
      case TZqPropValue::Bool:
        size += 1;
        break;
    }
  }
  // The files' entry has the same shape as the others: a length byte and a kind byte, the name, a
  // 32-bit length and then the blocks.
  if (rawBytes > 0) size += 2 + static_cast<int64_t>(kDataStreams.size()) + 4 + rawBytes;
  return size;
}

// Written straight into the stream, its length known beforehand: large
// data is not copied on its way. The streams of files (when given) follow
// the other properties as raw bytes.
void WritePropertyBlock(TStream& s, const TZqPropList& props, TZqObject* files) {
  const int64_t raw = files != nullptr ? StreamBlocksSize(*files) : 0;
  const int64_t size = PropertyBlockSize(props, raw);
  // Checked before the first byte goes out, so an object that is too large leaves no half-written
  // block, and the cast to 32 bits below follows the check.
  if (size > kMaxPropertyBlock) {
    throw EWriteError(u"The object's data is too large to be stored");
  }
  Put32(s, static_cast<uint32_t>(size));
  const size_t count = CountedProps(props);
  Put16(s, static_cast<uint16_t>(count + (raw > 0 ? 1 : 0)));
  auto name = [&](const std::string& text) {
    // The length is stored in one byte, so longer names are cut to 255 bytes, as PropertyBlockSize
    // assumes.
    const size_t len = std::min<size_t>(text.size(), 255);
    const uint8_t l = static_cast<uint8_t>(len);
    s.WriteBuffer(&l, 1);
    s.WriteBuffer(text.data(), static_cast<int64_t>(len));
  };
  for (size_t n = 0; n < count; ++n) {
    const TZqPropValue& value = props[n].second;
    name(props[n].first);
    const uint8_t kind = value.kind;
    s.WriteBuffer(&kind, 1);
    switch (value.kind) {
      case TZqPropValue::Int: {
        const uint64_t v = static_cast<uint64_t>(value.i);
        Put32(s, static_cast<uint32_t>(v));
        Put32(s, static_cast<uint32_t>(v >> 32));
        break;
      }
      case TZqPropValue::Text: {
        Put32(s, static_cast<uint32_t>(value.s.size()));
        std::vector<uint8_t> units;
        units.reserve(value.s.size() * 2);
        for (char16_t c : value.s) {
          units.push_back(static_cast<uint8_t>(c));
          units.push_back(static_cast<uint8_t>(c >> 8));
        }
        if (!units.empty()) s.WriteBuffer(units.data(), static_cast<int64_t>(units.size()));
        break;
      }
      case TZqPropValue::Bool: {
        const uint8_t b = value.i != 0 ? 1 : 0;
        s.WriteBuffer(&b, 1);
        break;
      }
    }
  }
  if (raw > 0) {
    name(kDataStreams);
    s.WriteBuffer(&kKindBytes, 1);
    Put32(s, static_cast<uint32_t>(raw));
    files->SaveOLEBinaryToStream(s);
  }
}

// A raw value found in a block: where its bytes lie in it.
struct TRawValue {
  std::string name;
  // An offset from the start of the block, not a pointer: the caller adds it to the block's
  // address, which must still be valid then.
  size_t at = 0;
  size_t size = 0;
};

// Parses a property block; stops at the first malformed entry. Raw byte
// values are only located, not copied.
TZqPropList ParsePropertyBlock(const uint8_t* p, size_t size, std::vector<TRawValue>& raw) {
  TZqPropList props;
  size_t at = 0;
  // The subtraction cannot wrap because at never passes size: each advance follows a check.
  // Writing it as at + n <= size could overflow for a huge n.
  auto need = [&](size_t n) { return size - at >= n; };
  if (!need(2)) return props;
  const uint16_t count = static_cast<uint16_t>(p[0] | p[1] << 8);
  at = 2;
  for (uint16_t i = 0; i < count; ++i) {
    if (!need(1)) break;
    const size_t len = p[at++];
    // Asks for the name and the kind byte behind it in one check.
    if (!need(len + 1)) break;
    std::string name(reinterpret_cast<const char*>(p + at), len);
    at += len;
    TZqPropValue value;
    const uint8_t kind = p[at++];
    if (kind == TZqPropValue::Int) {
      if (!need(8)) break;
      value.kind = TZqPropValue::Int;
      value.i = static_cast<int64_t>(static_cast<uint64_t>(Get32(p + at)) |
                                     static_cast<uint64_t>(Get32(p + at + 4)) << 32);
      at += 8;
    } else if (kind == TZqPropValue::Text) {
      if (!need(4)) break;
      const uint64_t units = Get32(p + at);
      at += 4;
      // units is 64-bit, so doubling the largest 32-bit count cannot wrap round and pass the
      // check.
      if (units * 2 > size - at) break;
      value.kind = TZqPropValue::Text;
      value.s.resize(static_cast<size_t>(units));
      for (size_t k = 0; k < units; ++k, at += 2) {
        value.s[k] = static_cast<char16_t>(p[at] | p[at + 1] << 8);
      }
    } else if (kind == TZqPropValue::Bool) {
      if (!need(1)) break;
      value.kind = TZqPropValue::Bool;
      value.i = p[at++] != 0 ? 1 : 0;
    } else if (kind == kKindBytes) {
      if (!need(4)) break;
      const size_t n = Get32(p + at);
      at += 4;
      // The block was read whole: a length beyond it claims bytes that
      // are not there.
      if (!need(n)) break;
      raw.push_back({std::move(name), at, n});
      at += n;
      // Raw values go to the caller's list and not into props, so SetPublishedProperty does not
      // see them.
      continue;
    } else {
      // The size of an unknown kind's value cannot be told, so the next entry cannot be found. The
      // properties parsed up to here are still returned.
      break;
    }
    props.emplace_back(std::move(name), std::move(value));
  }
  return props;
}

// Reads the header of the binary form: the class name, empty when the
// signature or the length is wrong.
UnicodeString ReadHeaderClassName(TStream& s) {
  uint8_t head[4];
  if (!ReadExact(s, head, 4)) return UnicodeString();
  const uint16_t sig = static_cast<uint16_t>(head[0] | head[1] << 8);
  const uint16_t n = static_cast<uint16_t>(head[2] | head[3] << 8);
  // n counts the terminating zero, which is why 0 is refused. The limit of 99 fits the buffer
  // below and matches SaveVCL, which cuts names to 98 characters plus the zero.
  if (sig != ZqObjectSignature || n == 0 || n > 99) return UnicodeString();
  char name[100] = {};
  if (!ReadExact(s, name, n)) return UnicodeString();
  // The last stored byte is forced to zero whatever it was, and the name ends at the first zero
  // found.
  name[n - 1] = 0;
  return CodePageToUnicode(1252, std::string_view(name, std::strlen(name)));
}

// The 4-byte extension field: up to 3 characters.
UnicodeString ReadExtension(TStream& s) {
  // Four bytes are read into five, so strlen finds an end even when the stored field has no zero
  // in it.
  char ext[5] = {};
  if (!ReadExact(s, ext, 4)) return UnicodeString();
  return CodePageToUnicode(1252, std::string_view(ext, std::strlen(ext)));
}

void AppendHexByte(std::string& out, uint8_t b) {
  static const char digits[] = "0123456789abcdef";
  out += digits[b >> 4];
  out += digits[b & 15];
}
void WriteText(TStream& s, const std::string& text) {
  if (!text.empty()) s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}
void WriteHexWord(TStream& s, uint32_t v) {
  std::string t;
  // Low byte first, like Put32: 0x12345678 becomes the text 78563412.
  for (int i = 0; i < 4; ++i) AppendHexByte(t, static_cast<uint8_t>(v >> (8 * i)));
  t += "\r\n";
  WriteText(s, t);
}

// Native OLE stream blocks from bytes in memory into the object's streams,
// each file copied once; size answers the bytes the blocks took.
bool LoadOLEBlocks(TZqObject& obj, const uint8_t* data, int64_t& size) {
  // The old streams go even when no block is found, so a false result leaves the object without
  // streams. On entry size is the number of bytes available. Each block is a 52-byte header and
  // its data: streams of 100 and 10 bytes take 152 + 62, and size comes back as 214.
  obj.ClearOLEStreams();
  int64_t end = 0;
  bool read = false;
  // Strictly more than a header must remain, so a header with nothing behind it at the very end is
  // not taken. The savers skip empty streams and do not produce one.
  while (size - end > 52) {
    const uint8_t* head = data + end;
    if (Get32(head) != ZqOLEBlockMagic) break;
    const int64_t len = Get32(head + 36);
    // Compared before memory is set aside, so a false length in the header cannot cause a large
    // allocation.
    if (len > size - end - 52) break;
    char name[32] = {};
    // The name field has 32 bytes; copying 31 into a zeroed buffer guarantees a terminator.
    std::memcpy(name, head + 4, 31);
    auto ds = std::make_unique<TZqObjectDataStream>();
    ds->val_a = Get32(head + 40);
    ds->val_b = Get32(head + 44);
    ds->val_c = Get32(head + 48);
    if (len > 0) {
      ds->SetSize(len);
      std::memcpy(ds->Memory(), head + 52, static_cast<size_t>(len));
    }
    ds->SetPosition(0);
    // AddOLEStream takes a reference to a pointer of the base type, so ownership has to be moved
    // into a variable of exactly that type first.
    std::unique_ptr<TMemoryStream> owned(ds.release());
    obj.AddOLEStream(AnsiString(name), owned);
    end += 52 + len;
    read = true;
  }
  size = end;
  return read;
}

}  // namespace

// ============================================================ properties

bool TZqObject::ReadProperties(TStream& Stream) {
  // The result is true on every path, so it tells nothing about damage. What callers can rely on
  // is the position: after an intact block the stream stands at the extension field. After a
  // damaged one it stands at the end, ReadExtension then yields an empty text, and LoadVCLData
  // does not try to load embedded data.
  uint8_t len[4];
  if (!ReadExact(Stream, len, 4)) return true;
  const int64_t size = Get32(len);
  const int64_t remaining = Stream.Size() - Stream.Position();
  if (size > remaining || size > kMaxPropertyBlock) {
    // A damaged block: nothing of it is taken and the rest is not found.
    Stream.Seek(0, soEnd);
    return true;
  }
  // A block in memory is parsed where it lies: large files are not
  // copied for it.
  std::vector<uint8_t> block;
  const uint8_t* p = nullptr;
  auto* memory = dynamic_cast<TMemoryStream*>(&Stream);
  if (memory != nullptr) {
    // p points into the stream's own memory, so the stream must not be resized or freed while
    // properties and files are taken from it.
    p = memory->Memory() + memory->Position();
    // Skips the whole block by its stated length, however far the parser gets, so that the
    // extension is found even behind a malformed entry.
    memory->Seek(size, soCurrent);
  } else {
    block.resize(static_cast<size_t>(size));
    if (size > 0 && !ReadExact(Stream, block.data(), size)) return true;
    p = block.data();
  }
  std::vector<TRawValue> raw;
  // The parser runs to its end before the first pass of the loop, so raw is complete by the time
  // the files are looked up below.
  for (const auto& [name, value] : ParsePropertyBlock(p, static_cast<size_t>(size), raw)) {
    try {
      SetPublishedProperty(name, value);
    } catch (...) {
      // A bad value is skipped like an unknown property.
    }
  }
  // Files are accepted by data containers alone; in the block of another class, raw values are
  // passed over.
  if (dynamic_cast<TZqODataContainer*>(this) == nullptr) return true;
  for (const TRawValue& value : raw) {
    // LoadOLEBlocks clears the streams first, so if the name occurs twice the later entry replaces
    // the files of the earlier one.
    if (value.name != kDataStreams) continue;
    try {
      // Taken from the block where it lies: the files are copied once.
      int64_t size = static_cast<int64_t>(value.size);
      LoadOLEBlocks(*this, p + value.at, size);
    } catch (...) {
      // Files that cannot be held are skipped like a bad value.
    }
  }
  return true;
}

void TZqObject::WriteProperties(TStream& Stream) {
  // For objects that are not data containers the cast below yields null, and the block is written
  // without a files entry.
  TZqPropList props;
  GetPublishedProperties(props);
  // A data container's files go as raw bytes behind the other properties.
  WritePropertyBlock(Stream, props, dynamic_cast<TZqODataContainer*>(this));
}

// ========================================================== binary form

void TZqObject::SaveVCL(TStream& stream, TZqCustomTextWriter* Writer) {
  // Writes, in this order, the signature, the name length with its terminator, the name, the
  // property block, four extension bytes and, when embedding, the data. A 12-character class name
  // is stored with length 13. ReadHeaderClassName, ReadProperties and ReadExtension read the parts
  // back in the same order.
  BeforeSaveVCL();
  std::string name = UnicodeToCodePage(1252, ClassName());
  if (name.size() > 98) name.resize(98);
  Put16(stream, ZqObjectSignature);
  Put16(stream, static_cast<uint16_t>(name.size() + 1));
  stream.WriteBuffer(name.c_str(), static_cast<int64_t>(name.size() + 1));
  WriteProperties(stream);
  // Data is embedded unless a stream name says it is kept elsewhere; the collection or the writer
  // can overrule that name and force embedding.
  const bool embed = FStreamName.empty() ||
                     (FDataCollection != nullptr && FDataCollection->FZqIgnoreObjStreamNames) ||
                     (Writer != nullptr && Writer->FOptAlwaysEmbed);
  char ext[4] = {0, 0, 0, 0};
  if (embed) {
    FFileExtension = CurrentExt();
    const std::string e = UnicodeToCodePage(1252, FFileExtension);
    // At most three characters are copied, so the fourth byte remains zero and ends the text.
    std::memcpy(ext, e.data(), std::min<size_t>(e.size(), 3));
    stream.WriteBuffer(ext, 4);
    // Set just for the length of SaveToStream and taken back on an exception too, or later saves
    // would still see the flag.
    FSavingBinary = true;
    try {
      SaveToStream(stream);
    } catch (...) {
      FSavingBinary = false;
      throw;
    }
    FSavingBinary = false;
  } else {
    // Four zero bytes read back as an empty extension, which sends LoadVCLData to the stream name
    // instead of the data.
    stream.WriteBuffer(ext, 4);
  }
  AfterSaveVCL();
}

void TZqObject::LoadVCLData(TStream& stream, bool hasExtension, const UnicodeString& ext) {
  if (hasExtension) FFileExtension = ext;
  // A non-empty extension means the data follows at the current position. Without a stored
  // extension (hasExtension false) the value the object already had decides, so a raw stream is
  // loaded just when the object has an extension set beforehand.
  if (!FFileExtension.empty()) {
    LoadFromStream(stream);
    FLoadStreamDone = true;
  } else if (!FStreamName.empty()) {
    if (FDataCollection != nullptr && FDataCollection->FZqIgnoreObjStreamNames) {
      FLoadStreamDone = true;
    } else if (!FLoadStreamDone && !FOnLoadStreamActive && FDataCollection != nullptr &&
               FDataCollection->FOnTextObjectLoadStream) {
      // Guards against re-entry: if the handler loads this object again, the test above skips the
      // second call. The flag is reset on an exception as well, otherwise the handler would stay
      // blocked for this object.
      FOnLoadStreamActive = true;
      try {
        FDataCollection->FOnTextObjectLoadStream(this, FStreamName, FLoadStreamDone);
      } catch (...) {
        FOnLoadStreamActive = false;
        throw;
      }
      FOnLoadStreamActive = false;
    }
  } else {
    FLoadStreamDone = true;
  }
  // Reached on each path that does not throw, even when no data was loaded and FLoadStreamDone is
  // still false.
  Loaded();
}

void TZqObject::LoadVCL(TStream* stream, bool CreateNewName) {
  BeforeLoadVCL();
  if (stream == nullptr) return;
  stream->SetPosition(0);
  const UnicodeString className = ReadHeaderClassName(*stream);
  bool hasExtension = false;
  UnicodeString ext;
  // The stored class must be the object's own, compared without regard to case. A valid form of
  // another class is therefore also treated as plain data, from its first byte.
  if (className.empty() || !SameText(className, std::u16string_view(ClassName()))) {
    // Not our form: the whole stream is the data.
    stream->SetPosition(0);
  } else {
    ReadProperties(*stream);
    ext = ReadExtension(*stream);
    hasExtension = true;
  }
  // Comes after ReadProperties, so that a name stored among the properties cannot overwrite the
  // new one.
  if (CreateNewName) MakeUniqueName();
  LoadVCLData(*stream, hasExtension, ext);
}

std::unique_ptr<TZqObject> ZqReadObjectFromStream(TZqRTFDataCollectionBase* RTFData,
                                                  TStream& Stream, int32_t& Tag, int32_t& Height,
                                                  int32_t& Width, UnicodeString& Name) {
  // Failures of any kind end in a null result, not an exception. The output parameters are
  // untouched if it fails before the properties are read, but may already be set if loading the
  // data fails, so callers must go by the returned pointer.
  try {
    Stream.SetPosition(0);
    const UnicodeString className = ReadHeaderClassName(Stream);
    if (className.empty()) return nullptr;
    std::unique_ptr<TZqObject> obj;
    // This class gets a dummy object that remembers the original class name.
    if (SameText(className, u"TZqOHorzLine")) {
      obj = std::make_unique<TZqODummyObject>(RTFData);
      obj->SetCreatedForClassName(className);
    } else {
      // The class name itself serves as the lookup key; the three older image class names below
      // are tried by format name when that finds nothing.
      obj = ZqObjectForExtension(RTFData, className);
      if (!obj) {
        static const std::pair<const char16_t*, const char16_t*> old[] = {
            {u"TZqOJpgImage", u"JPEG"}, {u"TZqOGifImage", u"GIF"}, {u"TZqOPngImage", u"PNG"}};
        for (const auto& [from, to] : old) {
          if (SameText(className, from)) obj = ZqObjectForExtension(RTFData, to);
        }
      }
    }
    if (!obj) return nullptr;
    obj->SetParentDataCollection(RTFData);
    // Must come before ReadExtension, since it is what moves the stream past the property block.
    obj->ReadProperties(Stream);
    Tag = obj->ObjTag();
    Name = obj->objname();
    Width = obj->WidthTW();
    Height = obj->HeightTW();
    const UnicodeString ext = ReadExtension(Stream);
    obj->LoadVCLData(Stream, true, ext);
    return obj;
  } catch (...) {
    return nullptr;
  }
}

// ======================================================= object creation

std::unique_ptr<TZqObject> ZqObjectForExtension(TZqRTFDataCollectionBase* RTFData,
                                                const UnicodeString& Extension) {
  // Held until the function returns, the creation of the object included. The mutex is not
  // recursive, so a Create function must not call back into this function or
  // ZqClearFailedObjectExtensions on the same thread.
  std::lock_guard<std::mutex> lock(ZqFailedObjectClassLock());
  // An extension whose lookup or creation threw once is answered with null from then on, until
  // ZqClearFailedObjectExtensions forgets it. The first caller gets the exception, later ones get
  // null. An extension that merely has no class is not recorded.
  if (ZqFailedObjectExtensions && ZqFailedObjectExtensions->IndexOf(Extension) >= 0) {
    return nullptr;
  }
  TQuorvexBasicEnviroment* env = ZqGlobalEnviroment();
  if (env == nullptr) return nullptr;
  try {
    TZqObjectClass cls = env->GetZqObjectForExtension(RTFData, Extension);
    if (cls == nullptr) return nullptr;
    std::unique_ptr<TZqObject> obj;
    if (cls->Create != nullptr) {
      std::unique_ptr<TObject> made = cls->Create(RTFData);
      // Ownership moves over only if the made object really is a TZqObject; otherwise made
      // destroys it and the result stays null.
      if (auto* o = dynamic_cast<TZqObject*>(made.get())) {
        made.release();
        obj.reset(o);
      }
    } else if (cls == ZqTempSaveTextObjHelperClass()) {
      obj = std::make_unique<TZqTempSaveTextObjHelper>(RTFData);
    } else if (cls == ZqObjectBaseClass()) {
      obj = std::make_unique<TZqObject>(RTFData);
    }
    if (obj) obj->SetCreatedForClassName(Extension);
    return obj;
  } catch (...) {
    if (!ZqFailedObjectExtensions) ZqFailedObjectExtensions = std::make_unique<TStringList>();
    ZqFailedObjectExtensions->Add(Extension);
    throw;
  }
}

std::unique_ptr<TZqObject> ZqObjectForGraphic(TZqRTFDataCollectionBase* RTFData,
                                              const TGraphic* Graphic) {
  // The cast also gives null for a null Graphic, which therefore yields a BMP object.
  return ZqObjectForExtension(RTFData,
                              dynamic_cast<const TMetafile*>(Graphic) != nullptr ? u"WMF" : u"BMP");
}

void ZqClearFailedObjectExtensions() {
  std::lock_guard<std::mutex> lock(ZqFailedObjectClassLock());
  ZqFailedObjectExtensions.reset();
}

std::unique_ptr<TZqObject> ZqObjectFromFile(TZqRTFDataCollectionBase* RTFData,
                                            const UnicodeString& FileName, bool LinkOnly) {
  UnicodeString ext = Utf8Decode(std::filesystem::path(Utf8Encode(FileName)).extension().string());
  // The path's extension comes with its dot, while lookups use none: "photo.png" gives ".png" and
  // then "png".
  if (!ext.empty() && ext.front() == u'.') ext.erase(0, 1);
  std::unique_ptr<TZqObject> obj = ZqObjectForExtension(RTFData, ext);
  if (!obj) return nullptr;
  // Zero marks the size as not yet known, so that the tests at the end can tell whether loading
  // has set one.
  obj->SetWidthTW(0);
  obj->SetHeightTW(0);
  // A link keeps just the name: the file is neither opened nor checked, and width and height stay
  // 0 for the caller to fill in.
  if (LinkOnly) {
    obj->SetStreamName(FileName);
    return obj;
  }
  std::error_code ec;
  // A missing file is no error here: the object is returned without content and with size 0.
  if (std::filesystem::exists(std::filesystem::path(Utf8Encode(FileName)), ec)) {
    obj->LoadFromFile(FileName);
    int32_t w = 0, h = 0;
    obj->GetContentsWH(w, h, false);
    // A size set while loading wins; the measured one fills in only what is still 0.
    if (obj->WidthTW() == 0) obj->SetWidthTW(w);
    if (obj->HeightTW() == 0) obj->SetHeightTW(h);
  }
  return obj;
}

// =========================================================== OLE streams

void TZqObject::AddOLEStream(const AnsiString& name, std::unique_ptr<TMemoryStream>& stream) {
  // Takes the stream over and leaves the caller's pointer null. Names are unique without regard to
  // case, so adding "DATA" after "Data" replaces the stream but keeps the first spelling and
  // place.
  for (auto& [n, s] : FOLEStreams) {
    if (SameText(n, name)) {
      s = std::move(stream);
      return;
    }
  }
  FOLEStreams.emplace_back(name, std::move(stream));
}

TMemoryStream* TZqObject::GetOLEData(const AnsiString& name) {
  for (auto& [n, s] : FOLEStreams) {
    if (SameText(n, name) && s) {
      // Rewound on each call, so callers read from the start. The list still owns the stream: the
      // pointer is good until the entry is replaced, deleted or cleared.
      s->SetPosition(0);
      return s.get();
    }
  }
  return nullptr;
}

void TZqObject::DeleteOLEData(const AnsiString& name) {
  FOLEStreams.erase(std::remove_if(FOLEStreams.begin(), FOLEStreams.end(),
                                   [&](const auto& e) { return SameText(e.first, name); }),
                    FOLEStreams.end());
}

void TZqObject::ClearOLEStreams() { FOLEStreams.clear(); }

bool TZqObject::ReadRTFOLE(TZqCustomTextReader* Reader, TZqReadOleData* ReadOleData) {
  (void)Reader;
  // Happens before the data is checked, so a call without data also empties the object's streams.
  ClearOLEStreams();
  if (ReadOleData == nullptr || !ReadOleData->objdata) return false;
  const TMemoryStream& data = *ReadOleData->objdata;
  const uint8_t* p = data.Memory();
  int64_t remaining = data.Size();
  bool added = false;
  // A record is six 32-bit fields, 24 bytes, plus the name after the third field and the data at
  // the end. With a name length of 8 and 100 bytes of data, Res1 lies at offset 20, the data at
  // 32, and the next record starts at 132. Reading stops at the first record with a wrong magic or
  // too few bytes; streams added before it are kept.
  while (remaining >= 24) {
    TZqRTFOLEHeader h;
    h.magic1 = Get32(p);
    if (h.magic1 != ZqOLEMagic) break;
    h.magic2 = Get32(p + 4);
    h.BufSize = Get32(p + 8);
    const int64_t n = h.BufSize;
    if (remaining < 24 + n) break;
    // The stored length normally includes a terminator, but the search is bounded by it, so a name
    // without a zero does not run into the next field.
    h.Name.assign(reinterpret_cast<const char*>(p + 12),
                  strnlen(reinterpret_cast<const char*>(p + 12), static_cast<size_t>(n)));
    h.Res1 = Get32(p + 12 + n);
    h.Res2 = Get32(p + 16 + n);
    h.Size = Get32(p + 20 + n);
    const int64_t total = 24 + n + static_cast<int64_t>(h.Size);
    if (remaining < total) break;
    h.data = p + 24 + n;
    if (h.Size > 0) {
      auto stream = std::make_unique<TZqObjectDataStream>();
      stream->val_a = h.magic2;
      stream->val_b = h.Res1;
      stream->val_c = h.Res2;
      stream->WriteBuffer(h.data, h.Size);
      stream->SetPosition(0);
      std::unique_ptr<TMemoryStream> owned(stream.release());
      AddOLEStream(h.Name, owned);
      added = true;
    }
    // Empty records add no stream but are still stepped over.
    p += total;
    remaining -= total;
  }
  return added;
}

bool TZqObject::SaveRTFOLE(TStream& outs, bool AsHex) {
  bool written = false;
  for (const auto& [name, stream] : FOLEStreams) {
    if (!stream || stream->Size() == 0 || name.empty()) continue;
    const auto* ds = dynamic_cast<const TZqObjectDataStream*>(stream.get());
    // Plain memory streams carry no fields of their own and get 2, 0 and 0. The name length counts
    // the terminator, which both forms below write, so ReadRTFOLE finds the next field where it
    // expects it.
    const uint32_t fields[3] = {ZqOLEMagic, ds != nullptr ? ds->val_a : 2u,
                                static_cast<uint32_t>(name.size() + 1)};
    const uint32_t tail[3] = {ds != nullptr ? ds->val_b : 0u, ds != nullptr ? ds->val_c : 0u,
                              static_cast<uint32_t>(stream->Size())};
    const uint8_t* bytes = stream->Memory();
    const int64_t size = stream->Size();
    if (AsHex) {
      for (uint32_t v : fields) WriteHexWord(outs, v);
      std::string t;
      for (char c : name) AppendHexByte(t, static_cast<uint8_t>(c));
      t += "00\r\n";
      WriteText(outs, t);
      for (uint32_t v : tail) WriteHexWord(outs, v);
      // Breaks the data into lines of 39 bytes, 78 digits: 100 bytes give lines of 39, 39 and 22.
      for (int64_t at = 0; at < size; at += 39) {
        std::string line;
        for (int64_t k = at; k < std::min<int64_t>(size, at + 39); ++k)
          AppendHexByte(line, bytes[k]);
        line += "\r\n";
        WriteText(outs, line);
      }
    } else {
      for (uint32_t v : fields) Put32(outs, v);
      outs.WriteBuffer(name.c_str(), static_cast<int64_t>(name.size() + 1));
      for (uint32_t v : tail) Put32(outs, v);
      outs.WriteBuffer(bytes, size);
    }
    written = true;
  }
  return written;
}

namespace {

// The 52-byte header of a native OLE stream block.
void BlockHeader(uint8_t* head, const AnsiString& name, const TMemoryStream& stream) {
  // Clearing first ends the name with a zero, pads it, and leaves the three value fields at 0 for
  // streams that carry none. The offsets are 0 magic, 4 name, 36 length and 40, 44 and 48 the
  // values, as LoadOLEBlocks reads them.
  std::memset(head, 0, 52);
  Set32(head, ZqOLEBlockMagic);
  std::memcpy(head + 4, name.data(), std::min<size_t>(name.size(), 31));
  Set32(head + 36, static_cast<uint32_t>(stream.Size()));
  if (const auto* ds = dynamic_cast<const TZqObjectDataStream*>(&stream)) {
    Set32(head + 40, ds->val_a);
    Set32(head + 44, ds->val_b);
    Set32(head + 48, ds->val_c);
  }
}

}  // namespace

bool TZqObject::SaveOLEBinary(TZqCustomTextWriter* Writer, bool AsHex) {
  // A false result means either no writer or no stream with both a name and data.
  if (Writer == nullptr) return false;
  bool written = false;
  for (const auto& [name, stream] : FOLEStreams) {
    if (!stream || stream->Size() == 0 || name.empty()) continue;
    uint8_t head[52];
    BlockHeader(head, name, *stream);
    Writer->WriteBuffer(head, 52, AsHex);
    Writer->WriteBuffer(stream->Memory(), stream->Size(), AsHex);
    written = true;
  }
  return written;
}

void TZqObject::SaveOLEBinaryToStream(TStream& outs) {
  for (const auto& [name, stream] : FOLEStreams) {
    // Keep this filter equal to the one in StreamBlocksSize; WritePropertyBlock has already
    // written the length computed there.
    if (!stream || stream->Size() == 0 || name.empty()) continue;
    uint8_t head[52];
    BlockHeader(head, name, *stream);
    outs.WriteBuffer(head, 52);
    outs.WriteBuffer(stream->Memory(), stream->Size());
  }
}

bool TZqObject::LoadOLEBinary(TStream& stream) {
  // Remembered so that the stream can be placed exactly behind the last block taken, even when
  // everything after this point was read into the copy.
  const int64_t start = stream.Position();
  // Blocks in memory are read where they lie; others are read in first.
  TMemoryStream copy;
  auto* memory = dynamic_cast<TMemoryStream*>(&stream);
  if (memory == nullptr) {
    const int64_t rest = stream.Size() - start;
    if (rest > 0) copy.CopyFrom(stream, rest);
    memory = &copy;
  }
  // The copy begins at the old position, so its blocks start at 0; the original memory still has
  // the earlier bytes in front.
  const int64_t at = memory == &copy ? 0 : start;
  // A position beyond the end would give a negative size; it counts as no data.
  int64_t size = std::max<int64_t>(memory->Size() - at, 0);
  const bool read = LoadOLEBlocks(*this, memory->Memory() + at, size);
  // With no block read the position goes back to where it was, so the caller can try another form.
  stream.SetPosition(start + (read ? size : 0));
  return read;
}

// =============================================================== helpers

int64_t ZqBase64DecodeStream(TMemoryStream& Source, TMemoryStream& Dest) {
  // Four characters decode to three bytes, and the extra 3 cover an incomplete last group: 10
  // characters reserve 2 * 3 + 3 = 9 bytes on top of what Dest holds.
  Dest.SetCapacity(Dest.Size() + Source.Size() / 4 * 3 + 3);
  return ZqBase64DecodeStream(
      std::string_view(reinterpret_cast<const char*>(Source.Memory()),
                       static_cast<size_t>(Source.Size())),
      Dest);
}

// An inch is 1440 twips or 914400 EMU, so one twip is 635 EMU: 720 twips become 457200.
int32_t ZqTwipsToEMU(int32_t twips) { return MulDiv(twips, 914400, 1440); }
int32_t ZqEMUToTwips(int32_t emu) { return MulDiv(emu, 1440, 914400); }

UnicodeString ZqFloatToText(double value) { return FloatToStrF(value, ffFixed, 10, 2); }

UnicodeString ZqTwipsToInchText(int32_t twips) {
  // Divides by a floating-point 1440 to keep the fraction: 2160 twips are 1.5 inches.
  return FloatToStrF(twips / 1440.0, ffFixed, 5, 2) + u"in";
}

// Text that is not a number gives 0.0, which callers cannot tell from a real zero.
double ZqTextToFloat(const UnicodeString& text) { return StrToFloatDef(Trim(text), 0.0); }

void ZqDebugOutput(const UnicodeString& text) {
  std::fprintf(stderr, "%s\n", Utf8Encode(text).c_str());
}

namespace {

[[noreturn]] void NotACheckbox() { throw Exception(u"Object is not FORMCHECKBOX!"); }

}  // namespace

bool ZqGetCheckboxValue(TZqTextObj* obj, bool NoError) {
  if (obj == nullptr || !obj->IsFORMCHECKBOX()) {
    if (NoError) return false;
    NotACheckbox();
  }
  // The state is kept as text in the object's parameters. Words compare without regard to case,
  // and whatever is not listed here, empty text included, counts as unchecked.
  const UnicodeString& v = obj->Params();
  return SameText(v, u"on") || SameText(v, u"true") || SameText(v, u"yes") || SameText(v, u"T") ||
         v == u"1";
}

void ZqSetCheckboxValue(TZqTextObj* obj, bool Value) {
  if (obj == nullptr || !obj->IsFORMCHECKBOX()) NotACheckbox();
  // A reference to the object's own text, which SetParams may change; each branch therefore
  // returns or ends right after setting it.
  const UnicodeString& v = obj->Params();
  static const std::pair<const char16_t*, const char16_t*> pairs[] = {
      {u"on", u"off"}, {u"yes", u"no"}, {u"T", u"F"}};
  // Keeps the pair of words the object already uses: "no" set to true becomes "yes". Case is not
  // kept, so "ON" set to false becomes "off".
  for (const auto& [yes, no] : pairs) {
    if (SameText(v, yes) || SameText(v, no)) {
      obj->SetParams(Value ? yes : no);
      return;
    }
  }
  if (v == u"1" || v == u"0") {
    obj->SetParams(Value ? u"1" : u"0");
    return;
  }
  // Covers "true" and "false" themselves as well as empty or unknown text, which is replaced.
  obj->SetParams(Value ? u"true" : u"false");
}
