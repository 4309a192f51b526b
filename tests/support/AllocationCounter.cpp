#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// A sanitizer that owns the allocator cannot share it with our hooks (GCC says so with a macro).
#if defined(__SANITIZE_ADDRESS__)
#define ZK_ALLOCATOR_OWNED_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(realtime_sanitizer) || __has_feature(address_sanitizer)
#define ZK_ALLOCATOR_OWNED_BY_SANITIZER 1
#endif
#endif

namespace
{

// Per thread: the framework's timer and message threads allocate on their own schedule, which says nothing
// about the code under test.
thread_local bool counting = false;
thread_local long long allocations = 0;

} // namespace

namespace zk::test
{

AllocationCounter::AllocationCounter()
{
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

long long AllocationCounter::count() const
{
    return allocations;
}

bool AllocationCounter::available()
{
#if defined(ZK_ALLOCATOR_OWNED_BY_SANITIZER)
    return false;
#else
    return true;
#endif
}

} // namespace zk::test

#if !defined(ZK_ALLOCATOR_OWNED_BY_SANITIZER)

namespace
{

void note()
{
    if (counting) ++allocations;
}

// operator new takes its memory from malloc; where malloc is hooked too (glibc), it is counted there,
// once.
void noteNew()
{
#if !defined(__GLIBC__)
    note();
#endif
}

void* allocate(std::size_t size)
{
    noteNew();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align)
{
    noteNew();
    const auto a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    noteNew();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept
{
    return operator new(size, t);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned(size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t& t) noexcept
{
    return operator new(size, a, t);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

#if defined(__GLIBC__)
// The C allocator too, through glibc's own entry points, so that a malloc that bypasses operator new
// is seen as well.
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);

    void* malloc(std::size_t size)
    {
        note();
        return __libc_malloc(size);
    }
    void* calloc(std::size_t n, std::size_t size)
    {
        note();
        return __libc_calloc(n, size);
    }
    void* realloc(void* p, std::size_t size)
    {
        note();
        return __libc_realloc(p, size);
    }
    void* aligned_alloc(std::size_t align, std::size_t size)
    {
        note();
        return __libc_memalign(align, size);
    }
    void* memalign(std::size_t align, std::size_t size)
    {
        note();
        return __libc_memalign(align, size);
    }
    int posix_memalign(void** out, std::size_t align, std::size_t size)
    {
        note();
        void* p = __libc_memalign(align, size);
        if (p == nullptr) return ENOMEM;
        *out = p;
        return 0;
    }
}
#endif

#endif
