#include "particles/parts/ParticlePartsReaders.h"

#include "archive/IOF_Readers.h"
#include "particles/parts/ZEL_ParticlSystem_Effect.h"
#include "particles/parts/ZEL_PtclSys_Physics.h"

namespace {

template <class T>
void RegisterItem(const wchar_t* name)
{
    RegisterFamilyClass<T>(ItemReaderRegistry(), name);
}

} // namespace

void RegisterParticlePartsReaders()
{
    RegisterEffectItemClass<ZEL_OrientationInMotionEffect>(L"ZEL_OrientationInMotion");
    RegisterEffectItemClass<ZEL_PulsationEffect>(L"ZEL_PtclSysEffect_Pulsation");
    RegisterEffectItemClass<ZEL_VibrationEffect>(L"ZEL_PtclSysEffect_Vibration");
    RegisterItem<ZEL_PtclSysPhys_FractalCurv>(L"ZEL_PtclSysPhys_FractalCurv");
    RegisterItem<ZEL_PtclSysPhys_LineCurv>(L"ZEL_PtclSysPhys_LineCurv");
    RegisterItem<ZEL_PtclSysPhys_PerlinCurv>(L"ZEL_PtclSysPhys_PerlinCurv");
    RegisterItem<ZEL_PtclSysPhys_PntCloud>(L"ZEL_PtclSysPhys_PntCloud");
    RegisterItem<ZEL_PtclSysPhys_RootPnt>(L"ZEL_PtclSysPhys_RootPnt");
    RegisterItem<ZEL_PtclSysPhys_Swarm>(L"ZEL_PtclSysPhys_Swarm");
    RegisterItem<ZEL_PtclSysPhys_Track>(L"ZEL_PtclSysPhys_Track");
}
