// Byte streams: the abstract stream, streams over memory and streams over
// files. Positions and sizes are 64-bit.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/codepages.h"
#include "platform/rtl/types.h"

using TBytes = std::vector<uint8_t>;

// Origins of Seek. The soFrom... names are the older spelling of the same
// three origins.
enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr TSeekOrigin soFromBeginning = soBeginning;
constexpr TSeekOrigin soFromCurrent = soCurrent;
constexpr TSeekOrigin soFromEnd = soEnd;

class TStream {
public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream();

  // Transfer up to count bytes at the position and advance it; the answer is
  // the number of bytes moved (0 at the end, or for a count of 0 or less).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Answers the new position, or -1 when the target lies before the start
  // (the position then stays where it was).
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  virtual int64_t Size();
  // Truncates or extends (with zero bytes); a position beyond the new end
  // moves back to it. Streams that cannot change their size raise.
  virtual void SetSize(int64_t size);

  // All-or-nothing transfers: a short read raises EReadError, a short write
  // EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from the source's position; a count of 0 copies the
  // whole source from its start. Answers the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A stream over one growable block of memory. Memory() stays valid until the
// next change of size or capacity.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  int64_t Size() const { return FSize; }
  void SetSize(int64_t size) override;

  uint8_t* Memory() { return FMemory.get(); }
  const uint8_t* Memory() const { return FMemory.get(); }
  int64_t Capacity() const { return FCapacity; }
  // Reserves room without changing the size; never below the size.
  void SetCapacity(int64_t capacity);
  // Empties the stream and releases its memory.
  void Clear();

  // Replaces the contents with the whole of the stream (from its start) and
  // moves to position 0. On failure the contents stay as they were.
  void LoadFromStream(TStream& stream);
  // Reads the whole file in large blocks. A file larger than the memory free
  // to hold it is refused with EReadError before anything is read, and so is
  // a file that shrinks, grows or is written to while it is read: the
  // contents then stay as they were. afterBlock, when given, is called with
  // the bytes read so far after each block.
  using TBlockHook = void (*)(void* context, int64_t bytesRead);
  void LoadFromFile(const UnicodeString& fileName, TBlockHook afterBlock = nullptr,
                    void* context = nullptr);
  // Reads the whole file as LoadFromFile does, but into the stream's own
  // block when that is large enough, so that a stream kept for reading
  // file after file takes no fresh memory. After a failure it is empty.
  void ReadFile(const UnicodeString& fileName);
  // Writes the whole contents; the own position does not change.
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const UnicodeString& fileName) const;

  // Largest size a memory stream may take; bigger requests raise instead of
  // allocating.
  static constexpr int64_t MaxSize = MaxInt;

private:
  void Reallocate(int64_t capacity);
  void GrowFor(int64_t size);
  // Reads the file into the empty stream, keeping a block large enough.
  void ReadWholeFile(const UnicodeString& fileName, TBlockHook afterBlock, void* context);

  struct TBlockFree {
    void operator()(uint8_t* block) const { std::free(block); }
  };

  std::unique_ptr<uint8_t, TBlockFree> FMemory;
  int64_t FCapacity = 0;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

// A memory stream made from and read back as a byte array.
class TBytesStream : public TMemoryStream {
public:
  TBytesStream() = default;
  explicit TBytesStream(const TBytes& bytes);

  TBytes Bytes() const;
};

// A memory stream holding text encoded in one code page: 8-bit pages, CP_UTF8
// or CP_UTF16LE/CP_UTF16BE. CP_ACP means the process code page at creation.
class TStringStream : public TBytesStream {
public:
  explicit TStringStream(uint32_t codePage = CP_ACP);
  // The bytes as they are, taken to be in the process code page.
  explicit TStringStream(std::string_view bytes);
  TStringStream(std::u16string_view text, uint32_t codePage);

  uint32_t CodePage() const { return FCodePage; }
  // The whole contents decoded from the stream's code page.
  UnicodeString DataString() const;

private:
  uint32_t FCodePage;
};

// File open modes: one access mode, optionally or-ed with one share mode, or
// fmCreate, which creates the file or empties an existing one and opens it
// for reading and writing. Share modes are accepted and not enforced.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

// A stream over an open file. Opening fails with EFOpenError and creating
// with EFCreateError; the message names the file and the reason.
class TFileStream : public TStream {
public:
  TFileStream(const UnicodeString& fileName, uint16_t mode);
  ~TFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t size) override;

  const UnicodeString& FileName() const { return FFileName; }

private:
  UnicodeString FFileName;
  int FHandle = -1;
};
