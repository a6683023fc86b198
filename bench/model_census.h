// What a loaded document holds in its paragraphs: counts and bytes of the
// paragraph objects (pooled slots) and of their character arrays (by
// capacity, with the allocator's own 16 bytes per block), reported beside the load figures so
// that the memory a paragraph costs can be followed from change to change.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>

#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"

struct TModelCensus {
  int64_t paragraphs = 0;
  int64_t characters = 0;
  int64_t objectBytes = 0;
  int64_t arrayBytes = 0;
  int64_t arrayBlocks = 0;
};

template <class Vector>
void CountArray(TModelCensus& census, const Vector& v) {
  if (v.capacity() == 0) return;
  census.arrayBytes +=
      static_cast<int64_t>(v.capacity() * sizeof(typename Vector::value_type)) + 16;
  ++census.arrayBlocks;
}

template <class T>
void CountArray(TModelCensus& census, const TZqPackedArray<T>& v) {
  if (v.IndexCapacityBytes() != 0) {
    census.arrayBytes += static_cast<int64_t>(v.IndexCapacityBytes()) + 16;
    ++census.arrayBlocks;
  }
  if (v.TableCapacityBytes() != 0) {
    census.arrayBytes += static_cast<int64_t>(v.TableCapacityBytes()) + 16;
    ++census.arrayBlocks;
  }
}

inline TModelCensus TakeCensus(TZqRTFDataCollectionBase& doc) {
  TModelCensus census;
  TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
  if (body == nullptr) return census;
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    ++census.paragraphs;
    census.characters += p->CharCount;
    // Objects come from a pool of slots rounded to 16 bytes.
    census.objectBytes += static_cast<int64_t>((sizeof(TParagraph) + 15) & ~size_t(15));
    CountArray(census, p->CharItem);
    CountArray(census, p->CharAttr);
    CountArray(census, p->CharPos);
    CountArray(census, p->_CharObjectIndex);
    CountArray(census, p->Lines);
  }
  return census;
}

// Counters: paragraphs, bytes per paragraph (object and arrays), bytes
// per character of the arrays, allocated arrays per paragraph.
inline void ReportCensus(benchmark::State& state, TZqRTFDataCollectionBase& doc) {
  const TModelCensus c = TakeCensus(doc);
  if (c.paragraphs == 0) return;
  const double pars = static_cast<double>(c.paragraphs);
  state.counters["paragraphs"] = pars;
  state.counters["par_object_B"] = static_cast<double>(c.objectBytes) / pars;
  state.counters["par_arrays_B"] = static_cast<double>(c.arrayBytes) / pars;
  state.counters["array_B_per_char"] =
      c.characters > 0 ? static_cast<double>(c.arrayBytes) / static_cast<double>(c.characters) : 0;
  state.counters["arrays_per_par"] = static_cast<double>(c.arrayBlocks) / pars;
}

// Minor page faults of the process so far.
inline int64_t PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}
