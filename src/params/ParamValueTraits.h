// How parameter values start and how a parameter decides that a value changed.
#pragma once

#include <windows.h>
#include <d3dx9math.h>

#include <vector>

#include "archive/KR_SafePtr.h"

template <class T>
struct ParamValueTraits {
    // A default-constructed parameter starts from zero (or empty).
    static T Zero() { return T{}; }
    // Floats compare as floats, so a value that is not a number always differs.
    static bool Differ(const T& a, const T& b) { return !(a == b); }
    // Shared-handle parameters notify on every set, even with the same handle.
    static constexpr bool kAlwaysNotify = false;
};

template <>
struct ParamValueTraits<D3DXVECTOR3> {
    static D3DXVECTOR3 Zero() { return D3DXVECTOR3(0.0f, 0.0f, 0.0f); }
    static bool Differ(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        return !(a.x == b.x && a.y == b.y && a.z == b.z);
    }
    static constexpr bool kAlwaysNotify = false;
};

template <>
struct ParamValueTraits<POINT> {
    static POINT Zero() { return POINT{0, 0}; }
    static bool Differ(const POINT& a, const POINT& b) { return a.x != b.x || a.y != b.y; }
    static constexpr bool kAlwaysNotify = false;
};

// A vector differs when its size or any element differs, elements compared as their own parameters compare.
template <class E, class A>
struct ParamValueTraits<std::vector<E, A>> {
    static std::vector<E, A> Zero() { return {}; }
    static bool Differ(const std::vector<E, A>& a, const std::vector<E, A>& b)
    {
        if (a.size() != b.size())
            return true;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (ParamValueTraits<E>::Differ(a[i], b[i]))
                return true;
        }
        return false;
    }
    static constexpr bool kAlwaysNotify = false;
};

// A shared handle differs when it holds another box; its parameter starts with an empty box and notifies on
// every set (replacing the handle with itself included).
template <class T>
struct ParamValueTraits<KR_SafePtr<T>> {
    static KR_SafePtr<T> Zero() { return KR_SafePtr<T>(); }
    static bool Differ(const KR_SafePtr<T>& a, const KR_SafePtr<T>& b) { return !a.SharesBoxWith(b); }
    static constexpr bool kAlwaysNotify = true;
};
