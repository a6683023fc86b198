// Zip archives on a stream: members stored or compressed with deflate,
// sizes and offsets of 32 bits. Reading checks every header field against
// the stream and the central directory, caps what a member may inflate to
// and checks its CRC; a damaged archive raises EZipError. Writing compresses
// each member with deflate and writes the directory at Close.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"

class TStream;

ZQ_DECLARE_EXCEPTION(EZipError, Exception)

class TZipArchive {
public:
  enum TMode { zmClosed, zmRead, zmWrite };

  // No member inflates to more than this, whatever it declares.
  static constexpr uint32_t MaxMemberSize = 256u * 1024u * 1024u;

  struct TMember {
    std::string Name;  // bytes as stored (UTF-8 when Utf8Name)
    bool Utf8Name = false;
    uint16_t Method = 0;  // 0 stored, 8 deflate
    uint16_t Flags = 0;
    uint16_t Time = 0;
    uint16_t Date = 0;
    uint32_t Crc = 0;
    uint32_t CompressedSize = 0;
    uint32_t Size = 0;
    uint32_t HeaderOffset = 0;  // of the local header
    uint32_t DataOffset = 0;    // of the member's data, past the local header
  };

  TZipArchive() = default;
  TZipArchive(const TZipArchive&) = delete;
  TZipArchive& operator=(const TZipArchive&) = delete;
  ~TZipArchive();

  // Reads the directory of the archive that fills the stream from its start
  // to its end. The stream must stay alive until Close.
  void OpenRead(TStream& stream);
  // Starts an archive at the stream's position.
  void OpenWrite(TStream& stream);
  // Writing: adds the central directory. Always leaves the archive closed,
  // also when writing the directory fails.
  void Close();
  TMode Mode() const { return FMode; }

  int32_t Count() const { return static_cast<int32_t>(FMembers.size()); }
  const TMember& Member(int32_t index) const;
  // Index of the first member of that name (bytes compared exactly), -1.
  int32_t IndexOf(std::string_view name) const;

  // The member's bytes, inflated and checked (size and CRC).
  std::vector<uint8_t> Extract(int32_t index) const;
  // Appends the member's bytes to the stream, a piece at a time as they
  // inflate; a member that fails its checks leaves the stream as it was.
  void ExtractTo(int32_t index, TStream& target) const;

  // Adds a member compressed with deflate; false (and nothing written) when
  // a member of that name exists already.
  bool Add(std::string_view name, const void* data, size_t size);

private:
  void ReadDirectory();
  // Hands the member's bytes to the sink piece by piece, checking size and
  // CRC as they come; raises on the first fault (the sink may have had
  // pieces by then).
  using TPieceSink = void (*)(void* context, const uint8_t* bytes, size_t count);
  void ExtractPieces(int32_t index, TPieceSink sink, void* context) const;
  void ReadAt(uint32_t offset, void* buffer, uint32_t count) const;
  [[noreturn]] static void Fail(const std::string& what);

  TMode FMode = zmClosed;
  TStream* FStream = nullptr;
  int64_t FBase = 0;   // stream position of the archive's start
  uint32_t FSize = 0;  // archive size (reading)
  std::vector<TMember> FMembers;
};
