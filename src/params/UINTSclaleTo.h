// Scaled unsigned parameters: the stored integer (percent, hundredths of a second) and its derived value.
#pragma once

#include <type_traits>

#include "params/MediaControlT.h"

// An unsigned parameter that observes itself and keeps cached = value x scale + offset current on every
// change. Scale and offset belong to the owner's constructor and are never archived.
template <class T>
class UINTSclaleTo : public MediaParamT<unsigned int>, public MediaControlT<MediaParamT<unsigned int>> {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, unsigned char>, "float or byte view only");

public:
    UINTSclaleTo() : UINTSclaleTo(0u) {}
    explicit UINTSclaleTo(unsigned int v, float scale_ = 1.0f, float offset_ = 0.0f)
        : MediaParamT<unsigned int>(v)
    {
        Attach(this);
        SetScale(scale_, offset_);
    }
    UINTSclaleTo(const UINTSclaleTo& other)
        : MediaParamT<unsigned int>(), MediaControlT<MediaParamT<unsigned int>>(), scale(other.scale),
          offset(other.offset)
    {
        Attach(this);
        value = other.value;
        NotifyChanged(nullptr);
    }
    // Takes scale, offset and value; the value goes through the setter and cached is always recomputed.
    UINTSclaleTo& operator=(const UINTSclaleTo& other)
    {
        if (this != &other) {
            scale = other.scale;
            offset = other.offset;
            if (!SetValue(other.value))
                Recompute();
        }
        return *this;
    }
    using MediaParamT<unsigned int>::operator=;
    // The scale control is a part of this object: unbind it before the parameter part walks its list.
    ~UINTSclaleTo() override { Detach(); }

    void SetScale(float scale_, float offset_)
    {
        scale = scale_;
        offset = offset_;
        Recompute();
    }

    void OnChanged(MediaControl*) override { Recompute(); }

    T cached{};
    float scale = 1.0f;
    float offset = 0.0f;

protected:
    void Recompute()
    {
        // Through double so that values of 2^31 and above stay positive.
        const float x = static_cast<float>(static_cast<double>(value)) * scale + offset;
        if constexpr (std::is_same_v<T, float>) {
            cached = x;
        } else {
            // A byte view (alpha) clamps: a transparency above 100 % gives 0, never a wrapped value.
            cached = x <= 0.0f ? 0 : x >= 255.0f ? 255 : static_cast<unsigned char>(static_cast<int>(x));
        }
    }
};

// A plain scaled float: scale 1.0 and offset 0 unless its owner sets others.
template <class U = unsigned int>
class MediaFloat : public UINTSclaleTo<float> {
    static_assert(std::is_same_v<U, unsigned int>, "only the unsigned form exists");

public:
    MediaFloat() : MediaFloat(0u) {}
    explicit MediaFloat(unsigned int v, float scale_ = 1.0f, float offset_ = 0.0f)
        : UINTSclaleTo<float>(v, scale_, offset_)
    {
    }
    using UINTSclaleTo<float>::operator=;
};

// A time in hundredths of a second; cached is seconds.
class TimeParam : public UINTSclaleTo<float> {
public:
    TimeParam() : TimeParam(0u) {}
    explicit TimeParam(unsigned int hundredths) : UINTSclaleTo<float>(hundredths, 0.01f, 0.0f) {}
    using UINTSclaleTo<float>::operator=;
};

// A jitter in percent; cached is the factor 1 - percent / 100.
class ZEL_JitterMediaPrm : public UINTSclaleTo<float> {
public:
    ZEL_JitterMediaPrm() : ZEL_JitterMediaPrm(0u) {}
    explicit ZEL_JitterMediaPrm(unsigned int percent) : UINTSclaleTo<float>(percent, -0.01f, 1.0f) {}
    using UINTSclaleTo<float>::operator=;
};

// A value (scale 1.0, offset 0 unless the owner sets others) with a jitter in percent.
class ZEL_JitterParam : public UINTSclaleTo<float> {
public:
    ZEL_JitterParam() : ZEL_JitterParam(0u, 0u) {}
    ZEL_JitterParam(unsigned int v, unsigned int jitterPercent)
        : UINTSclaleTo<float>(v, 1.0f, 0.0f), jitter(jitterPercent, -0.01f, 1.0f)
    {
    }
    ZEL_JitterParam(const ZEL_JitterParam&) = default;
    ZEL_JitterParam& operator=(const ZEL_JitterParam&) = default;

    UINTSclaleTo<float> jitter;
};
