#pragma once

namespace zorv {

// Tesseract's networks open an OpenMP parallel region for every step of every line they read.
// Our threads each run an engine of their own, so those regions only ever get a team of one; but
// even a team of one costs libgomp a team to set up and tear down and a futex wake-up at its end
// barrier, every time: about a third of a reading's processor time. A thread that calls this runs
// the regions it opens from then on straight through, as the one member of its team, without that
// bookkeeping. Other threads keep libgomp's own handling. Call it on the thread itself, before its
// engine first reads; it stays on until the thread ends.
void runOpenMpRegionsInline();

// Whether the regions opened on this thread run inline (the override is the one the process uses).
bool openMpRegionsRunInline();

// How many regions have run inline in this process so far: the text engine's library reaches them
// only while it binds its OpenMP calls to the program's entry points.
unsigned long long openMpRegionsRunInlineSoFar();

} // namespace zorv

// libgomp's entry points for a combined `parallel` and `parallel sections` construct, defined in
// InlineOpenMp.cpp in their place.
extern "C" {
void GOMP_parallel(void (*body)(void*), void* data, unsigned threads, unsigned flags);
void GOMP_parallel_sections(void (*body)(void*), void* data, unsigned threads, unsigned count, unsigned flags);
unsigned GOMP_sections_next();
void GOMP_sections_end_nowait();
}
