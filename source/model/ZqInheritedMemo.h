// Attribute values that paragraphs inherit, kept by paragraph and code
// while a writer walks a document that does not change meanwhile: deeply
// nested paragraphs then ask each paragraph around them once instead of
// once for every paragraph and run inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>

class TZqInheritedMemo {
public:
  void Clear() { FValues.clear(); }

  struct TKeyHash {
    size_t operator()(const std::pair<const void*, int32_t>& key) const {
      return std::hash<const void*>()(key.first) ^
             (static_cast<size_t>(static_cast<uint32_t>(key.second)) * 0x9E3779B97F4A7C15ull);
    }
  };
  // By paragraph and code: whether a value was found, and the value.
  std::unordered_map<std::pair<const void*, int32_t>, std::pair<bool, int32_t>, TKeyHash> FValues;
};

// While one lives, TParagraph::AGetInherited answers from and into the
// memo (on this thread). Scopes nest.
class TZqInheritedMemoScope {
public:
  explicit TZqInheritedMemoScope(TZqInheritedMemo& memo);
  ~TZqInheritedMemoScope();
  TZqInheritedMemoScope(const TZqInheritedMemoScope&) = delete;
  TZqInheritedMemoScope& operator=(const TZqInheritedMemoScope&) = delete;

private:
  TZqInheritedMemo* FPrevious;
};
