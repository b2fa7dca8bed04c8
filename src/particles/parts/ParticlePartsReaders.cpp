/*
 * Ties concrete geometry, emitter, physics and effect classes to the text names under which the
 * item registry finds their readers. Geometries, emitters and physics go through a small local
 * template that supplies the registry, while effects use a registration call of their own. The one
 * public function runs the whole list and keeps no state here, so it has to run before anything
 * looks up one of these names.
 */
#include "particles/parts/ParticlePartsReaders.h"

#include "archive/IOF_Readers.h"
#include "particles/parts/ZEL_PSGeometry_Emitter.h"
#include "particles/parts/ZEL_ParticlSystem_Effect.h"
#include "particles/parts/ZEL_PtclSys_Geometry.h"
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
    // The string is the lookup key and need not match the C++ class name: ZEL_PulsationEffect, for
    // example, is found as ZEL_PtclSysEffect_Pulsation. Renaming a class is therefore harmless,
    // but changing its string breaks the lookup under the old name.
    RegisterEffectItemClass<ZEL_OrientationInMotionEffect>(L"ZEL_OrientationInMotion");
    RegisterItem<ZEL_PSGeomEmit_Circular>(L"ZEL_PSGeomEmit_Circular");
    RegisterItem<ZEL_PSGeomEmit_Field>(L"ZEL_PSGeomEmit_Field");
    RegisterItem<ZEL_PSGeomEmit_Line>(L"ZEL_PSGeomEmit_Line");
    RegisterItem<ZEL_PSGeomEmit_Path>(L"ZEL_PSGeomEmit_Path");
    RegisterItem<ZEL_PSGeomEmit_Point>(L"ZEL_PSGeomEmit_Point");
    RegisterItem<ZEL_PSGeomEmit_Rect>(L"ZEL_PSGeomEmit_Rect");
    RegisterItem<ZEL_PSGeomEmit_Sector>(L"ZEL_PSGeomEmit_Sector");
    RegisterItem<ZEL_PSGeomEmit_Stream>(L"ZEL_PSGeomEmit_Stream");
    RegisterItem<ZEL_PSGeometry_Point>(L"ZEL_PSGeometry_Point");
    RegisterItem<ZEL_PSGeometry_Swarm>(L"ZEL_PSGeometry_Swarm");
    RegisterItem<ZEL_PSGeometry_Trace>(L"ZEL_PSGeometry_Trace");
    RegisterItem<ZEL_PSSource_Group>(L"ZEL_PSSource_Group");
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
