#pragma once
// The registry that a device-loss object joins when it is made: it drops the registered objects' default-pool
// resources before a device reset and has them made again after it. Declared here, so that render/'s objects
// register without knowing who keeps them; the document store implements it (archive/document/ZEL_DocResManager.h), and the
// registry of the current document is the one a new object joins.
class ResourceKey;
class ZEL_LosableObj;

class DeviceLossRegistry {
public:
    // With an object: registers it under the key (a key already present keeps its entry). With null: removes
    // every entry under the key.
    virtual void SetLosableObject(const ResourceKey& key, ZEL_LosableObj* object) = 0;

protected:
    ~DeviceLossRegistry() = default;
};

// The registry of the document current on this thread: null when none is, or before start-up. Defined by the store
// (archive/document/ZEL_DocResManager.cpp).
DeviceLossRegistry* CurrentDeviceLossRegistry();
