#pragma once
// Counts heap allocations per thread. AllocationCounter.cpp replaces the global allocation
// functions; a program that counts links that one file (the benchmarks and the allocation tests
// do), and Allocations() reads the calling thread's count there. Other threads (a GL driver's
// own, say) count apart, so a frame's count is the frame's own.
namespace Testing {

// Allocations the calling thread has made so far.
long Allocations();

}  // namespace Testing
