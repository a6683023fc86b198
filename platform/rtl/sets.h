// A set over the values 0..MaxValue of an enumeration, as a bit set: bit k
// stands for the value k.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <type_traits>

#include "platform/rtl/exceptions.h"

[[noreturn]] void RaiseSetRangeError(int64_t value);

template <typename E, int MaxValue>
class TSet {
  static_assert(std::is_enum_v<E> || std::is_integral_v<E>, "sets hold enumeration values");
  static_assert(MaxValue >= 0, "the highest value of a set is at least 0");
  static constexpr int kWords = MaxValue / 64 + 1;

public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E value : values) Include(value);
  }

  // A value outside 0..MaxValue raises ERangeError.
  constexpr TSet& Include(E value) {
    int v = Checked(value);
    FBits[v / 64] |= Bit(v);
    return *this;
  }
  constexpr TSet& Exclude(E value) {
    int v = Checked(value);
    FBits[v / 64] &= ~Bit(v);
    return *this;
  }
  // Out-of-range values are never members.
  constexpr bool Contains(E value) const {
    auto v = static_cast<int64_t>(value);
    return v >= 0 && v <= MaxValue && (FBits[v / 64] & Bit(static_cast<int>(v))) != 0;
  }

  constexpr bool Empty() const {
    for (uint64_t w : FBits)
      if (w) return false;
    return true;
  }
  constexpr int Count() const {
    int n = 0;
    for (uint64_t w : FBits) n += std::popcount(w);
    return n;
  }
  constexpr void Clear() { FBits = {}; }

  constexpr TSet& operator+=(const TSet& other) {
    for (int i = 0; i < kWords; ++i) FBits[i] |= other.FBits[i];
    return *this;
  }
  constexpr TSet& operator*=(const TSet& other) {
    for (int i = 0; i < kWords; ++i) FBits[i] &= other.FBits[i];
    return *this;
  }
  constexpr TSet& operator-=(const TSet& other) {
    for (int i = 0; i < kWords; ++i) FBits[i] &= ~other.FBits[i];
    return *this;
  }
  friend constexpr TSet operator+(TSet a, const TSet& b) { return a += b; }  // union
  friend constexpr TSet operator*(TSet a, const TSet& b) { return a *= b; }  // intersection
  friend constexpr TSet operator-(TSet a, const TSet& b) { return a -= b; }  // difference
  friend constexpr bool operator==(const TSet& a, const TSet& b) = default;

  // The set as an integer with bit k for the value k, for sets of at most
  // 64 values. Bits above MaxValue in a mask are not values of the set and
  // are dropped.
  constexpr uint64_t ToMask() const {
    static_assert(MaxValue < 64, "the set does not fit a 64-bit mask");
    return FBits[0];
  }
  static constexpr TSet FromMask(uint64_t mask) {
    static_assert(MaxValue < 64, "the set does not fit a 64-bit mask");
    TSet result;
    result.FBits[0] = MaxValue == 63 ? mask : mask & ((uint64_t{1} << (MaxValue + 1)) - 1);
    return result;
  }

  // Walks the members in ascending order.
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = E;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = E;

    constexpr const_iterator() = default;
    constexpr E operator*() const { return static_cast<E>(FValue); }
    constexpr const_iterator& operator++() {
      FValue = FSet->NextFrom(FValue + 1);
      return *this;
    }
    constexpr const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend constexpr bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.FValue == b.FValue;
    }

  private:
    friend class TSet;
    constexpr const_iterator(const TSet* set, int value) : FSet(set), FValue(value) {}
    const TSet* FSet = nullptr;
    int FValue = MaxValue + 1;
  };
  constexpr const_iterator begin() const { return const_iterator(this, NextFrom(0)); }
  constexpr const_iterator end() const { return const_iterator(this, MaxValue + 1); }

private:
  static constexpr uint64_t Bit(int v) { return uint64_t{1} << (v % 64); }
  static constexpr int Checked(E value) {
    auto v = static_cast<int64_t>(value);
    if (v < 0 || v > MaxValue) RaiseSetRangeError(v);
    return static_cast<int>(v);
  }
  // The first member at or above v, or MaxValue + 1.
  constexpr int NextFrom(int v) const {
    while (v <= MaxValue) {
      uint64_t word = FBits[v / 64] >> (v % 64);
      if (word) return v + std::countr_zero(word);
      v = (v / 64 + 1) * 64;
    }
    return MaxValue + 1;
  }

  std::array<uint64_t, kWords> FBits{};
};
