/*
 * Runs the stream classes over memory, over files in a temporary directory and over a source that
 * breaks its word. Much of it concerns what remains after a refusal: LoadFromFile and
 * LoadFromStream must leave the old contents in place, while ReadFile gives them up and reuses the
 * block. WriteText fills a stream through WriteBuffer and Contents reads the whole buffer without
 * moving the position, so the two can be mixed freely with position checks. MeddleAfterBlock runs
 * inside LoadFromFile and changes the file between two blocks.
 */
#include "platform/rtl/streams.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace {

std::string Contents(TMemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

void WriteText(TStream& stream, const std::string& text) {
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// A stream that claims more bytes than it can deliver, as a truncated source
// does.
class ShortStream : public TStream {
public:
  // Hands out at most three bytes a call, while a seek to the end reports 100.
  int64_t Read(void* buffer, int64_t count) override {
    const int64_t n = std::min<int64_t>(count, 3);
    std::memset(buffer, 'x', size_t(n));
    return n;
  }
  // Taking no bytes makes a WriteBuffer of one or more bytes fail.
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    return origin == soEnd ? 100 : offset;
  }
};

class TempDir : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so it needs a writable buffer.
    std::string pattern = ::testing::TempDir() + "zqstreamsXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + FDir + "'").c_str()); }
  UnicodeString Path(const std::string& name) const { return Utf8Decode(FDir + "/" + name); }

  std::string FDir;
};

}  // namespace

TEST(MemoryStream, SeekFromEveryOriginAndRejectsPositionsBeforeTheStart) {
  TMemoryStream stream;
  WriteText(stream, "0123456789");
  // Offsets apply to a ten-byte stream at position 4. Going past the end is allowed (10 + 5 = 15),
  // going before the start is not (10 - 11 = -1). 4 + INT64_MAX overflows and must be refused, not
  // wrapped round.
  struct Case {
    int64_t offset;
    TSeekOrigin origin;
    int64_t expected;  // position afterwards; -1 = refused, position stays 4
  } cases[] = {
      {3, soFromBeginning, 3}, {2, soFromCurrent, 6}, {-2, soFromEnd, 8},
      {0, soEnd, 10},          {5, soEnd, 15},        {-1, soBeginning, -1},
      {-5, soCurrent, -1},     {-11, soEnd, -1},      {INT64_MAX, soCurrent, -1},
  };
  for (const auto& c : cases) {
    stream.SetPosition(4);
    EXPECT_EQ(stream.Seek(c.offset, c.origin), c.expected) << c.offset << " " << c.origin;
    EXPECT_EQ(stream.Position(), c.expected < 0 ? 4 : c.expected);
  }
  char buffer[4] = {};
  stream.SetPosition(8);
  EXPECT_EQ(stream.Read(buffer, 4), 2);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(stream.Read(buffer, 4), 0);
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
  TMemoryStream stream;
  WriteText(stream, "abcdef");
  stream.SetSize(2);  // the old bytes must not reappear in the gap
  stream.SetPosition(4);
  // Position 4 is two past the size, so bytes 2 and 3 have to be cleared before the z is stored.
  // The block may still hold "cd" there.
  WriteText(stream, "z");
  // The explicit length keeps the zeros; without it the string would end at the first one.
  EXPECT_EQ(Contents(stream), std::string("ab\0\0z", 5));
}

TEST(MemoryStream, SetSizeTruncatesExtendsAndClampsThePosition) {
  TMemoryStream stream;
  WriteText(stream, "abcdef");
  // The position was 6 and is pulled back to the new end. Extending the stream later does not move
  // it.
  stream.SetSize(3);
  EXPECT_EQ(stream.Position(), 3);
  EXPECT_EQ(Contents(stream), "abc");
  stream.SetSize(5);
  EXPECT_EQ(Contents(stream), std::string("abc\0\0", 5));
  EXPECT_EQ(stream.Position(), 3);
  stream.Memory()[0] = 'A';  // edits in place
  EXPECT_EQ(Contents(stream)[0], 'A');
}

TEST(MemoryStream, AbsurdSizesRaiseAndKeepTheData) {
  TMemoryStream stream;
  WriteText(stream, "keep");
  EXPECT_THROW(stream.SetSize(int64_t(1) << 40), EStreamError);
  EXPECT_THROW(stream.SetSize(-1), EStreamError);
  EXPECT_THROW(stream.SetCapacity(TMemoryStream::MaxSize + 1), EStreamError);
  // Standing at the limit is allowed; it is the one byte more that raises.
  stream.SetPosition(TMemoryStream::MaxSize);
  EXPECT_THROW(WriteText(stream, "x"), EStreamError);
  EXPECT_EQ(Contents(stream), "keep");
}

TEST(MemoryStream, CapacityIsKeptAndNeverBelowTheSize) {
  TMemoryStream stream;
  stream.SetCapacity(200000);
  EXPECT_EQ(stream.Capacity(), 200000);
  EXPECT_EQ(stream.Size(), 0);
  WriteText(stream, "abc");
  // A request below the size is raised to the size, here 3, so no bytes are lost.
  stream.SetCapacity(1);
  EXPECT_EQ(stream.Capacity(), 3);
  EXPECT_EQ(Contents(stream), "abc");
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Capacity(), 0);
  EXPECT_EQ(stream.Position(), 0);
}

TEST(MemoryStream, LargeBlocksStartOnALargePageAndKeepTheirBytesWhenTheyChange) {
  constexpr int64_t kLarge = int64_t(5) << 20;
  TMemoryStream stream;
  stream.SetCapacity(kLarge);
  // The start of the block must be a multiple of 2 MiB.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.Memory()) % (uintptr_t(2) << 20), 0u);
  EXPECT_EQ(stream.Capacity(), kLarge);
  // Seven bytes short of the capacity, so the 16 bytes written afterwards run 9 past it and force
  // a larger block.
  std::string text(static_cast<size_t>(kLarge) - 7, '\0');
  // i * 31 alone repeats every 256 bytes. The slowly rising i / 4099 makes distant stretches
  // differ, so bytes moved to a wrong offset are noticed.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 31 + i / 4099);
  WriteText(stream, text);
  // Growing past the block and shrinking to the size move the bytes whole.
  WriteText(stream, "0123456789abcdef");
  // Compared inside EXPECT_TRUE, so that a failure does not print megabytes of text.
  EXPECT_TRUE(Contents(stream) == text + "0123456789abcdef");
  stream.SetSize(static_cast<int64_t>(text.size()));
  stream.SetCapacity(stream.Size());
  EXPECT_TRUE(Contents(stream) == text);
  // A block under the large size is made as before.
  TMemoryStream small;
  small.SetCapacity(kLarge / 8);
  WriteText(small, "abc");
  EXPECT_EQ(Contents(small), "abc");
}

TEST(MemoryStream, WritingItsOwnBytesWhileGrowing) {
  TMemoryStream stream;
  std::string text(5000, 'q');
  text[0] = 'a';
  WriteText(stream, text);
  // Leaves no spare room, so the next write has to grow the block.
  stream.SetCapacity(stream.Size());
  // The source pointer lies in the block being replaced. The bytes must be taken before the old
  // block is gone, or the copy would read freed memory.
  stream.WriteBuffer(stream.Memory(), stream.Size());  // the block moves while growing
  EXPECT_EQ(Contents(stream), text + text);
  // Source and target are one stream: the 10000 bytes present at the start are appended once,
  // giving 20000.
  stream.SaveToStream(stream);
  EXPECT_EQ(Contents(stream), text + text + text + text);
}

TEST(Stream, ShortTransfersRaise) {
  TMemoryStream stream;
  WriteText(stream, "abc");
  stream.SetPosition(1);
  char buffer[8];
  try {
    // Only two bytes follow position 1, so a request for three cannot be met.
    stream.ReadBuffer(buffer, 3);
    FAIL() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), u"Stream read error");
  }
  ShortStream sink;
  try {
    sink.WriteBuffer("abc", 3);
    FAIL() << "no exception";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), u"Stream write error");
  }
  // Zero bytes asked and zero written is a full transfer, even with a null pointer.
  EXPECT_NO_THROW(sink.WriteBuffer(nullptr, 0));
  EXPECT_THROW(sink.SetSize(0), EStreamError);
}

TEST(Stream, CopyFromZeroCopiesTheWholeSourceFromItsStart) {
  TMemoryStream source;
  const std::string text(150000, 'r');  // more than one copy block
  WriteText(source, text + "end");
  TMemoryStream target;
  WriteText(target, ">");
  // Writing left the source at its end; a count of 0 rewinds it first. The target is not rewound,
  // so the ">" stays in front.
  EXPECT_EQ(target.CopyFrom(source, 0), int64_t(text.size() + 3));
  EXPECT_EQ(Contents(target), ">" + text + "end");

  source.SetPosition(int64_t(text.size()));
  TMemoryStream part;
  // Any other count starts at the source's current position and leaves it after the bytes taken.
  // One byte then remains, too few for the five asked for next.
  EXPECT_EQ(part.CopyFrom(source, 2), 2);
  EXPECT_EQ(Contents(part), "en");
  EXPECT_THROW(part.CopyFrom(source, 5), EReadError);
  EXPECT_THROW(part.CopyFrom(source, -1), EReadError);
}

TEST(Stream, LoadFromStreamKeepsTheOldContentsWhenTheSourceFallsShort) {
  TMemoryStream stream;
  WriteText(stream, "old");
  ShortStream source;
  // The source promises 100 bytes and delivers three, so the old contents may be given up only
  // once the new ones are complete.
  EXPECT_THROW(stream.LoadFromStream(source), EReadError);
  EXPECT_EQ(Contents(stream), "old");

  TMemoryStream other;
  WriteText(other, "new data");
  stream.LoadFromStream(other);
  EXPECT_EQ(Contents(stream), "new data");
  EXPECT_EQ(stream.Position(), 0);
}

TEST(BytesAndStringStreams, HoldTheirBytesAndText) {
  TBytesStream bytes(TBytes{1, 2, 3});
  EXPECT_EQ(bytes.Position(), 0);
  // The stream starts at position 0 with its bytes in place, so a write without this step would
  // overwrite the first one.
  bytes.SetPosition(3);
  const uint8_t more = 4;
  bytes.WriteBuffer(&more, 1);
  EXPECT_EQ(bytes.Bytes(), (TBytes{1, 2, 3, 4}));
  EXPECT_EQ(TBytesStream().Bytes(), TBytes());

  TStringStream utf16(u"A\u20ac", CP_UTF16LE);
  // The euro sign U+20AC is stored low byte first, as AC 20.
  EXPECT_EQ(Contents(utf16), std::string("A\0\xac\x20", 4));
  EXPECT_EQ(utf16.DataString(), u"A\u20ac");
  TStringStream ansi(u"A\u20ac", CP_ACP);
  // CP_ACP is resolved to the actual code page, not kept as a placeholder.
  EXPECT_EQ(ansi.CodePage(), GetACP());
  EXPECT_EQ(Contents(ansi), "A\x80");
  EXPECT_EQ(TStringStream(std::string_view("\x80")).DataString(), u"\u20ac");
  EXPECT_EQ(TStringStream().DataString(), u"");
}

TEST_F(TempDir, FileStreamCreatesReadsAndRewrites) {
  const UnicodeString name = Path("data.bin");
  {
    TFileStream file(name, fmCreate);
    WriteText(file, "hello world");
    EXPECT_EQ(file.Size(), 11);
    file.SetSize(5);
    EXPECT_EQ(file.Position(), 5);
    EXPECT_EQ(file.FileName(), name);
  }
  {
    TFileStream file(name, fmOpenRead | fmShareDenyNone);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 16), 5);
    EXPECT_EQ(std::string(buffer), "hello");
    EXPECT_THROW(WriteText(file, "x"), EWriteError);
    EXPECT_THROW(file.SetSize(1), EWriteError);
  }
  {
    TFileStream file(name, fmOpenReadWrite | fmShareExclusive);  // mode 18
    EXPECT_EQ(file.Seek(-2, soFromEnd), 3);
    // Position 3 of "hello" is the second l, so the two bytes replace "lo" and give "helP!".
    WriteText(file, "P!");
    EXPECT_EQ(file.Seek(-1, soBeginning), -1);
    EXPECT_EQ(file.Position(), 5);
    // Positions beyond 4 GiB (a sparse file).
    const int64_t far = (int64_t(5) << 30) + 7;
    ASSERT_EQ(file.Seek(far, soBeginning), far);
    WriteText(file, "z");
    EXPECT_EQ(file.Size(), far + 1);
    // Cuts the file back to five bytes; otherwise LoadFromFile below would have to read over 5
    // GiB.
    file.SetSize(5);
  }
  TMemoryStream memory;
  memory.LoadFromFile(name);
  EXPECT_EQ(Contents(memory), "helP!");
  memory.SaveToFile(Path("copy.bin"));
  TFileStream copy(Path("copy.bin"), fmOpenRead);
  EXPECT_EQ(copy.Size(), 5);
}

TEST_F(TempDir, FileStreamFailuresNameTheFile) {
  mkdir((FDir + "/folder").c_str(), 0777);
  // Opening a directory for reading succeeds at the system level on POSIX, so that case needs a
  // check of its own. A name with a NUL inside would reach the C functions as just "a".
  struct Case {
    std::string name;
    uint16_t mode;
    bool create;
  } cases[] = {
      {"missing.txt", fmOpenRead | fmShareDenyWrite, false},
      {"missing.txt", fmOpenReadWrite, false},
      {"folder", fmOpenRead, false},
      {"no/such/dir/new.txt", fmCreate, true},
      {"folder", fmCreate, true},
      {std::string("a\0b", 3), fmCreate, true},
  };
  for (const auto& c : cases) {
    const UnicodeString name = Path(c.name);
    try {
      TFileStream file(name, c.mode);
      ADD_FAILURE() << c.name << " opened";
    } catch (const EFCreateError& e) {
      EXPECT_TRUE(c.create) << c.name;
      // rfind with position 0 tests for a prefix; the reason after it comes from the system and
      // may vary.
      EXPECT_EQ(e.Message().rfind(u"Cannot create file \"" + name + u"\". ", 0), 0u);
    } catch (const EFOpenError& e) {
      EXPECT_FALSE(c.create) << c.name;
      EXPECT_EQ(e.Message().rfind(u"Cannot open file \"" + name + u"\". ", 0), 0u);
    }
  }
  EXPECT_NE(access((FDir + "/a").c_str(), F_OK), 0);  // the NUL did not cut the name short
}

namespace {

// What a file read by blocks meets after its first block: nothing, or a
// change made by someone else.
enum class Meddle { None, Shrink, Grow, Rewrite };

struct MeddleContext {
  std::string path;
  Meddle meddle;
  int calls = 0;
};

void MeddleAfterBlock(void* context, int64_t) {
  auto* c = static_cast<MeddleContext*>(context);
  // Acts once, after the first block, when later blocks are still to be read.
  if (c->calls++ != 0) return;
  switch (c->meddle) {
    case Meddle::None:
      break;
    case Meddle::Shrink:
      ASSERT_EQ(truncate(c->path.c_str(), 1000), 0);
      break;
    case Meddle::Grow: {
      FILE* f = std::fopen(c->path.c_str(), "ab");
      std::fputs("more", f);
      std::fclose(f);
      break;
    }
    case Meddle::Rewrite: {
      // The same size, other bytes; the timestamp tells (it is set far
      // back, so that a coarse clock cannot hide the change).
      FILE* f = std::fopen(c->path.c_str(), "r+b");
      // These four bytes belong to the block already read, so neither the size nor the remaining
      // blocks reveal the change.
      std::fputs("XXXX", f);
      std::fclose(f);
      const struct timespec times[2] = {{946684800, 0}, {946684800, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, c->path.c_str(), times, 0), 0);
      break;
    }
  }
}

}  // namespace

TEST_F(TempDir, LoadFromFileReadsInBlocksAndRefusesAFileThatChanges) {
  // Three blocks and a bit; the contents differ at every position.
  std::string bytes((int64_t(12) << 20) + 5, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  struct Case {
    Meddle meddle;
    bool refused;
  } cases[] = {{Meddle::None, false},
               {Meddle::Shrink, true},
               {Meddle::Grow, true},
               {Meddle::Rewrite, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.meddle));
    const std::string path = FDir + "/big.bin";
    {
      // Written afresh for each case, because the previous one may have altered the file.
      TFileStream file(Utf8Decode(path), fmCreate);
      WriteText(file, bytes);
    }
    TMemoryStream memory;
    WriteText(memory, "old");
    MeddleContext context{path, c.meddle};
    if (c.refused) {
      try {
        memory.LoadFromFile(Utf8Decode(path), MeddleAfterBlock, &context);
        ADD_FAILURE() << "a changing file was read";
      } catch (const EReadError& e) {
        EXPECT_NE(e.Message().find(u"changed while it was being read"), UnicodeString::npos);
        EXPECT_NE(e.Message().find(Utf8Decode(path)), UnicodeString::npos);
      }
      EXPECT_EQ(Contents(memory), "old");
    } else {
      memory.LoadFromFile(Utf8Decode(path), MeddleAfterBlock, &context);
      // 12 MiB + 5 bytes in blocks of 4 MiB: three full ones and one of five bytes.
      EXPECT_EQ(context.calls, 4);
      EXPECT_EQ(memory.Position(), 0);
      EXPECT_TRUE(Contents(memory) == bytes);
    }
  }
}

TEST_F(TempDir, LoadFromFileRefusesAFileLargerThanMemory) {
  // A sparse file far beyond the memory of any machine that runs this.
  const std::string path = FDir + "/huge.bin";
  {
    TFileStream file(Utf8Decode(path), fmCreate);
    // Extending the file without writing takes hardly any disk space. 2^40 bytes are 1048576 MB,
    // the figure expected in the message.
    file.SetSize(int64_t(1) << 40);
  }
  TMemoryStream memory;
  WriteText(memory, "old");
  try {
    memory.LoadFromFile(Utf8Decode(path));
    ADD_FAILURE() << "a file of a terabyte was read";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find(u"is too large to be read: 1048576 MB"), UnicodeString::npos)
        << Utf8Encode(e.Message());
  }
  EXPECT_EQ(Contents(memory), "old");
  // An empty file and a pipe read as they are.
  { TFileStream empty(Path("empty.bin"), fmCreate); }
  memory.LoadFromFile(Path("empty.bin"));
  EXPECT_EQ(memory.Size(), 0);
  FILE* pipe = popen("printf 'through a pipe'", "r");
  ASSERT_NE(pipe, nullptr);
  // A pipe has no size to measure, so it must be read until it ends. The pipe has to stay open
  // until then, as the path refers to its descriptor.
  memory.LoadFromFile(Utf8Decode("/proc/self/fd/" + std::to_string(fileno(pipe))));
  pclose(pipe);
  EXPECT_EQ(Contents(memory), "through a pipe");
}

TEST_F(TempDir, ReadFileKeepsItsBlockForTheNextFile) {
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 + i / 97);
  {
    TFileStream file(Path("big.bin"), fmCreate);
    WriteText(file, big);
  }
  {
    TFileStream file(Path("small.bin"), fmCreate);
    WriteText(file, "small");
  }
  TMemoryStream memory;
  WriteText(memory, "old");
  memory.ReadFile(Path("big.bin"));
  EXPECT_EQ(memory.Position(), 0);
  EXPECT_TRUE(Contents(memory) == big);
  // Address and capacity are noted to show that later reads neither allocate a new block nor trim
  // this one.
  const uint8_t* block = memory.Memory();
  const int64_t capacity = memory.Capacity();
  // A smaller file goes into the same block and shows only its own bytes.
  memory.ReadFile(Path("small.bin"));
  EXPECT_EQ(memory.Memory(), block);
  EXPECT_EQ(memory.Capacity(), capacity);
  EXPECT_EQ(Contents(memory), "small");
  // A missing file leaves the stream empty, with the error of LoadFromFile.
  EXPECT_THROW(memory.ReadFile(Path("missing.bin")), EFOpenError);
  // Unlike LoadFromFile, the old contents are not kept: they are given up before the new file has
  // proved readable.
  EXPECT_EQ(memory.Size(), 0);
  ASSERT_EQ(truncate((FDir + "/big.bin").c_str(), 1000), 0);
  memory.ReadFile(Path("big.bin"));
  // The block has outlived the failed read as well, and only the 1000 bytes left in the file count
  // as contents.
  EXPECT_EQ(memory.Memory(), block);
  EXPECT_EQ(memory.Size(), 1000);
  EXPECT_TRUE(Contents(memory) == big.substr(0, 1000));
  // A pipe grows the block as it reads.
  FILE* pipe = popen("printf 'through a pipe'", "r");
  ASSERT_NE(pipe, nullptr);
  memory.ReadFile(Utf8Decode("/proc/self/fd/" + std::to_string(fileno(pipe))));
  pclose(pipe);
  EXPECT_EQ(Contents(memory), "through a pipe");
}
