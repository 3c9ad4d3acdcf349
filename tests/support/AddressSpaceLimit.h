// For tests of memory that cannot be had: limits this process's address
// space to what it has mapped now plus a margin, so that the next allocation
// larger than the margin fails. Meant for a child process (a death test's
// statement), since the limit cannot be lifted again. A binary that links
// this also has the sanitizer build's allocator answer null instead of
// ending the process, as the C library's does.
#pragma once

#include <cstddef>

// False when the mapped size cannot be read or the limit cannot be set.
bool LimitAddressSpace(size_t marginBytes);
