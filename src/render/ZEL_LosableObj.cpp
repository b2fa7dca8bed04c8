/*
 * Enters the object in the registry under its key when made and sets that entry to null when
 * destroyed.
 */
#include "render/ZEL_LosableObj.h"

#include "render/DeviceLossRegistry.h"

ZEL_LosableObj::ZEL_LosableObj() : key(ResourceKey::NewGuidKey()), store(CurrentDeviceLossRegistry())
{
    if (store)
        store->SetLosableObject(key, this);
}

ZEL_LosableObj::~ZEL_LosableObj()
{
    if (store)
        store->SetLosableObject(key, nullptr);
}
