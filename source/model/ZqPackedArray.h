// A per-character array that keeps each distinct value once: a small
// table of the values the array holds and, per entry, an index into that
// table of 2, 4, 8, 16 or 32 bits (the narrowest that reaches every value
// of the table). Paragraphs hold a few distinct attribute words and some
// dozens of distinct measure records, so most of them need a quarter of a
// byte or one byte per character instead of four or eight.
//
// Entries are read by value (operator[], at) and written through Set,
// SetMember, Edit, Fill and Move; the rest follows std::vector (size,
// resize, clear). Table slot 0 always holds the value-initialised T, so
// that growing the array or clearing a range writes zero indexes. A value
// that no entry uses any more stays in the table until the table is full;
// then the table is compacted, and the indexes widen when it is still
// more than half full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "source/model/ZqBulkAllocator.h"

// A quick hash of n bytes, eight at a time, carried on from seed.
inline uint64_t ZqHashMix(uint64_t h, uint64_t v) {
  h = (h ^ v) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 31);
}
inline uint64_t ZqHashBytes(uint64_t seed, const void* data, size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint64_t h = ZqHashMix(seed, n);
  size_t i = 0;
  if (n >= 32) {
    // Four lanes side by side, so that the multiplications overlap.
    uint64_t lanes[4] = {h, h ^ 0x243F6A8885A308D3ull, h ^ 0x13198A2E03707344ull,
                         h ^ 0xA4093822299F31D0ull};
    for (; i + 32 <= n; i += 32) {
      for (int k = 0; k < 4; ++k) {
        uint64_t v;
        std::memcpy(&v, bytes + i + 8 * k, 8);
        lanes[k] = ZqHashMix(lanes[k], v);
      }
    }
    h = ZqHashMix(ZqHashMix(lanes[0], lanes[1]), ZqHashMix(lanes[2], lanes[3]));
  }
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, bytes + i, 8);
    h = ZqHashMix(h, v);
  }
  if (i < n) {
    uint64_t v = 0;
    std::memcpy(&v, bytes + i, n - i);
    h = ZqHashMix(h, v);
  }
  return h;
}

template <class T>
class TZqPackedArray {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8);

public:
  using value_type = T;

  TZqPackedArray() = default;
  TZqPackedArray(const TZqPackedArray& other)
      : FIndex(other.FIndex), FValues(other.FValues), FSize(other.FSize), FLog(other.FLog) {}
  TZqPackedArray& operator=(const TZqPackedArray& other) {
    if (this != &other) {
      FIndex = other.FIndex;
      FValues = other.FValues;
      FSize = other.FSize;
      FLog = other.FLog;
      FLast = 0;
      FLookup.reset();
    }
    return *this;
  }
  // A moved-from array is empty.
  TZqPackedArray(TZqPackedArray&& other) noexcept
      : FIndex(std::move(other.FIndex)),
        FValues(std::move(other.FValues)),
        FLookup(std::move(other.FLookup)),
        FSize(other.FSize),
        FLast(other.FLast),
        FLog(other.FLog) {
    other.clear();
  }
  TZqPackedArray& operator=(TZqPackedArray&& other) noexcept {
    if (this != &other) {
      FIndex = std::move(other.FIndex);
      FValues = std::move(other.FValues);
      FLookup = std::move(other.FLookup);
      FSize = other.FSize;
      FLast = other.FLast;
      FLog = other.FLog;
      other.clear();
    }
    return *this;
  }

  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  // Entries the index array holds room for.
  size_t capacity() const { return (FIndex.capacity() * 8) >> FLog; }

  T operator[](size_t i) const { return FValues[IndexAt(i)]; }
  T at(size_t i) const {
    if (i >= FSize) throw std::out_of_range("TZqPackedArray::at");
    return FValues[IndexAt(i)];
  }
  // The first entry, the last one.
  T front() const { return (*this)[0]; }
  T back() const { return (*this)[FSize - 1]; }

  void Set(size_t i, const T& value) {
    const uint32_t old = IndexAt(i);
    if (old < FValues.size() && Same(FValues[old], value)) return;
    PutIndex(i, IndexOf(value));
  }
  // Entry i with one member changed.
  template <class M, class V, class U = T>
  void SetMember(size_t i, M U::*member, V value) {
    const uint32_t old = IndexAt(i);
    T v = FValues[old];
    const M m = static_cast<M>(value);
    if (std::memcmp(&(v.*member), &m, sizeof(M)) == 0) return;
    v.*member = m;
    PutIndex(i, IndexOf(v));
  }

  // A copy of entry i to change in place; written back when the handle
  // goes (unless the array no longer reaches i). Nothing else may change
  // entry i while the handle lives.
  class TEdit {
  public:
    TEdit(TZqPackedArray& array, size_t i) : FArray(array), FAt(i), FValue(array[i]) {}
    TEdit(const TEdit&) = delete;
    TEdit& operator=(const TEdit&) = delete;
    ~TEdit() {
      if (FAt < FArray.size()) FArray.Set(FAt, FValue);
    }
    T& operator*() { return FValue; }
    T* operator->() { return &FValue; }

  private:
    TZqPackedArray& FArray;
    size_t FAt;
    T FValue;
  };
  TEdit Edit(size_t i) { return TEdit(*this, i); }

  // Entries [from, to) become value.
  void Fill(size_t from, size_t to, const T& value) {
    if (from >= to) return;
    const uint32_t index = IndexOf(value);
    if (FLog == 3) {
      std::memset(FIndex.data() + from, static_cast<int>(index), to - from);
    } else if (FLog < 3) {
      // Whole bytes at once, the entries of the bytes at either end one
      // by one.
      const size_t perByte = size_t(8) >> FLog;
      size_t i = from;
      for (; i < to && i % perByte != 0; ++i) PutIndex(i, index);
      const size_t wholeEnd = to - to % perByte;
      if (i < wholeEnd) {
        const uint8_t pattern = static_cast<uint8_t>(index * (FLog == 1 ? 0x55u : 0x11u));
        std::memset(FIndex.data() + i / perByte, pattern, (wholeEnd - i) / perByte);
        i = wholeEnd;
      }
      for (; i < to; ++i) PutIndex(i, index);
    } else {
      for (size_t i = from; i < to; ++i) PutIndex(i, index);
    }
  }
  // Entries [from, from + count) are copied to [to, to + count); the
  // ranges may overlap.
  void Move(size_t to, size_t from, size_t count) {
    if (count == 0 || to == from) return;
    if (FLog >= 3) {
      const size_t width = size_t(1) << (FLog - 3);
      std::memmove(FIndex.data() + to * width, FIndex.data() + from * width, count * width);
    } else if (to < from) {
      for (size_t k = 0; k < count; ++k) PutIndex(to + k, IndexAt(from + k));
    } else {
      for (size_t k = count; k-- > 0;) PutIndex(to + k, IndexAt(from + k));
    }
  }
  // Entries [from, to) go; the ones behind them move up.
  void Erase(size_t from, size_t to) {
    if (from >= to) return;
    Move(from, to, FSize - to);
    resize(FSize - (to - from));
  }
  // Inserts count entries of value before entry at.
  void InsertFill(size_t at, size_t count, const T& value) {
    if (count == 0) return;
    const size_t old = FSize;
    resize(old + count);
    Move(at + count, at, old - at);
    Fill(at, at + count, value);
  }

  // New entries hold T{} (or value).
  void resize(size_t n) {
    if (FValues.empty() && n != 0) FValues.emplace_back();
    if (n > FSize && FLog < 3) {
      // Entries sharing the last byte with the old ones start at zero.
      for (size_t i = FSize; i < n && ((i << FLog) & 7) != 0; ++i) PutIndex(i, 0);
    }
    FIndex.resize(BytesFor(n), 0);
    FSize = n;
  }
  void resize(size_t n, const T& value) {
    const size_t old = FSize;
    resize(n);
    if (n > old) Fill(old, n, value);
  }
  void assign(size_t n, const T& value) {
    clear();
    if (n != 0) resize(n, value);
  }
  void clear() {
    FIndex.clear();
    FValues.clear();
    FSize = 0;
    FLog = 1;
    FLast = 0;
    FLookup.reset();
  }
  // Drops the table values that no entry uses any more and gives back
  // the spare room of the table (values written and overwritten while a
  // paragraph was measured and laid out).
  void Trim() {
    if (FValues.size() > 1) Compact();
    if (FValues.capacity() - FValues.size() > FValues.size() / 8 + 2) FValues.shrink_to_fit();
  }

  // Gives back the room behind the entries when it is more than a little.
  void shrink_to_fit() {
    if (FIndex.capacity() - FIndex.size() > FIndex.size() / 8 + 8) FIndex.shrink_to_fit();
    if (FValues.capacity() - FValues.size() > FValues.size() / 8 + 4) FValues.shrink_to_fit();
  }

  // What the array holds: the entries' index bits and the value table.
  size_t IndexBits() const { return size_t(1) << FLog; }
  size_t IndexCapacityBytes() const { return FIndex.capacity(); }
  size_t TableCount() const { return FValues.size(); }
  size_t TableCapacityBytes() const { return FValues.capacity() * sizeof(T); }

  // The first entry of [from, to) whose value meets pred, else to.
  template <class Pred>
  size_t FirstWhere(size_t from, size_t to, Pred pred) const {
    if (from >= to) return to;
    const size_t n = FValues.size();
    if (FLog <= 3) {
      bool hit[256] = {};
      for (size_t k = 0; k < n; ++k) hit[k] = pred(FValues[k]);
      if (FLog == 3) {
        const uint8_t* p = FIndex.data();
        for (size_t i = from; i < to; ++i) {
          if (hit[p[i]]) return i;
        }
        return to;
      }
      for (size_t i = from; i < to; ++i) {
        if (hit[IndexAt(i)]) return i;
      }
      return to;
    }
    std::vector<char> hit(n);
    for (size_t k = 0; k < n; ++k) hit[k] = pred(FValues[k]) ? 1 : 0;
    for (size_t i = from; i < to; ++i) {
      if (hit[IndexAt(i)] != 0) return i;
    }
    return to;
  }

  // Calls f with the value of each entry of [from, to), in order.
  template <class F>
  void ForEachIn(size_t from, size_t to, F&& f) const {
    if (from >= to) return;
    const T* values = FValues.data();
    const uint8_t* index = FIndex.data();
    switch (FLog) {
      case 1:
        for (size_t i = from; i < to; ++i) f(values[(index[i >> 2] >> ((i & 3) << 1)) & 3u]);
        break;
      case 2:
        for (size_t i = from; i < to; ++i) f(values[(index[i >> 1] >> ((i & 1) << 2)) & 15u]);
        break;
      case 3:
        for (size_t i = from; i < to; ++i) f(values[index[i]]);
        break;
      case 4:
        for (size_t i = from; i < to; ++i) {
          uint16_t v;
          std::memcpy(&v, index + i * 2, 2);
          f(values[v]);
        }
        break;
      default:
        for (size_t i = from; i < to; ++i) f(values[IndexAt(i)]);
        break;
    }
  }

  // A hash of what the array holds as stored: equal arrays stored alike
  // hash alike; an array whose table was compacted since may not.
  uint64_t Fingerprint(uint64_t seed) const {
    seed = ZqHashBytes(seed ^ (FSize << 3) ^ FLog, FIndex.data(), FIndex.size());
    return ZqHashBytes(seed, FValues.data(), FValues.size() * sizeof(T));
  }

  bool operator==(const TZqPackedArray& other) const {
    if (FSize != other.FSize) return false;
    for (size_t i = 0; i < FSize; ++i) {
      if (!Same((*this)[i], other[i])) return false;
    }
    return true;
  }

private:
  static bool Same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
  static uint64_t KeyOf(const T& v) {
    uint64_t key = 0;
    std::memcpy(&key, &v, sizeof(T));
    return key;
  }
  size_t BytesFor(size_t n) const { return ((n << FLog) + 7) >> 3; }

  uint32_t IndexAt(size_t i) const {
    switch (FLog) {
      case 1:
        return (FIndex[i >> 2] >> ((i & 3) << 1)) & 3u;
      case 2:
        return (FIndex[i >> 1] >> ((i & 1) << 2)) & 15u;
      case 3:
        return FIndex[i];
      case 4: {
        uint16_t v;
        std::memcpy(&v, FIndex.data() + i * 2, 2);
        return v;
      }
      default: {
        uint32_t v;
        std::memcpy(&v, FIndex.data() + i * 4, 4);
        return v;
      }
    }
  }
  void PutIndex(size_t i, uint32_t index) {
    switch (FLog) {
      case 1: {
        uint8_t& b = FIndex[i >> 2];
        const unsigned shift = (i & 3) << 1;
        b = static_cast<uint8_t>((b & ~(3u << shift)) | ((index & 3u) << shift));
        break;
      }
      case 2: {
        uint8_t& b = FIndex[i >> 1];
        const unsigned shift = (i & 1) << 2;
        b = static_cast<uint8_t>((b & ~(15u << shift)) | ((index & 15u) << shift));
        break;
      }
      case 3:
        FIndex[i] = static_cast<uint8_t>(index);
        break;
      case 4: {
        const uint16_t v = static_cast<uint16_t>(index);
        std::memcpy(FIndex.data() + i * 2, &v, 2);
        break;
      }
      default:
        std::memcpy(FIndex.data() + i * 4, &index, 4);
        break;
    }
  }

  // The table slot of value, added when missing.
  uint32_t IndexOf(const T& value) {
    const size_t n = FValues.size();
    if (FLast < n && Same(FValues[FLast], value)) return FLast;
    if (FLog <= 3) {
      const uint8_t hint = NarrowHint(value);
      if (hint < n && Same(FValues[hint], value)) {
        FLast = hint;
        return FLast;
      }
    }
    return FindOrAdd(value);
  }
  // IndexOf past the last slot found and the thread's hint: a scan of a
  // table of at most 256 values, the lookup of a wider one.
  [[gnu::noinline]] uint32_t FindOrAdd(const T& value) {
    if (FValues.empty()) FValues.emplace_back();
    if (FLog <= 3) {
      const size_t n = FValues.size();
      uint8_t& hint = NarrowHint(value);
      for (size_t k = 0; k < n; ++k) {
        if (Same(FValues[k], value)) {
          hint = static_cast<uint8_t>(k);
          FLast = static_cast<uint32_t>(k);
          return FLast;
        }
      }
    } else {
      if (!FLookup) BuildLookup();
      const auto it = FLookup->find(KeyOf(value));
      if (it != FLookup->end()) {
        FLast = it->second;
        return FLast;
      }
    }
    if (FLog < 5 && FValues.size() >= Limit()) {
      Compact();
      if (FValues.size() * 2 > Limit()) Widen();
    }
    FValues.push_back(value);
    FLast = static_cast<uint32_t>(FValues.size() - 1);
    if (FLookup) FLookup->emplace(KeyOf(value), FLast);
    if (FLast <= 0xFF) NarrowHint(value) = static_cast<uint8_t>(FLast);
    return FLast;
  }

  // Where a value was last found or put in a table of at most 256 values
  // on this thread, by a hash of the value: an array that is written
  // entry by entry mostly writes values it holds already. Only a hint:
  // other arrays hold their values in other slots and compaction moves
  // them, so the slot counts once its value is compared.
  static constexpr unsigned kHintBits = 12;
  static uint8_t& NarrowHint(const T& value) {
    static thread_local uint8_t hints[size_t(1) << kHintBits];
    return hints[(KeyOf(value) * 0x9E3779B97F4A7C15ull) >> (64 - kHintBits)];
  }
  // Table values the indexes reach.
  size_t Limit() const { return size_t(1) << (size_t(1) << FLog); }

  // The table slot of each value, kept while the indexes are wider than
  // a byte (tables of more than 256 values).
  void BuildLookup() {
    FLookup = std::make_unique<std::unordered_map<uint64_t, uint32_t>>();
    FLookup->reserve(FValues.size());
    for (size_t k = 0; k < FValues.size(); ++k) {
      FLookup->emplace(KeyOf(FValues[k]), static_cast<uint32_t>(k));
    }
  }

  // Drops the table values that no entry uses (slot 0 stays).
  void Compact() {
    FLookup.reset();
    if (FLog <= 3 && FValues.size() <= 256) {
      CompactNarrow();
      return;
    }
    std::vector<uint32_t> map(FValues.size(), 0);
    map[0] = 1;
    for (size_t i = 0; i < FSize; ++i) map[IndexAt(i)] = 1;
    uint32_t next = 0;
    for (size_t k = 0; k < map.size(); ++k) {
      if (map[k] != 0) {
        FValues[next] = FValues[k];
        map[k] = next++;
      }
    }
    FValues.resize(next);
    for (size_t i = 0; i < FSize; ++i) PutIndex(i, map[IndexAt(i)]);
    FLast = 0;
  }

  // Compact for indexes of a byte or less: the bytes of the index array
  // are read whole, and a table whose values are all in use leaves the
  // indexes as they stand. Many bytes are read through a table of the
  // 256 byte values: which of them occur, and what each becomes.
  void CompactNarrow() {
    const size_t n = FValues.size();
    const size_t perByte = size_t(8) >> FLog;
    const unsigned bits = 1u << FLog;
    const unsigned mask = (1u << bits) - 1u;
    // Entries up to whole are in whole bytes; the last byte's entries past
    // the size may be left over from a shrink and count for nothing.
    const size_t whole = FSize / perByte;
    const bool manyBytes = whole >= kManyBytes;
    const uint8_t* p = FIndex.data();
    bool used[256] = {};
    used[0] = true;
    if (manyBytes) {
      bool seen[256] = {};
      for (size_t j = 0; j < whole; ++j) seen[p[j]] = true;
      for (unsigned b = 0; b < 256; ++b) {
        if (!seen[b]) continue;
        for (unsigned s = 0; s < 8; s += bits) used[(b >> s) & mask] = true;
      }
    } else {
      // The search ends as soon as every value is found in use.
      size_t missing = n - 1;
      for (size_t j = 0; j < whole && missing != 0; ++j) {
        const unsigned b = p[j];
        for (unsigned s = 0; s < 8; s += bits) {
          const unsigned k = (b >> s) & mask;
          if (!used[k]) {
            used[k] = true;
            --missing;
          }
        }
      }
    }
    for (size_t i = whole * perByte; i < FSize; ++i) used[IndexAt(i)] = true;
    uint8_t map[256] = {};
    size_t next = 0;
    for (size_t k = 0; k < n; ++k) {
      if (!used[k]) continue;
      FValues[next] = FValues[k];
      map[k] = static_cast<uint8_t>(next++);
    }
    FValues.resize(next);
    FLast = 0;
    if (next == n) return;
    uint8_t* q = FIndex.data();
    // An index byte with each of its entries moved to its value's new slot.
    const auto remapped = [&](unsigned b) {
      unsigned out = 0;
      for (unsigned s = 0; s < 8; s += bits) out |= static_cast<unsigned>(map[(b >> s) & mask]) << s;
      return static_cast<uint8_t>(out);
    };
    if (FLog == 3) {
      for (size_t j = 0; j < whole; ++j) q[j] = map[q[j]];
    } else if (manyBytes) {
      uint8_t becomes[256];
      for (unsigned b = 0; b < 256; ++b) becomes[b] = remapped(b);
      for (size_t j = 0; j < whole; ++j) q[j] = becomes[q[j]];
    } else {
      for (size_t j = 0; j < whole; ++j) q[j] = remapped(q[j]);
    }
    for (size_t i = whole * perByte; i < FSize; ++i) PutIndex(i, map[IndexAt(i)]);
  }
  // Index bytes from which CompactNarrow reads them through tables.
  static constexpr size_t kManyBytes = 128;

  // Doubles the width of the indexes.
  void Widen() {
    if (FLog <= 3) {
      WidenNarrow();
      return;
    }
    TZqPackedArray wider;
    wider.FLog = static_cast<uint8_t>(FLog + 1);
    wider.FIndex.resize(wider.BytesFor(FSize), 0);
    wider.FSize = FSize;
    for (size_t i = 0; i < FSize; ++i) wider.PutIndex(i, IndexAt(i));
    FIndex.swap(wider.FIndex);
    FLog = wider.FLog;
  }

  // Widen for indexes of a byte or less: each whole byte becomes two.
  void WidenNarrow() {
    const uint8_t log = static_cast<uint8_t>(FLog + 1);
    TZqParArray8 wider(((FSize << log) + 7) >> 3, 0, FIndex.get_allocator());
    const size_t perByte = size_t(8) >> FLog;
    const size_t whole = FSize / perByte;
    const uint8_t* p = FIndex.data();
    uint8_t* q = wider.data();
    switch (FLog) {
      case 1:
        for (size_t j = 0; j < whole; ++j) {
          const unsigned b = p[j];
          q[2 * j] = static_cast<uint8_t>((b & 3u) | ((b & 0xCu) << 2));
          q[2 * j + 1] = static_cast<uint8_t>(((b >> 4) & 3u) | ((b >> 2) & 0x30u));
        }
        break;
      case 2:
        for (size_t j = 0; j < whole; ++j) {
          q[2 * j] = static_cast<uint8_t>(p[j] & 15u);
          q[2 * j + 1] = static_cast<uint8_t>(p[j] >> 4);
        }
        break;
      default:
        for (size_t j = 0; j < whole; ++j) {
          const uint16_t v = p[j];
          std::memcpy(q + 2 * j, &v, 2);
        }
        break;
    }
    // The entries of a last byte that is not whole, at most seven.
    uint32_t tail[8] = {};
    const size_t first = whole * perByte;
    for (size_t i = first; i < FSize; ++i) tail[i - first] = IndexAt(i);
    FIndex.swap(wider);
    FLog = log;
    for (size_t i = first; i < FSize; ++i) PutIndex(i, tail[i - first]);
  }

  using TZqParArray8 = std::vector<uint8_t, TZqBulkAllocator<uint8_t>>;
  TZqParArray8 FIndex;
  std::vector<T, TZqBulkAllocator<T>> FValues;
  std::unique_ptr<std::unordered_map<uint64_t, uint32_t>> FLookup;
  size_t FSize = 0;
  uint32_t FLast = 0;
  // log2 of the bits per index: 1 (2 bits) to 5 (32 bits).
  uint8_t FLog = 1;
};
