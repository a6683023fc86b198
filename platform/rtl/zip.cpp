// Zip archives over zlib's raw deflate.
#include "platform/rtl/zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/rtl/streams.h"

namespace {

// Numbers are stored low byte first, so this signature appears in the stream as 50 4B 03 04.
constexpr uint32_t LocalSignature = 0x04034b50;
constexpr uint32_t CentralSignature = 0x02014b50;
constexpr uint32_t EndSignature = 0x06054b50;
// The fixed parts of the three records; names, extra fields and comments of variable length come
// after them.
constexpr uint32_t LocalHeaderSize = 30;
constexpr uint32_t CentralHeaderSize = 46;
constexpr uint32_t EndSize = 22;
constexpr uint16_t FlagEncrypted = 0x0001;
constexpr uint16_t FlagDescriptor = 0x0008;
constexpr uint16_t FlagUtf8 = 0x0800;
constexpr uint16_t VersionNeeded = 20;
// Deflate cannot expand data by more than about 1032 to 1; a member that
// declares more than this for its compressed size is damaged.
constexpr uint64_t MaxDeflateRatio = 1040;

// Assembling the value byte by byte makes it independent of the host's byte order and of the
// pointer's alignment.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The cast matters where char is signed: byte 0xC3 would be negative there and pass as ASCII.
bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// Packs local time the MS-DOS way, with seconds in steps of two and years counted from 1980.
// 13:45:30 becomes (13 << 11) | (45 << 5) | 15 = 28079. An earlier year is raised to 1980, since
// the year field cannot hold a negative number.
void DosNow(uint16_t& time, uint16_t& date) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const int year = std::max(tm.tm_year + 1900, 1980);
  time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = static_cast<uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// zlib takes the length as a uInt, which may be narrower than size_t, so large data goes through
// in parts of at most 1 GiB with the running CRC carried along.
uint32_t Crc(const uint8_t* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (size > 0) {
    const uInt part = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    crc = crc32(crc, data, part);
    data += part;
    size -= part;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

TZipArchive::~TZipArchive() {
  // A writer not closed leaves its stream without a directory; nothing here
  // may raise.
  FMode = zmClosed;
}

void TZipArchive::Fail(const std::string& what) { throw EZipError("Zip archive: " + what); }

// The reference points into FMembers, so it lasts only until Add or Close changes that list.
const TZipArchive::TMember& TZipArchive::Member(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError("Zip member index out of bounds");
  return FMembers[static_cast<size_t>(index)];
}

// A linear search. Add runs it for each new member, so the cost of writing grows with the square
// of the member count.
int32_t TZipArchive::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < FMembers.size(); ++i) {
    if (FMembers[i].Name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// The sum is taken in 64 bits because an offset near 4 GB plus a count would wrap in 32 and pass
// the test. Although const, this moves the position of the shared stream.
void TZipArchive::ReadAt(uint32_t offset, void* buffer, uint32_t count) const {
  if (static_cast<uint64_t>(offset) + count > FSize) Fail("read past the end of the archive");
  FStream->Seek(FBase + offset, soBeginning);
  FStream->ReadBuffer(buffer, count);
}

void TZipArchive::OpenRead(TStream& stream) {
  if (FMode != zmClosed) Fail("the archive is open already");
  const int64_t size = stream.Size();
  if (size > 0xFFFFFFFFLL) Fail("the archive is larger than 4 GB");
  FStream = &stream;
  FBase = 0;
  FSize = static_cast<uint32_t>(size);
  FMembers.clear();
  try {
    ReadDirectory();
  } catch (...) {
    // FMode is still zmClosed here, so after a failed open the same object can be opened again.
    FStream = nullptr;
    FMembers.clear();
    throw;
  }
  FMode = zmRead;
}

// Finds the end record, loads the whole directory with one read, then checks each entry against
// its local header before adding it to FMembers. Extraction relies on these checks for its offsets
// and sizes.
void TZipArchive::ReadDirectory() {
  if (FSize < EndSize) Fail("no end of central directory");
  // The end record lies in the last 22 + 65535 bytes (its comment).
  const uint32_t tail = std::min<uint32_t>(FSize, EndSize + 0xFFFF);
  std::vector<uint8_t> buf(tail);
  ReadAt(FSize - tail, buf.data(), tail);
  int64_t found = -1;
  // Searching backwards takes the last fitting record. The start index leaves room for a full
  // 22-byte record, so the fixed fields can be read at each candidate.
  for (int64_t i = static_cast<int64_t>(tail) - EndSize; i >= 0; --i) {
    const uint8_t* p = buf.data() + i;
    if (Get32(p) != EndSignature) continue;
    // The signature may also occur by chance inside the comment, so a candidate counts only if its
    // own comment length fits in what remains. In a 100-byte archive without a comment, i = 78
    // gives 78 + 22 + 0 <= 100.
    if (static_cast<uint64_t>(i) + EndSize + Get16(p + 20) <= tail) {
      found = i;
      break;
    }
  }
  if (found < 0) Fail("no end of central directory");
  const uint8_t* end = buf.data() + found;
  // Turns the index within the tail buffer into an offset within the archive.
  const uint32_t endOffset = FSize - tail + static_cast<uint32_t>(found);
  const uint16_t disk = Get16(end + 4), dirDisk = Get16(end + 6);
  const uint16_t entriesHere = Get16(end + 8), entries = Get16(end + 10);
  const uint32_t dirSize = Get32(end + 12), dirOffset = Get32(end + 16);
  // In the zip format an all-ones field says that the real value is kept in a 64-bit record.
  if (entries == 0xFFFF || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF) {
    Fail("64-bit archives are not supported");
  }
  if (disk != 0 || dirDisk != 0 || entriesHere != entries) Fail("split archives are not supported");
  if (static_cast<uint64_t>(dirOffset) + dirSize > endOffset) {
    Fail("central directory past its end record");
  }
  // Rejects an entry count the directory cannot hold before memory is reserved for it: 1000
  // entries need at least 46000 bytes.
  if (static_cast<uint64_t>(entries) * CentralHeaderSize > dirSize) {
    Fail("central directory too small for its entries");
  }
  std::vector<uint8_t> dir(dirSize);
  if (dirSize > 0) ReadAt(dirOffset, dir.data(), dirSize);
  FMembers.reserve(entries);
  uint32_t pos = 0;
  uint8_t local[LocalHeaderSize];
  for (uint32_t n = 0; n < entries; ++n) {
    if (static_cast<uint64_t>(pos) + CentralHeaderSize > dirSize)
      Fail("central directory cut short");
    const uint8_t* c = dir.data() + pos;
    if (Get32(c) != CentralSignature) Fail("bad central directory entry");
    TMember m;
    m.Flags = Get16(c + 8);
    m.Method = Get16(c + 10);
    m.Time = Get16(c + 12);
    m.Date = Get16(c + 14);
    m.Crc = Get32(c + 16);
    m.CompressedSize = Get32(c + 20);
    m.Size = Get32(c + 24);
    const uint32_t nameLen = Get16(c + 28), extraLen = Get16(c + 30), commentLen = Get16(c + 32);
    const uint16_t startDisk = Get16(c + 34);
    m.HeaderOffset = Get32(c + 42);
    // The three lengths come from the archive, so the end of the entry is worked out in 64 bits
    // and tested before the name is copied.
    const uint64_t next =
        static_cast<uint64_t>(pos) + CentralHeaderSize + nameLen + extraLen + commentLen;
    if (next > dirSize) Fail("central directory entry runs past the directory");
    m.Name.assign(reinterpret_cast<const char*>(c + CentralHeaderSize), nameLen);
    m.Utf8Name = (m.Flags & FlagUtf8) != 0;
    if (m.CompressedSize == 0xFFFFFFFF || m.Size == 0xFFFFFFFF || m.HeaderOffset == 0xFFFFFFFF) {
      Fail("64-bit members are not supported");
    }
    if (startDisk != 0) Fail("split archives are not supported");
    if ((m.Flags & FlagEncrypted) != 0) Fail("encrypted members are not supported");
    if (m.Method != 0 && m.Method != 8) Fail("unsupported compression method");
    // Equal sizes let ExtractPieces read m.Size bytes of a stored member, knowing that the range
    // check on CompressedSize below covers them.
    if (m.Method == 0 && m.CompressedSize != m.Size) Fail("stored member with two sizes");
    // The local header must agree with the directory entry.
    if (static_cast<uint64_t>(m.HeaderOffset) + LocalHeaderSize > dirOffset) {
      Fail("local header past the central directory");
    }
    ReadAt(m.HeaderOffset, local, LocalHeaderSize);
    if (Get32(local) != LocalSignature) Fail("bad local header");
    // The extra field may differ in length between the two headers, so the data offset has to be
    // computed from the local lengths.
    const uint32_t localName = Get16(local + 26), localExtra = Get16(local + 28);
    if (Get16(local + 8) != m.Method) Fail("local header and directory disagree on the method");
    // With the descriptor flag set, the CRC and sizes follow the data and the local fields need
    // not hold them, so only the directory's values are used.
    if ((Get16(local + 6) & FlagDescriptor) == 0 &&
        (Get32(local + 14) != m.Crc || Get32(local + 18) != m.CompressedSize ||
         Get32(local + 22) != m.Size)) {
      Fail("local header and directory disagree on the sizes");
    }
    const uint64_t data =
        static_cast<uint64_t>(m.HeaderOffset) + LocalHeaderSize + localName + localExtra;
    if (data + m.CompressedSize > dirOffset) Fail("member data runs into the central directory");
    if (localName != nameLen) Fail("local header and directory disagree on the name");
    std::string name(nameLen, '\0');
    if (nameLen > 0) ReadAt(m.HeaderOffset + LocalHeaderSize, name.data(), nameLen);
    if (name != m.Name) Fail("local header and directory disagree on the name");
    // The narrowing loses nothing, because data has just been shown not to exceed the 32-bit
    // dirOffset.
    m.DataOffset = static_cast<uint32_t>(data);
    FMembers.push_back(std::move(m));
    pos = static_cast<uint32_t>(next);
  }
}

// The CRC is known only after the last piece, so a sink must be able to discard what it received.
// Extract drops its vector when the exception passes through, and ExtractTo cuts the stream back.
void TZipArchive::ExtractPieces(int32_t index, TPieceSink sink, void* context) const {
  if (FMode != zmRead) Fail("the archive is not open for reading");
  const TMember& m = Member(index);
  if (m.Size > MaxMemberSize) Fail("member too large");
  // The bytes pass through one small buffer, checked as they come: a
  // member that inflates to more than it declares is caught at the first
  // byte past its size, without holding it.
  constexpr uint32_t kPiece = 256 * 1024;
  std::unique_ptr<uint8_t[]> piece(new uint8_t[kPiece]);
  uLong crc = crc32(0L, Z_NULL, 0);
  if (m.Method == 0) {
    for (uint32_t done = 0; done < m.Size;) {
      // A stored member of 600000 bytes goes out as 262144, 262144 and 75712.
      const uint32_t n = std::min(kPiece, m.Size - done);
      ReadAt(m.DataOffset + done, piece.get(), n);
      crc = crc32(crc, piece.get(), n);
      sink(context, piece.get(), n);
      done += n;
    }
  } else {
    // The ratio constant makes this a 64-bit product. Ten compressed bytes may declare at most 10
    // * 1040 + 1024 = 11424 bytes.
    if (m.Size > m.CompressedSize * MaxDeflateRatio + 1024)
      Fail("member declares an impossible size");
    std::vector<uint8_t> in(m.CompressedSize);
    if (m.CompressedSize > 0) ReadAt(m.DataOffset, in.data(), m.CompressedSize);
    z_stream z{};
    // Negative window bits select raw deflate, the form zip uses, without zlib's own header and
    // checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) Fail("cannot start inflating");
    // Frees zlib's state on every way out of the block, including a Fail below or an exception
    // from the sink. It is declared only once inflateInit2 has succeeded.
    struct TInflateEnd {
      z_stream& z;
      ~TInflateEnd() { inflateEnd(&z); }
    } end{z};
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(in.size());
    uint64_t produced = 0;
    for (;;) {
      z.next_out = piece.get();
      z.avail_out = kPiece;
      const int r = inflate(&z, Z_NO_FLUSH);
      const uint32_t n = kPiece - z.avail_out;
      if (n > 0) {
        produced += n;
        // Tested before the sink is called, so a piece that goes past the declared size is never
        // handed on.
        if (produced > m.Size) Fail("member inflates to more than it declares");
        crc = crc32(crc, piece.get(), n);
        sink(context, piece.get(), n);
      }
      if (r == Z_STREAM_END) break;
      // Z_BUF_ERROR only means that no progress was possible; the lines below decide whether the
      // input really ended early.
      if (r != Z_OK && r != Z_BUF_ERROR) Fail("damaged compressed data");
      // A full buffer may hide output that zlib still holds, even with all input consumed. Testing
      // avail_in first would wrongly report such a member as cut short.
      if (z.avail_out == 0) continue;  // more to come out of the window
      if (r == Z_BUF_ERROR || z.avail_in == 0) Fail("compressed data cut short");
    }
    if (produced != m.Size) Fail("member size differs from the declared size");
  }
  if (static_cast<uint32_t>(crc) != m.Crc) Fail("CRC mismatch");
}

// A member with 1 MB of compressed data that declares 100 MB reserves only 4 MB at first.
std::vector<uint8_t> TZipArchive::Extract(int32_t index) const {
  const TMember& m = Member(index);
  std::vector<uint8_t> out;
  // Room for what the member declares, as far as its compressed size makes
  // that plausible; the vector grows past that as the bytes come.
  out.reserve(std::min<size_t>(
      m.Size, std::max<size_t>(64 * 1024, static_cast<size_t>(m.CompressedSize) * 4)));
  // The sink is a plain function pointer, so the lambda can capture nothing and receives the
  // vector through the context argument.
  ExtractPieces(
      index,
      [](void* context, const uint8_t* bytes, size_t count) {
        auto& v = *static_cast<std::vector<uint8_t>*>(context);
        v.insert(v.end(), bytes, bytes + count);
      },
      &out);
  return out;
}

void TZipArchive::ExtractTo(int32_t index, TStream& target) const {
  const TMember& m = Member(index);
  // Seeking to the end makes this an append, and the old end is the size to restore on failure.
  const int64_t start = target.Seek(0, soEnd);
  // A memory stream takes the declared size at once, so that it never
  // moves its bytes while it grows; room not written stays untouched.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&target);
      memory != nullptr && m.Size <= MaxMemberSize && start + m.Size > memory->Capacity()) {
    memory->SetCapacity(start + m.Size);
  }
  try {
    ExtractPieces(
        index,
        [](void* context, const uint8_t* bytes, size_t count) {
          static_cast<TStream*>(context)->WriteBuffer(bytes, static_cast<int64_t>(count));
        },
        &target);
  } catch (...) {
    // What a damaged member wrote goes again.
    try {
      // A failure to shrink the stream is swallowed so that the caller still gets the original
      // exception from the rethrow below.
      target.SetSize(start);
    } catch (...) {
    }
    throw;
  }
}

void TZipArchive::OpenWrite(TStream& stream) {
  if (FMode != zmClosed) Fail("the archive is open already");
  FStream = &stream;
  // Header and directory offsets are counted from this position, so an archive can begin after
  // other data in the stream.
  FBase = stream.Position();
  FMembers.clear();
  FMode = zmWrite;
}

// Compresses the whole member in memory before touching the stream, so an error up to the first
// write leaves both the stream and the member list unchanged.
bool TZipArchive::Add(std::string_view name, const void* data, size_t size) {
  if (FMode != zmWrite) Fail("the archive is not open for writing");
  if (IndexOf(name) >= 0) return false;
  if (name.size() > 0xFFFF) Fail("member name too long");
  if (size > MaxMemberSize) Fail("member too large");
  if (FMembers.size() >= 0xFFFF) Fail("too many members");
  const auto* bytes = static_cast<const uint8_t*>(data);
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    Fail("cannot start deflating");
  }
  // deflateBound gives the worst case for these settings, which lets a single Z_FINISH call
  // complete. It needs the initialised z_stream.
  std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(size)));
  z.next_in = const_cast<Bytef*>(bytes);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  const int r = deflate(&z, Z_FINISH);
  const size_t packedSize = z.total_out;
  deflateEnd(&z);
  if (r != Z_STREAM_END) Fail("deflate failed");

  // The offset comes from the current position, so the caller must not move the stream between
  // OpenWrite and Close.
  const int64_t offset = FStream->Position() - FBase;
  if (offset + LocalHeaderSize + name.size() + packedSize > 0xFFFFFFFFLL) {
    Fail("the archive would grow past 4 GB");
  }
  TMember m;
  m.Name = std::string(name);
  m.Utf8Name = !IsAscii(name);
  // The name's bytes are written as given, so a name outside ASCII must already be UTF-8 for this
  // flag to be true.
  m.Flags = m.Utf8Name ? FlagUtf8 : 0;
  m.Method = 8;
  DosNow(m.Time, m.Date);
  m.Crc = Crc(bytes, size);
  m.CompressedSize = static_cast<uint32_t>(packedSize);
  m.Size = static_cast<uint32_t>(size);
  m.HeaderOffset = static_cast<uint32_t>(offset);
  // No extra field is written, so data starts right after the name: 35 for a first member called
  // "a.txt".
  m.DataOffset = static_cast<uint32_t>(offset + LocalHeaderSize + name.size());
  std::string head;
  Put32(head, LocalSignature);
  Put16(head, VersionNeeded);
  Put16(head, m.Flags);
  Put16(head, m.Method);
  Put16(head, m.Time);
  Put16(head, m.Date);
  // CRC and sizes are already known here, so the header holds them and no descriptor has to follow
  // the data.
  Put32(head, m.Crc);
  Put32(head, m.CompressedSize);
  Put32(head, m.Size);
  Put16(head, static_cast<uint32_t>(name.size()));
  Put16(head, 0);
  head.append(name);
  FStream->WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
  if (packedSize > 0) FStream->WriteBuffer(packed.data(), static_cast<int64_t>(packedSize));
  // Listed only after both writes have succeeded, so the directory never names a member whose
  // write raised.
  FMembers.push_back(std::move(m));
  return true;
}

void TZipArchive::Close() {
  const TMode mode = FMode;
  TStream* stream = FStream;
  // The state is reset before anything can raise, and local copies carry the work on. A second
  // Close finds zmClosed and writes nothing.
  FMode = zmClosed;
  FStream = nullptr;
  if (mode != zmWrite) {
    FMembers.clear();
    return;
  }
  const std::vector<TMember> members = std::move(FMembers);
  FMembers.clear();
  const int64_t dirOffset = stream->Position() - FBase;
  std::string dir;
  for (const TMember& m : members) {
    Put32(dir, CentralSignature);
    Put16(dir, VersionNeeded);  // made by: MS-DOS attributes
    Put16(dir, VersionNeeded);
    Put16(dir, m.Flags);
    Put16(dir, m.Method);
    Put16(dir, m.Time);
    Put16(dir, m.Date);
    Put32(dir, m.Crc);
    Put32(dir, m.CompressedSize);
    Put32(dir, m.Size);
    Put16(dir, static_cast<uint32_t>(m.Name.size()));
    // Four zero 16-bit fields: extra length, comment length, starting disk and internal
    // attributes. The 32-bit zero after them is the external attributes.
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, 0);
    Put16(dir, 0);
    Put32(dir, 0);
    Put32(dir, m.HeaderOffset);
    dir.append(m.Name);
  }
  // Tested before the directory is written, and counting the end record too, so that the offsets
  // below fit 32 bits.
  if (dirOffset + static_cast<int64_t>(dir.size()) + EndSize > 0xFFFFFFFFLL) {
    Fail("the archive would grow past 4 GB");
  }
  // Taken now because the end record is appended to the same buffer and must not count as part of
  // the directory.
  const uint32_t dirSize = static_cast<uint32_t>(dir.size());
  Put32(dir, EndSignature);
  Put16(dir, 0);
  Put16(dir, 0);
  // The count is stored twice, for this disk and for the whole archive; ReadDirectory rejects an
  // archive where they differ.
  Put16(dir, static_cast<uint32_t>(members.size()));
  Put16(dir, static_cast<uint32_t>(members.size()));
  Put32(dir, dirSize);
  Put32(dir, static_cast<uint32_t>(dirOffset));
  Put16(dir, 0);
  // Directory and end record go out in one write. With no members this is just the 22-byte end
  // record.
  stream->WriteBuffer(dir.data(), static_cast<int64_t>(dir.size()));
}
