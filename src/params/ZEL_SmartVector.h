// List parameters: a vector value with a selected index.
#pragma once

#include <vector>

#include "params/MediaParamT.h"

// The setter treats the same size with every element equal as no change.
template <class T>
class ZEL_SmartVector : public MediaParamT<std::vector<T>> {
public:
    ZEL_SmartVector() : selected(-1) {}
    ZEL_SmartVector(const ZEL_SmartVector& other) : MediaParamT<std::vector<T>>(other), selected(other.selected.value) {}
    ZEL_SmartVector& operator=(const ZEL_SmartVector& other)
    {
        MediaParamT<std::vector<T>>::operator=(other);
        selected.SetValue(other.selected.value);
        return *this;
    }
    using MediaParamT<std::vector<T>>::operator=;

    std::size_t size() const { return this->value.size(); }
    bool empty() const { return this->value.empty(); }
    T& operator[](std::size_t i) { return this->value[i]; }
    const T& operator[](std::size_t i) const { return this->value[i]; }

    MediaParamTB<int> selected;  // -1 when none
};

// The list parameter of shared objects (child nodes, particle effects, path points).
template <class T>
class ZEL_SmartVectorPtr : public ZEL_SmartVector<KR_SafePtr<T>> {
public:
    using ZEL_SmartVector<KR_SafePtr<T>>::operator=;
};

