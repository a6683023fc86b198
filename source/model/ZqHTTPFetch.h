// The process-wide procedures that fetch resources over the network, and
// the switch that turns them off. Nothing in the system installs them:
// without them every "http://" name follows the local-file rules.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/types.h"

class TZqRTFDataCollectionBase;

struct TZqHTTPFetchProcs {
  // Opens a connection for a document; 0 when none opened.
  std::function<uintptr_t(const UnicodeString& Agent, TZqRTFDataCollectionBase* RTFData)> Open;
  // The size of a resource (0 or less: not to be had).
  std::function<int64_t(uintptr_t Handle, const UnicodeString& Url, int32_t Flags)> Size;
  // Reads up to Count bytes; answers the count read.
  std::function<int64_t(uintptr_t Handle, void* Buffer, int64_t Count)> Read;
  std::function<void(uintptr_t Handle)> Close;
  // Shows what is being fetched (code 1: the URL).
  std::function<void(int32_t Code, const UnicodeString& Url)> Status;
  // Set: the procedures are not used even when installed.
  bool Disabled = false;
};

TZqHTTPFetchProcs& ZqHTTPFetchProcs();
