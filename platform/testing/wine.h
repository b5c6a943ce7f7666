// Whether the test program runs under wine rather than on Windows itself. Wine lacks a few
// behaviours of Windows (it makes no symbolic links); tests of exactly those skip under wine,
// saying why, and check what Windows does everywhere else.
#pragma once

namespace oq::testing {

// Always false on POSIX.
bool UnderWine();

}  // namespace oq::testing
