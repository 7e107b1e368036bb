#pragma once

namespace zorv {

// Hands memory that the heap keeps after large buffers were freed back to the system: glibc keeps
// freed arenas mapped, so a long recording's frames would otherwise stay in the process's
// resident size until it exits. Any thread; cheap when there is nothing to give back.
void trimHeap();

} // namespace zorv
