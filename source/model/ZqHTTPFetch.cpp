/*
 * Hands out one shared procedure table, built on first call.
 */
#include "source/model/ZqHTTPFetch.h"

TZqHTTPFetchProcs& ZqHTTPFetchProcs() {
  static TZqHTTPFetchProcs procs;
  return procs;
}
