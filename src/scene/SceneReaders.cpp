/*
 * Enters the slide container class in its family's reader registry under its class name.
 */
#include "scene/SceneReaders.h"

#include "archive/IOF_Readers.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_SlideContainer.h"

void RegisterSceneReaders()
{
    RegisterFamilyClass<KR_SlideContainer>(SlideContainerReaderRegistry(), L"KR_SlideContainer");
}
