#pragma once

namespace zorv {

// Asks the scheduler to run the calling thread promptly whenever it wakes, for a thread that
// sleeps most of the time and must do a short piece of work on time (grabbing a frame): a short
// slice gets an early deadline (Linux 6.12 and later), so on a busy machine the thread runs as
// soon as it wakes rather than after the busy threads' slices. It needs no privilege and gains the
// thread no more than its fair share of the processor; older kernels keep the usual slice. False
// when the kernel refused.
bool preferPromptWakeUps();

} // namespace zorv
