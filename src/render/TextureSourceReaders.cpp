/*
 * Registers five texture-source classes in one registry, each under a wide string spelled exactly
 * as its class name, ZEL_TextTexure included; a renamed class needs its string considered
 * separately.
 */
#include "render/TextureSourceReaders.h"

#include "archive/IOF_Readers.h"
#include "render/ZEL_TextureSRC.h"

// In the order of kClassRegistrations.
void RegisterTextureSourceReaders()
{
    FamilyRegistry<ZEL_TextureSRC>& registry = TextureSourceReaderRegistry();
    RegisterFamilyClass<ZEL_ImgFileTex>(registry, L"ZEL_ImgFileTex");
    RegisterFamilyClass<ZEL_PolygonTex>(registry, L"ZEL_PolygonTex");
    RegisterFamilyClass<ZEL_ResIDTex>(registry, L"ZEL_ResIDTex");
    RegisterFamilyClass<ZEL_SoftCircleTex>(registry, L"ZEL_SoftCircleTex");
    RegisterFamilyClass<ZEL_TextTexure>(registry, L"ZEL_TextTexure");
}
