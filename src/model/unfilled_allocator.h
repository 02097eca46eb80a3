#pragma once
// A std::allocator whose vectors leave the elements a resize adds unwritten,
// for per-candidate vectors whose every entry the workers then write: their
// pages are first touched by the workers instead of being zero-filled by
// one thread before. Only for plain records (trivially copyable and
// destructible), which the allocation itself brings to life.

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

template <class T>
struct UnfilledAllocator : std::allocator<T> {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    template <class U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U>&) {}
    // A resize's new element: left as the allocation gave it.
    template <class U>
    void construct(U*) noexcept {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        std::construct_at(p, std::forward<Args>(args)...);
    }
};

template <class T>
using UnfilledVector = std::vector<T, UnfilledAllocator<T>>;

}  // namespace velmora
