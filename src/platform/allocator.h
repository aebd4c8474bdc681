#pragma once

namespace budtick::platform {

// Sets the C library's allocator up for a program that ticks: memory freed at the top of the
// heap is kept up to 1 MiB instead of being handed back to the system after every large free,
// and only blocks of 1 MiB and more get mappings of their own. Without it, each tick's
// short-lived texts (a timer update is some 50 KB) shrink and regrow the heap, and the page
// faults and TLB flushes that causes cost far more than the work itself. The other threads share
// one heap besides the main thread's. Call first thing in main(). Does nothing where the C
// library is not glibc.
void tuneAllocator();

// Hands the free memory inside the heap back to the system: what start-up built and let go of
// (documents read, pictures decoded and scaled) would otherwise stay resident for the whole run.
// Costs a walk over the heap: for moments after a burst of work, not for every tick.
void releaseFreeMemory();

}  // namespace budtick::platform
