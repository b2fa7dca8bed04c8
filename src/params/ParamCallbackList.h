// The callback controls through which an object binds its own members to its parameters.
#pragma once

#include <vector>

#include "params/MediaControlT.h"

// Owns its controls. The object that owns the list destroys it before its parameters, so that every control
// detaches while its parameter still exists; a control whose parameter is already gone is deleted untouched.
class ParamCallbackList {
public:
    ParamCallbackList() = default;
    // target: the object whose members the controls call (C must be the class that declares them).
    // ownsTarget: the list deletes the target when it is destroyed.
    template <class C>
    explicit ParamCallbackList(C* target_, bool ownsTarget_ = false)
    {
        SetTarget(target_, ownsTarget_);
    }
    ParamCallbackList(const ParamCallbackList&) = delete;
    ParamCallbackList& operator=(const ParamCallbackList&) = delete;
    ~ParamCallbackList();

    template <class C>
    void SetTarget(C* target_, bool ownsTarget_ = false)
    {
        target = target_;
        ownsTarget = ownsTarget_ ? 1 : 0;
        deleteTarget = [](void* p) { delete static_cast<C*>(p); };
    }

    // Binds a member taking the value; it is called at once with the current value.
    template <class C, class T>
    void AddValueCallback(MediaParamTB<T>& param, void (C::*callback)(T))
    {
        controls.reserve(controls.size() + 1);
        auto* control = new KR_FunLightCtrl<T, C>(static_cast<C*>(target), callback);
        controls.push_back(control);
        control->Attach(&param);
    }

    // Binds a member without arguments; it is first called at the next change.
    template <class C>
    void AddCallback(MediaParam& param, void (C::*callback)())
    {
        controls.reserve(controls.size() + 1);
        auto* control = new SmartCalbackCtrl<C>();
        controls.push_back(control);
        control->Attach(static_cast<C*>(target), &param, callback);
    }

    // Deletes every control (each detaches from its parameter) and empties the list.
    void Clear();

    void* target = nullptr;
    unsigned char ownsTarget = 0;
    std::vector<MediaControl*> controls;

private:
    void (*deleteTarget)(void*) = nullptr;
};
