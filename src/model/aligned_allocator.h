#pragma once
// A std::allocator that aligns its blocks, for tables read by wide vector loads.

#include <cstddef>
#include <new>

namespace velmora {

template <class T, std::size_t alignment>
struct AlignedAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = AlignedAllocator<U, alignment>;
    };
    AlignedAllocator() = default;
    template <class U>
    AlignedAllocator(const AlignedAllocator<U, alignment>&) {}
    T* allocate(std::size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{alignment}));
    }
    void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t{alignment}); }
    template <class U>
    bool operator==(const AlignedAllocator<U, alignment>&) const {
        return true;
    }
};

}  // namespace velmora
