#include "render/ZEL_LosableObj.h"

#include "archive/ZEL_DocResManager.h"

ZEL_LosableObj::ZEL_LosableObj() : key(ResourceKey::NewGuidKey()), store(CurrentDocumentStore())
{
    if (store)
        store->SetLosableObject(key, this);
}

ZEL_LosableObj::~ZEL_LosableObj()
{
    if (store)
        store->SetLosableObject(key, nullptr);
}
