/*
 * Ties each image effect's stored tag to the class that reads it. Nothing is registered until the
 * function is called, so the call has to come before a load that needs these tags. A new effect
 * needs its own line here as well as its header.
 */
#include "effects/image/ImageEffectReaders.h"

#include "archive/IOF_Readers.h"
#include "effects/image/KR_CloudFX.h"
#include "effects/image/KR_DayToNight.h"
#include "effects/image/KR_ExpandFX.h"
#include "effects/image/KR_FireFX.h"
#include "effects/image/KR_LightFX.h"
#include "effects/image/KR_MoveFX.h"
#include "effects/image/KR_PatternBrush.h"
#include "effects/image/KR_PerspectiveFX.h"
#include "effects/image/KR_Sarnik.h"
#include "effects/image/KR_WaterFX.h"
#include "effects/image/KR_WavesFX.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterImageEffectReaders()
{
    // The tag is a string separate from the template argument, so the compiler can't notice a
    // mismatch. KR_CloudFX, for one, writes this same text as its block name, so renaming a class
    // must leave its string unchanged for stored documents to load. KR_BendFX and others without a
    // header of their own name come in through the headers included above.
    RegisterLayerClass<KR_BackgroundCopy>(L"KR_BackgroundCopy");
    RegisterLayerClass<KR_BendFX>(L"KR_BendFX");
    RegisterLayerClass<KR_BumpFX>(L"KR_BumpFX");
    RegisterLayerClass<KR_CloudFX>(L"KR_CloudFX");
    RegisterLayerClass<KR_DayToNight>(L"KR_DayToNight");
    RegisterLayerClass<KR_ExpandFX>(L"KR_ExpandFX");
    RegisterLayerClass<KR_FireFX>(L"KR_FireFX");
    RegisterLayerClass<KR_HeatDistortion>(L"KR_HeatDistortion");
    RegisterLayerClass<KR_LightFX>(L"KR_LightFX");
    RegisterLayerClass<KR_LightFX_II>(L"KR_LightFX_II");
    RegisterLayerClass<KR_MoveFX>(L"KR_MoveFX");
    RegisterLayerClass<KR_PatternBrush>(L"KR_PatternBrush");
    RegisterLayerClass<KR_PatternBrushC>(L"KR_PatternBrushC");
    RegisterLayerClass<KR_PerspectiveFX>(L"KR_PerspectiveFX");
    RegisterLayerClass<KR_RadialWaveFX>(L"KR_RadialWaveFX");
    RegisterLayerClass<KR_RotationFX>(L"KR_RotationFX");
    RegisterLayerClass<KR_SarnikLinear>(L"KR_SarnikLinear");
    RegisterLayerClass<KR_SarnikRadial>(L"KR_SarnikRadial");
    RegisterLayerClass<KR_SarnikVortical>(L"KR_SarnikVortical");
    RegisterLayerClass<KR_StretchFX>(L"KR_StretchFX");
    RegisterLayerClass<KR_WaterFX>(L"KR_WaterFX");
    RegisterLayerClass<KR_WaterfallFX>(L"KR_WaterfallFX");
    RegisterLayerClass<KR_WavesFX>(L"KR_WavesFX");
}
