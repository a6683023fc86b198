/*
 * Raises the range errors of the list templates with the rejected number in the text, as in "List
 * index out of bounds (5)".
 */
#include "platform/rtl/lists.h"

#include <string>

void RaiseListIndexError(int32_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void RaiseListCapacityError(int32_t capacity) {
  throw EListError("List capacity out of bounds (" + std::to_string(capacity) + ")");
}

void RaiseListCountError(int32_t count) {
  throw EListError("List count out of bounds (" + std::to_string(count) + ")");
}
