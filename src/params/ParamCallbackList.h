// The callback controls through which an object binds its own members to its parameters.
#pragma once

#include <vector>

#include "params/MediaControlT.h"

// Owns its controls. The object that owns the list destroys it before its parameters, so that every control
// detaches while its parameter still exists; a control whose parameter is already gone is deleted untouched.
class ParamCallbackList {
public:
    ParamCallbackList() = default;
    // target: the object whose members the controls call; ownsTarget: the list deletes it when destroyed.
    template <class T>
    explicit ParamCallbackList(T* target_, bool ownsTarget_ = false)
    {
        SetTarget(target_, ownsTarget_);
    }
    ParamCallbackList(const ParamCallbackList&) = delete;
    ParamCallbackList& operator=(const ParamCallbackList&) = delete;
    ~ParamCallbackList();

    // Remembers the target with its type, so that a member declared in any of its bases (also one at a
    // non-zero offset in a class with several bases) is later called on that base's address.
    template <class T>
    void SetTarget(T* target_, bool ownsTarget_ = false)
    {
        target = target_;
        ownsTarget = ownsTarget_ ? 1 : 0;
        targetType = &kTypeTag<T>;
        deleteTarget = [](void* p) { delete static_cast<T*>(p); };
        throwTarget = [](void* p) { throw static_cast<T*>(p); };
    }

    // Binds a member taking the value; it is called at once with the current value.
    template <class C, class T>
    void AddValueCallback(MediaParamTB<T>& param, void (C::*callback)(T))
    {
        controls.reserve(controls.size() + 1);
        auto* control = new KR_FunLightCtrl<T, C>(TargetAs<C>(), callback);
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
        control->Attach(TargetAs<C>(), &param, callback);
    }

    // Deletes every control (each detaches from its parameter) and empties the list.
    void Clear();

    // The target as a C (the class that declares a bound member), converted once here when a member is bound:
    // the target itself when it was set as a C, else its C base with that base's offset. A C derived from the
    // target's class (a subclass binding its own members through a list its base set up) gets the target's
    // address unchanged, which is right only for single inheritance: such a subclass sets itself as the target.
    template <class C>
    C* TargetAs() const
    {
        if (target == nullptr || targetType == &kTypeTag<C>)
            return static_cast<C*>(target);
        // The language converts a thrown pointer to a handler's base pointer with the offset of that base.
        try {
            throwTarget(target);
        } catch (C* base) {
            return base;
        } catch (...) {
        }
        return static_cast<C*>(target);
    }

    void* target = nullptr;
    unsigned char ownsTarget = 0;
    std::vector<MediaControl*> controls;

private:
    template <class T>
    static constexpr char kTypeTag = 0;

    const char* targetType = nullptr;
    void (*deleteTarget)(void*) = nullptr;
    void (*throwTarget)(void*) = nullptr;
};
