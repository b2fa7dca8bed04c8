// How parameter values start and how a parameter decides that a value changed.
#pragma once

#include <windows.h>
#include <d3dx9math.h>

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
