#pragma once

#include <cstddef>

// Gives memory the program has freed back to the system. The C library keeps freed heap for
// reuse; worse, after freeing a large block it raises the size from which blocks get mappings
// of their own to that block's, so that the next large pictures (the panel's come and go with
// it) land in the heap and stay there. Does nothing where the C library is not glibc.
namespace MemoryRelease {

// Once, at start, before anything large is allocated: blocks of `mappedFrom` bytes and more
// always get mappings of their own, returned to the system as soon as they are freed.
void configure(std::size_t mappedFrom = 512 * 1024);

// Returns the free pages of every heap to the system: after the panel hid and let go of what
// only a shown panel needs.
void trim();

} // namespace MemoryRelease
