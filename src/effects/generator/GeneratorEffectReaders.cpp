/*
 * Ties the archive tags of the particle generators to their layer classes, one registration per
 * tag.
 */
#include "effects/generator/GeneratorEffectReaders.h"

#include "archive/IOF_Readers.h"
#include "effects/generator/KR_AirBrush.h"
#include "effects/generator/KR_AnimatedFont.h"
#include "effects/generator/KR_Bling.h"
#include "effects/generator/KR_BrownAnimation.h"
#include "effects/generator/KR_ExplosionConstructor.h"
#include "effects/generator/KR_FallingStars.h"
#include "effects/generator/KR_Firework.h"
#include "effects/generator/KR_LightningGN.h"
#include "effects/generator/KR_PathAnimtion.h"
#include "effects/generator/KR_Plant.h"
#include "effects/generator/KR_RadialRays.h"
#include "effects/generator/KR_Smoke.h"
#include "effects/generator/KR_StaticAnimation.h"

// One line per tag, in the order of kClassRegistrations (archive/ClassRegistrationTable.cpp).
void RegisterGeneratorEffectReaders()
{
    RegisterLayerClass<KR_AnimatedFont>(L"KR_AnimatedFont");
    RegisterLayerClass<KR_Aurora>(L"KR_Aurora");
    RegisterLayerClass<KR_Bling>(L"KR_Bling");
    RegisterLayerClass<KR_BrownAnimation>(L"KR_BrownAnimation");
    // The tag equals the one KR_CustomAirBrush::Save writes in its block header. Its base
    // KR_AirBrush also writes a block under its own name but has no entry here:
    // KR_CustomAirBrush::Load reads that block itself through ReadBaseBlockHeader.
    RegisterLayerClass<KR_CustomAirBrush>(L"KR_CustomAirBrush");
    RegisterLayerClass<KR_ExplosionConstructor>(L"KR_ExplosionConstructor");
    RegisterLayerClass<KR_FallingStars>(L"KR_FallingStars");
    RegisterLayerClass<KR_FireworkSimple>(L"KR_FireworkSimple");
    RegisterLayerClass<KR_LightningGN>(L"KR_LightningGN");
    // The spelling is part of the tag; any other spelling of the string would register a different
    // tag.
    RegisterLayerClass<KR_PathAnimtion>(L"KR_PathAnimtion");
    RegisterLayerClass<KR_Plant>(L"KR_Plant");
    RegisterLayerClass<KR_RadialRays>(L"KR_RadialRays");
    RegisterLayerClass<KR_Smoke>(L"KR_Smoke");
    RegisterLayerClass<KR_StaticAnimation>(L"KR_StaticAnimation");
    RegisterLayerClass<KR_TwinklingStars>(L"KR_TwinklingStars");
}
