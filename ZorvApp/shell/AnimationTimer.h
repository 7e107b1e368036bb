#pragma once

namespace zorv {

// Makes the calling thread's animation timer, as its first animation would. Call it on the main
// thread before any engine's module can be loading: the first animation registers the timer's
// clean-up at thread exit, which takes the dynamic loader's lock, and a module's load holds that
// lock for as long as it takes (hundreds of milliseconds on a busy machine). Every window that
// lays out a main window or a style's animated control would otherwise wait on it once.
void readyAnimationTimer();

} // namespace zorv
