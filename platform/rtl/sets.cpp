/*
 * Raises the ERangeError behind the range check of TSet's Include and Exclude.
 */
#include "platform/rtl/sets.h"

void RaiseSetRangeError(int64_t /*value*/) { throw ERangeError("Range check error"); }
