#include "remote/freedmemory.h"

#include <cstdlib>   // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rigvane {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    // The Windows heap gives large freed blocks back by itself.
}

} // namespace rigvane
