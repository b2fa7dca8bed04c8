// Controls bound to one parameter: the plain bound control, the callback controls.
#pragma once

#include "params/MediaParamT.h"

// A control bound to a parameter of type P. Attaching takes the current value at once.
template <class P>
class MediaControlT : public MediaControl {
public:
    MediaControlT() = default;
    // A copy starts unbound; assignment keeps each control's own binding.
    MediaControlT(const MediaControlT&) : MediaControl() {}
    MediaControlT& operator=(const MediaControlT&) { return *this; }
    ~MediaControlT() override { Detach(); }

    void Attach(P* p)
    {
        Detach();
        param = p;
        if (param != nullptr) {
            param->AddControl(this);
            OnChanged(nullptr);
        }
    }
    void Detach()
    {
        if (param != nullptr) {
            P* p = param;
            param = nullptr;
            p->RemoveControl(this);
        }
    }

    void OnParamDestroyed() override { param = nullptr; }
    void OnChanged(MediaControl*) override {}

    P* param = nullptr;
};

// Calls a member of its owner, without arguments, on every change of its parameter. Binding does not call.
template <class C>
class SmartCalbackCtrl : public MediaControl {
public:
    using Callback = void (C::*)();

    SmartCalbackCtrl() = default;
    SmartCalbackCtrl(C* owner_, MediaParam* param_, Callback callback_) { Attach(owner_, param_, callback_); }
    SmartCalbackCtrl(const SmartCalbackCtrl&) : MediaControl() {}
    SmartCalbackCtrl& operator=(const SmartCalbackCtrl&) { return *this; }
    ~SmartCalbackCtrl() override { Detach(); }

    void Attach(C* owner_, MediaParam* param_, Callback callback_)
    {
        Detach();
        callback = callback_;
        owner = owner_;
        param = param_;
        if (param != nullptr)
            param->AddControl(this);
    }
    void Detach()
    {
        if (param != nullptr) {
            MediaParam* p = param;
            param = nullptr;
            p->RemoveControl(this);
        }
    }

    void OnParamDestroyed() override { param = nullptr; }
    void OnChanged(MediaControl*) override
    {
        if (owner != nullptr && callback != nullptr)
            (owner->*callback)();
    }

    Callback callback = nullptr;
    C* owner = nullptr;
    MediaParam* param = nullptr;
};

// Calls a member of its owner with the parameter's value; attaching calls it at once with the current value.
template <class T, class C>
class KR_FunLightCtrl : public MediaControlT<MediaParamTB<T>> {
public:
    using Callback = void (C::*)(T);

    KR_FunLightCtrl() = default;
    KR_FunLightCtrl(C* owner_, Callback callback_) : callback(callback_), owner(owner_) {}

    void OnChanged(MediaControl*) override
    {
        if (this->param != nullptr && owner != nullptr && callback != nullptr)
            (owner->*callback)(this->param->value);
    }

    Callback callback = nullptr;
    C* owner = nullptr;
};
