#pragma once
// A non-owning callback for the segments of a curve.
#include <d3dx9math.h>

#include <memory>
#include <type_traits>

// A non-owning reference to a callable taking the two end points of a segment; it never allocates. The callable
// must outlive the call it is passed to.
class SegmentCallback {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SegmentCallback>>>
    SegmentCallback(F&& f)
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* object, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
              (*static_cast<std::remove_reference_t<F>*>(object))(a, b);
          })
    {
    }

    void operator()(const D3DXVECTOR3& a, const D3DXVECTOR3& b) const { call_(object_, a, b); }

private:
    void* object_;
    void (*call_)(void*, const D3DXVECTOR3&, const D3DXVECTOR3&);
};
