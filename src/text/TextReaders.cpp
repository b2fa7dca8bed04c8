#include "text/TextReaders.h"

#include "archive/IOF_Readers.h"
#include "text/KR_StaticText.h"
#include "text/KR_StaticTextConstructor.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp), for example
//     RegisterLayerClass<KR_WaterFX>(L"KR_WaterFX");
void RegisterTextReaders()
{
    RegisterLayerClass<KR_ScrollingTex>(L"KR_ScrollingTex");
    RegisterLayerClass<KR_ScrollingTextConstructor>(L"KR_ScrollingTextConstructor");
    RegisterLayerClass<KR_StaticText>(L"KR_StaticText");
    RegisterLayerClass<KR_StaticTextConstructor>(L"KR_StaticTextConstructor");
    RegisterLayerClass<KR_TextLink>(L"KR_TextLink");
    RegisterLayerClass<KR_TextLinkConstructor>(L"KR_TextLinkConstructor");
}
