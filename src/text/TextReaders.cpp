#include "text/TextReaders.h"

#include "archive/IOF_Readers.h"
#include "text/ZEL_2DTex.h"
#include "text/ZEL_3DTex.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterTextReaders()
{
    RegisterLayerClass<ZEL_2DTex>(L"ZEL_2DTex");
    RegisterLayerClass<ZEL_3DTex>(L"ZEL_3DTex");
}
