#include "platform/rtl/streams.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace {

constexpr int64_t kCopyChunk = 64 * 1024;
// Implicit growth rounds capacities up to whole blocks of this size.
constexpr int64_t kGrowthBlock = 8 * 1024;
// One read or write call of the system moves at most this much.
constexpr int64_t kMaxSystemTransfer = int64_t(1) << 30;

[[noreturn]] void RaiseOutOfMemory() {
  throw EStreamError("Out of memory while expanding memory stream");
}

[[noreturn]] void RaiseInvalidSize() { throw EStreamError("Invalid stream size"); }

// The position that offset and origin name, or -1 when it lies before the
// start or cannot be represented.
int64_t SeekTarget(int64_t offset, TSeekOrigin origin, int64_t current, int64_t size) {
  int64_t base = 0;
  switch (origin) {
    case soBeginning:
      base = 0;
      break;
    case soCurrent:
      base = current;
      break;
    case soEnd:
      base = size;
      break;
    default:
      return -1;
  }
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  return target;
}

}  // namespace

// ---------------------------------------------------------------- TStream

TStream::~TStream() = default;

int64_t TStream::Size() {
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count < 0) throw EReadError("Stream read error");
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const int64_t total = count;
  if (count == 0) return 0;
  TBytes buffer(static_cast<size_t>(std::min(count, kCopyChunk)));
  while (count > 0) {
    const int64_t chunk = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), chunk);
    WriteBuffer(buffer.data(), chunk);
    count -= chunk;
  }
  return total;
}

// ---------------------------------------------------------- TMemoryStream

namespace {

// Blocks from this size on ask for large pages over their aligned middle:
// a file read into fresh memory would otherwise fault in every 4 KB page
// of it, which costs microseconds each on some machines.
constexpr int64_t kLargePageBlock = int64_t(4) << 20;

void AdviseLargePages([[maybe_unused]] void* block, [[maybe_unused]] int64_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t last = (start + static_cast<uintptr_t>(size)) & ~(kLargePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

TMemoryStream::~TMemoryStream() = default;

void TMemoryStream::Reallocate(int64_t capacity) {
  if (capacity > MaxSize) RaiseOutOfMemory();
  if (capacity == FCapacity) return;
  if (capacity == 0) {
    FMemory.reset();
  } else {
    // Bytes past the size stay uninitialised: they are zeroed when the size
    // takes them in.
    void* block;
    if (!FMemory && capacity >= kLargePageBlock) {
      // A large new block starts on a large page, so that all of it can
      // be given large pages.
      constexpr size_t kLargePage = size_t(2) << 20;
      block = std::aligned_alloc(
          kLargePage, (static_cast<size_t>(capacity) + kLargePage - 1) & ~(kLargePage - 1));
    } else {
      block = std::realloc(FMemory.get(), static_cast<size_t>(capacity));
    }
    if (!block) RaiseOutOfMemory();  // the old block is still ours
    if (capacity >= kLargePageBlock && capacity > FCapacity) AdviseLargePages(block, capacity);
    (void)FMemory.release();
    FMemory.reset(static_cast<uint8_t*>(block));
  }
  FCapacity = capacity;
}

void TMemoryStream::GrowFor(int64_t size) {
  if (size <= FCapacity) return;
  if (size > MaxSize) RaiseOutOfMemory();
  // Grow by half again at least, so that a run of small writes stays linear.
  int64_t capacity = std::max(size, FCapacity + FCapacity / 2);
  capacity = (capacity + kGrowthBlock - 1) / kGrowthBlock * kGrowthBlock;
  Reallocate(std::min(capacity, MaxSize));
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FMemory.get() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t end;
  if (__builtin_add_overflow(FPosition, count, &end) || end > MaxSize) RaiseOutOfMemory();
  const uint8_t* source = static_cast<const uint8_t*>(buffer);
  if (end > FCapacity) {
    // The bytes may come from this stream's own block, which growing frees.
    const uint8_t* block = FMemory.get();
    const bool own = block && std::less_equal<const uint8_t*>()(block, source) &&
                     std::less<const uint8_t*>()(source, block + FCapacity);
    const int64_t offset = own ? source - block : 0;
    GrowFor(end);
    if (own) source = FMemory.get() + offset;
  }
  if (FPosition > FSize) std::memset(FMemory.get() + FSize, 0, size_t(FPosition - FSize));
  std::memmove(FMemory.get() + FPosition, source, static_cast<size_t>(count));
  FPosition = end;
  FSize = std::max(FSize, end);
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t target = SeekTarget(offset, origin, FPosition, FSize);
  if (target >= 0) FPosition = target;
  return target;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) RaiseInvalidSize();
  GrowFor(size);
  if (size > FSize) std::memset(FMemory.get() + FSize, 0, static_cast<size_t>(size - FSize));
  FSize = size;
  FPosition = std::min(FPosition, size);
}

void TMemoryStream::SetCapacity(int64_t capacity) { Reallocate(std::max(capacity, FSize)); }

void TMemoryStream::Clear() {
  FMemory.reset();
  FCapacity = FSize = FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  if (&stream != this) {
    stream.SetPosition(0);
    const int64_t size = stream.Size();
    if (size < 0) RaiseInvalidSize();
    if (size > MaxSize) RaiseOutOfMemory();
    // Read into a block of its own so that a failed read keeps the old data.
    TMemoryStream loaded;
    loaded.SetCapacity(size);
    stream.ReadBuffer(loaded.Memory(), size);
    std::swap(FMemory, loaded.FMemory);
    std::swap(FCapacity, loaded.FCapacity);
    FSize = size;
  }
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& stream) const {
  stream.WriteBuffer(FMemory.get(), FSize);
}

void TMemoryStream::SaveToFile(const UnicodeString& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ----------------------------------------------------------- TBytesStream

TBytesStream::TBytesStream(const TBytes& bytes) {
  WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  SetPosition(0);
}

TBytes TBytesStream::Bytes() const {
  const uint8_t* data = Memory();
  return data ? TBytes(data, data + Size()) : TBytes();
}

// ---------------------------------------------------------- TStringStream

TStringStream::TStringStream(uint32_t codePage) : FCodePage(ResolveCodePage(codePage)) {}

TStringStream::TStringStream(std::string_view bytes) : FCodePage(GetACP()) {
  WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  SetPosition(0);
}

TStringStream::TStringStream(std::u16string_view text, uint32_t codePage)
    : FCodePage(ResolveCodePage(codePage)) {
  const std::string bytes = UnicodeToCodePage(FCodePage, text);
  WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  SetPosition(0);
}

UnicodeString TStringStream::DataString() const {
  const char* data = reinterpret_cast<const char*>(Memory());
  return CodePageToUnicode(FCodePage, std::string_view(data ? data : "", size_t(Size())));
}

// ------------------------------------------------------------ TFileStream

namespace {

UnicodeString SystemReason(int error) { return Utf8Decode(std::system_category().message(error)); }

// Opens the file, answering the handle or -1 with errno set.
int OpenFile(const std::string& path, uint16_t mode) {
  int flags = O_CLOEXEC;
  if ((mode & fmCreate) == fmCreate) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 0x3) {
      case fmOpenRead:
        flags |= O_RDONLY;
        break;
      case fmOpenWrite:
        flags |= O_WRONLY;
        break;
      case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
      default:
        errno = EINVAL;
        return -1;
    }
  }
  // A name with an embedded NUL would silently name another file.
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return -1;
  }
  int handle;
  do {
    handle = ::open(path.c_str(), flags, 0666);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) return -1;
  struct stat info;
  if (::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(handle);
    errno = EISDIR;
    return -1;
  }
  return handle;
}

// Moves count bytes through the system call, in pieces and across
// interruptions; answers the bytes moved before the end or an error.
template <typename Byte, typename Call>
int64_t TransferAll(Byte* bytes, int64_t count, Call call) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n =
        call(bytes + done, static_cast<size_t>(std::min(count - done, kMaxSystemTransfer)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

}  // namespace

namespace {

// Bytes of memory the system can hand out without swapping.
int64_t AvailableMemory() {
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
    }
    std::fclose(f);
    if (kb >= 0) return static_cast<int64_t>(kb) * 1024;
  }
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) return static_cast<int64_t>(pages) * pageSize;
  return TMemoryStream::MaxSize;
}

UnicodeString Megabytes(int64_t bytes) {
  return Utf8Decode(std::to_string((bytes + (1 << 20) - 1) >> 20)) + u" MB";
}

bool SameFileState(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

class TFileHandle {
public:
  explicit TFileHandle(int handle) : FHandle(handle) {}
  ~TFileHandle() {
    if (FHandle >= 0) ::close(FHandle);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  int Get() const { return FHandle; }

private:
  int FHandle;
};

// Reads in blocks this large: few system calls, and a caller that watches
// the progress hears of it often enough.
constexpr int64_t kFileBlock = int64_t(4) << 20;

}  // namespace

void TMemoryStream::LoadFromFile(const UnicodeString& fileName, TBlockHook afterBlock,
                                 void* context) {
  TMemoryStream loaded;
  loaded.ReadWholeFile(fileName, afterBlock, context);
  std::swap(FMemory, loaded.FMemory);
  std::swap(FCapacity, loaded.FCapacity);
  std::swap(FSize, loaded.FSize);
  FPosition = 0;
}

void TMemoryStream::ReadFile(const UnicodeString& fileName) {
  FSize = FPosition = 0;
  try {
    ReadWholeFile(fileName, nullptr, nullptr);
  } catch (...) {
    FSize = FPosition = 0;
    throw;
  }
  FPosition = 0;
}

void TMemoryStream::ReadWholeFile(const UnicodeString& fileName, TBlockHook afterBlock,
                                  void* context) {
  const TFileHandle file(OpenFile(Utf8Encode(fileName), fmOpenRead));
  if (file.Get() < 0)
    throw EFOpenError(u"Cannot open file \"" + fileName + u"\". " + SystemReason(errno));
  struct stat before;
  if (::fstat(file.Get(), &before) != 0)
    throw EReadError(u"Cannot read file \"" + fileName + u"\". " + SystemReason(errno));
  const UnicodeString changed =
      u"The file \"" + fileName + u"\" changed while it was being read.";
  const int64_t limit = std::min<int64_t>(MaxSize, AvailableMemory());
  auto refuse = [&](int64_t size) {
    throw EReadError(u"The file \"" + fileName + u"\" is too large to be read: " +
                     Megabytes(size) + u", with " + Megabytes(limit) +
                     u" of memory free to hold it.");
  };
  TMemoryStream& loaded = *this;
  // A block kept from an earlier read is taken again when it is large
  // enough; a larger one is made new, without copying the old bytes.
  auto reserve = [&](int64_t capacity) {
    if (FCapacity >= capacity) return;
    if (FSize == 0) Clear();
    SetCapacity(capacity);
  };
  if (S_ISREG(before.st_mode)) {
    const int64_t size = before.st_size;
    if (size > limit) refuse(size);
    reserve(size);
    int64_t done = 0;
    while (done < size) {
      const int64_t n = TransferAll(loaded.Memory() + done, std::min(size - done, kFileBlock),
                                    [&](uint8_t* bytes, size_t count) {
                                      return ::read(file.Get(), bytes, count);
                                    });
      if (n <= 0) throw EReadError(changed);
      done += n;
      loaded.FSize = done;
      if (afterBlock != nullptr) afterBlock(context, done);
    }
    // Nothing may follow the end the file had when it was opened, and the
    // file must still be as it was then.
    uint8_t extra;
    struct stat after;
    if (TransferAll(&extra, 1, [&](uint8_t* bytes, size_t count) {
          return ::read(file.Get(), bytes, count);
        }) != 0 ||
        ::fstat(file.Get(), &after) != 0 || !SameFileState(before, after)) {
      throw EReadError(changed);
    }
  } else {
    // A pipe or a device: read to its end, within the same limit.
    for (;;) {
      if (loaded.FSize + kFileBlock > loaded.FCapacity) {
        if (loaded.FSize + kFileBlock > limit) refuse(loaded.FSize + kFileBlock);
        reserve(loaded.FSize + kFileBlock);
      }
      const int64_t n = TransferAll(loaded.Memory() + loaded.FSize, kFileBlock,
                                    [&](uint8_t* bytes, size_t count) {
                                      return ::read(file.Get(), bytes, count);
                                    });
      loaded.FSize += n;
      if (n > 0 && afterBlock != nullptr) afterBlock(context, loaded.FSize);
      if (n < kFileBlock) break;
    }
  }
}

TFileStream::TFileStream(const UnicodeString& fileName, uint16_t mode) : FFileName(fileName) {
  FHandle = OpenFile(Utf8Encode(fileName), mode);
  if (FHandle >= 0) return;
  const UnicodeString reason = SystemReason(errno);
  if ((mode & fmCreate) == fmCreate)
    throw EFCreateError(u"Cannot create file \"" + fileName + u"\". " + reason);
  throw EFOpenError(u"Cannot open file \"" + fileName + u"\". " + reason);
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  return TransferAll(static_cast<uint8_t*>(buffer), count,
                     [this](uint8_t* bytes, size_t n) { return ::read(FHandle, bytes, n); });
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  return TransferAll(static_cast<const uint8_t*>(buffer), count,
                     [this](const uint8_t* bytes, size_t n) { return ::write(FHandle, bytes, n); });
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence;
  switch (origin) {
    case soBeginning:
      whence = SEEK_SET;
      break;
    case soCurrent:
      whence = SEEK_CUR;
      break;
    case soEnd:
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  const off_t result = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

int64_t TFileStream::Size() {
  struct stat info;
  if (::fstat(FHandle, &info) == 0 && S_ISREG(info.st_mode)) return info.st_size;
  return TStream::Size();
}

void TFileStream::SetSize(int64_t size) {
  if (size < 0) RaiseInvalidSize();
  int result;
  do {
    result = ::ftruncate(FHandle, static_cast<off_t>(size));
  } while (result < 0 && errno == EINTR);
  if (result < 0) throw EWriteError("Stream write error");
  if (Position() > size) Seek(size, soBeginning);
}
