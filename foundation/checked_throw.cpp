// The cold throw sites of SafeInteger and NumericCast.
#include "foundation/exception.h"
#include "foundation/numeric_cast.h"
#include "foundation/safe_integer.h"

namespace oq::rgo::detail {

using exception::OutOfRange;

void ThrowSafeIntegerAdd() { OQ_THROW(OutOfRange(), "SafeInteger", 122); }
void ThrowSafeIntegerMultiply() { OQ_THROW(OutOfRange(), "SafeInteger", 160); }
void ThrowSafeIntegerMulBy2() { OQ_THROW(OutOfRange(), "SafeInteger", 191); }
void ThrowNumericCast() { OQ_THROW(OutOfRange(), "NumericCast", 67); }

}  // namespace oq::rgo::detail
