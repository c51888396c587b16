#pragma once

#include "foundation/Result.h"
#include "foundation/Value.h"

// Inside the foundation library only: property lists through libplist.
namespace fnd::detail {

// Checks that a binary property list is safe to hand to libplist (bounded nesting and size,
// no object inside itself, references in range).
Status checkBinaryPlist(const Data& bytes);

// A binary (checked) or XML property list as a value.
Result<Value> valueFromPropertyList(const Data& bytes);
// A value as a binary property list. Null values cannot be stored.
Result<Data> binaryPropertyList(const Value& value);

} // namespace fnd::detail
