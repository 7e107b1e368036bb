#pragma once

#include <cstddef>

namespace zorv {

// Hands memory that the heap keeps after large buffers were freed back to the system: glibc keeps
// freed arenas mapped, so a long recording's frames would otherwise stay in the process's
// resident size until it exits. Any thread; cheap when there is nothing to give back.
void trimHeap();

// Large buffers get pages of their own, which go back to the system as soon as they are freed,
// instead of joining a heap that can't shrink past them; and the threads share one heap per
// processor (two at least) rather than glibc's eight per processor, since trimming can't give
// back the free top of a thread's own heap and each recording's or save's threads would leave
// one behind. Before any thread starts.
void setUpHeap();

// Memory for a large picture that is written whole, laid out so that the kernel can back it with
// huge pages: its first writing then faults once per 2 MiB instead of once per 4 KiB, which on a
// virtual machine costs more than the writing. Aligned to 64 bytes at least, from 2 MiB up to
// huge pages; free it with std::free. Null without memory.
void* allocatePicture(std::size_t bytes);

// What to reserve in a vector that will hold `bytes` of a picture, `bytes` or a little more, so
// that its memory lies on huge-page boundaries (see populatePages).
std::size_t pictureCapacity(std::size_t bytes);

// Makes the whole pages of `bytes` at `memory` resident in one call, their contents unchanged
// (zeros where fresh): on a virtual machine each page's first fault costs several times its
// making, so a screen-sized buffer faulted in a page at a time costs tens of milliseconds, and
// made in one call a few. Any mapping of the process, shared memory too; where the system can't,
// the pages fault in as they are first written. Any thread.
void populatePages(void* memory, std::size_t bytes);

} // namespace zorv
