#pragma once

namespace zk::test
{

// Counts heap allocations (every operator new and, on glibc, every malloc family call) that the creating
// thread makes while the counter is alive. Only one may be alive at a time.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long long count() const;

    // False where the replacement cannot be linked (a sanitizer runtime owns the allocator).
    static bool available();
};

} // namespace zk::test
