/*
 * Replaces the global operator new and delete so that the blocks they hand out are counted. An
 * allocation adds the requested size to a running total and raises the peak if the total passes
 * it; a release reads the size back from the block's header and subtracts it. Memory taken from
 * malloc directly does not show up in the figures.
 */
#include "heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace heap_counter {

namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

// Each block starts with a header holding its size, so delete knows what it frees.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    void* raw = std::malloc(size + kHeader);
    // Nothing is counted for a failed request; the throwing forms of new turn the null into
    // bad_alloc, the nothrow forms return it.
    if (raw == nullptr) return nullptr;
    *static_cast<std::size_t*>(raw) = size;
    std::size_t now = g_current.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    // The header is as long as the strictest basic alignment, so the shifted pointer stays aligned
    // as malloc's was. With 16 bytes, a request for 100 takes 116 from malloc and counts as 100.
    return static_cast<char*>(raw) + kHeader;
}

void release(void* p) noexcept {
    if (p == nullptr) return;
    // Valid only for pointers from allocate, which have the header in front.
    void* raw = static_cast<char*>(p) - kHeader;
    g_current.fetch_sub(*static_cast<std::size_t*>(raw), std::memory_order_relaxed);
    std::free(raw);
}

}  // namespace

std::size_t current_bytes() { return g_current.load(std::memory_order_relaxed); }
std::size_t peak_bytes() { return g_peak.load(std::memory_order_relaxed); }
// Starts from the bytes now in use, not zero, so peak minus the earlier current_bytes() is the
// growth alone.
void reset_peak() { g_peak.store(current_bytes(), std::memory_order_relaxed); }

}  // namespace heap_counter

void* operator new(std::size_t size) {
    if (void* p = heap_counter::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = heap_counter::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return heap_counter::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return heap_counter::allocate(size); }
void operator delete(void* p) noexcept { heap_counter::release(p); }
void operator delete[](void* p) noexcept { heap_counter::release(p); }
void operator delete(void* p, std::size_t) noexcept { heap_counter::release(p); }
void operator delete[](void* p, std::size_t) noexcept { heap_counter::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heap_counter::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heap_counter::release(p); }
