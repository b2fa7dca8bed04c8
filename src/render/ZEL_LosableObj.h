#pragma once
// Objects that own default-pool resources: they register under a fresh GUID key in the device-loss registry (the
// document store) that is current when they are made, which drops their resources before a device reset and has
// them made again after it.
#include "archive/ResourceKey.h"

class DeviceLossRegistry;

class ZEL_LosableObj {
public:
    // Registers in the current registry, when there is one.
    ZEL_LosableObj();
    // A copy is an object of its own: a fresh key, registered in the store current now (a description is read
    // before its document exists and cloned when its runtime object is made).
    ZEL_LosableObj(const ZEL_LosableObj&) : ZEL_LosableObj() {}
    ZEL_LosableObj& operator=(const ZEL_LosableObj&) = delete;

    // Drops every default-pool resource.
    virtual void OnLostDevice() = 0;
    // Makes them again.
    virtual void OnResetDevice() = 0;
    // Adopts a new size from the current render context; nothing here.
    virtual void Resize() {}

    const ResourceKey& Key() const { return key; }
    // The registry (store) this object is registered in: null when none was current at construction, or it is gone.
    DeviceLossRegistry* RegisteredStore() const { return store; }
    // Called by a registry that is destroyed while the object is registered in it.
    void ForgetStore() { store = nullptr; }

    ResourceKey key;

protected:
    // Not virtual: owners destroy the concrete class. Unregisters from the registry it registered in.
    ~ZEL_LosableObj();

private:
    DeviceLossRegistry* store = nullptr;
};
