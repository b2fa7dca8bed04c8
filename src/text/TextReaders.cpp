/*
 * Binds the tag of each text layer to its class, so that the readers know both families of text
 * sprites and the two ZEL layers.
 */
#include "text/TextReaders.h"

#include "archive/IOF_Readers.h"
#include "text/KR_StaticText.h"
#include "text/KR_StaticTextConstructor.h"
#include "text/ZEL_2DTex.h"
#include "text/ZEL_3DTex.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterTextReaders()
{
    // Each tag equals the block name of its class, so renaming one means renaming the other.
    RegisterLayerClass<KR_ScrollingTex>(L"KR_ScrollingTex");
    RegisterLayerClass<KR_ScrollingTextConstructor>(L"KR_ScrollingTextConstructor");
    RegisterLayerClass<KR_StaticText>(L"KR_StaticText");
    RegisterLayerClass<KR_StaticTextConstructor>(L"KR_StaticTextConstructor");
    RegisterLayerClass<KR_TextLink>(L"KR_TextLink");
    RegisterLayerClass<KR_TextLinkConstructor>(L"KR_TextLinkConstructor");
    RegisterLayerClass<ZEL_2DTex>(L"ZEL_2DTex");
    RegisterLayerClass<ZEL_3DTex>(L"ZEL_3DTex");
}
