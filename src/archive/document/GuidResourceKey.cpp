/*
 * Default-made keys draw a new GUID from COM, so they order apart.
 */
#include "archive/document/GuidResourceKey.h"

#include <objbase.h>

GuidResourceKey::GuidResourceKey()
{
    CoCreateGuid(&guid);
}
