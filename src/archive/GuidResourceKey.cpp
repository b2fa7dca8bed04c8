/*
 * Gives a default-constructed key a freshly generated GUID as its value.
 */
#include "archive/GuidResourceKey.h"

#include <objbase.h>

GuidResourceKey::GuidResourceKey()
{
    CoCreateGuid(&guid);
}
