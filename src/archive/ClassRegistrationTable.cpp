/*
 * Holds the list of reader classes the player is expected to register, and checks the live
 * registries against it. A row names a registry family, a class name and a reader kind;
 * IsRegistered uses the family to pick the registry and looks the name up there.
 * UnregisteredClasses runs that check over the whole table, and RegistryEntryCount gives the size
 * of a registry for comparison. The answers describe the registries at the moment of the call, so
 * they mean something only after the start-up registrations have run. The table and the registries
 * are only read here.
 */
#include "archive/ClassRegistrationTable.h"

// Every registration the player makes at start-up, per registry in registry order.
const ClassRegistration kClassRegistrations[kClassRegistrationCount] = {
    {ReaderFamily::Layer, L"KR_3D_in_2D_array_Constructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_AnimatedFont", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_Aurora", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_BackgroundCopy", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_BendFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_BirdConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_Bling", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_BokehLights", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_BrownAnimation", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_BumpFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_ButterflyConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_ClockConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_CloudFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_CustomAirBrush", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_DayToNight", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_DischargeConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_DischargeFXConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_ExpandFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_ExplosionConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_FallingStars", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_FireFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_FireworkSimple", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_FishConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_FlowConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_FlowerConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_FogConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_GhostConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_GodRayConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_GrassConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_HeatDistortion", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_LightBeams", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_LightFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_LightFX_II", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_LightingConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_LightningGN", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_MP3_Constructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_MoveFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_PathAnimtion", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_PatternBrush", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_PatternBrushC", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_PerspectiveFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_Plant", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_PtclFire", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_PtclFireStream", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_PtclFog", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_PtclSmoke", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_PtclSmoke2", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_PtclSmoke3", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_RadialRays", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_RadialWaveFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_RainConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_RainOnGlass", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_RayOfLight", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_RotationFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_SarnikLinear", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_SarnikRadial", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_SarnikVortical", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_ScrollingTex", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_ScrollingTextConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_Shimmer", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_Smoke", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_SparkleConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_StatObjConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_StaticAnimation", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_StaticText", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_StaticTextConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_StreamPtclSys", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_StretchFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_TextLink", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_TextLinkConstructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_TwinklingStars", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_WAV_Constructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_WaterFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_WaterJet", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_WaterfallFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"KR_WavesFX", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_2DTex", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_3DTex", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_BrownAnimation", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_BurstPtclSys", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_FieldPtclSys", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_Firefly", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_FontainPtclSys", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_FontainPtclSys", ReaderKind::Plain}, // registered a second time; the first stands
    {ReaderFamily::Layer, L"ZEL_GrovingLine", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_PSTree_Root", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_ParticlePath", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_ParticleTrace", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_PtclSysPreset", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_PtclSys_Constructor", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_ShootingLine", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_SigleObjectPath", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_SlidingLine", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_SplashPtclSys", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_SprayPtclSys", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_StaticObject", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_Tears", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_ThroughSpaceCtrl", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_VortexPtclSys", ReaderKind::Plain},
    {ReaderFamily::Layer, L"ZEL_WavingLine", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_OrientationInMotion", ReaderKind::Effect},
    {ReaderFamily::Item, L"ZEL_PSGeomEmit_Circular", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSGeomEmit_Field", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSGeomEmit_Line", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSGeomEmit_Path", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSGeomEmit_Point", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSGeomEmit_Rect", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSGeomEmit_Sector", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSGeomEmit_Stream", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSGeometry_Point", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSGeometry_Swarm", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSGeometry_Trace", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSSource_Group", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSTree_Curve", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSTree_Leaf", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSTree_Stem", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PSTree_Trace", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PartyBalloon", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PtclSysEffect_Pulsation", ReaderKind::Effect},
    {ReaderFamily::Item, L"ZEL_PtclSysEffect_Vibration", ReaderKind::Effect},
    {ReaderFamily::Item, L"ZEL_PtclSysNode_Emitter", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PtclSysNode_Picture", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PtclSysNode_Root", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PtclSysNode_Track", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PtclSysPhys_FractalCurv", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PtclSysPhys_LineCurv", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PtclSysPhys_PerlinCurv", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PtclSysPhys_PntCloud", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PtclSysPhys_RootPnt", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PtclSysPhys_Swarm", ReaderKind::Plain},
    {ReaderFamily::Item, L"ZEL_PtclSysPhys_Track", ReaderKind::Plain},
    {ReaderFamily::Light, L"FakeLake2D", ReaderKind::Plain},
    {ReaderFamily::Light, L"FakeUndervater", ReaderKind::Plain},
    {ReaderFamily::Light, L"KR_2D_Light", ReaderKind::Plain},
    {ReaderFamily::Light, L"KR_FlameLight", ReaderKind::Plain},
    {ReaderFamily::Light, L"KR_GlassBallLight", ReaderKind::Plain},
    {ReaderFamily::Light, L"KR_MatrixCodeLight", ReaderKind::Plain},
    {ReaderFamily::Light, L"KR_WaterRingLight", ReaderKind::Plain},
    {ReaderFamily::TextureSource, L"ZEL_ImgFileTex", ReaderKind::Plain},
    {ReaderFamily::TextureSource, L"ZEL_PolygonTex", ReaderKind::Plain},
    {ReaderFamily::TextureSource, L"ZEL_ResIDTex", ReaderKind::Plain},
    {ReaderFamily::TextureSource, L"ZEL_SoftCircleTex", ReaderKind::Plain},
    {ReaderFamily::TextureSource, L"ZEL_TextTexure", ReaderKind::Plain},
    {ReaderFamily::Timing, L"ZEL_ContinuesTimeLine", ReaderKind::Plain},
    {ReaderFamily::Timing, L"ZEL_DependedTimeLine", ReaderKind::Plain},
    {ReaderFamily::Timing, L"ZEL_ManualTimeLine", ReaderKind::Plain},
    {ReaderFamily::Timing, L"ZEL_RandomTimeLine", ReaderKind::Plain},
    {ReaderFamily::VGeom2D, L"ZEL_VGeom2D_BSpline", ReaderKind::Plain},
    {ReaderFamily::VGeom2D, L"ZEL_VGeom2D_CubicSpline", ReaderKind::Plain},
    {ReaderFamily::VGeom2D, L"ZEL_VGeom2D_Polyline", ReaderKind::Plain},
    {ReaderFamily::VGeom2D, L"ZEL_VGeom2D_Rect", ReaderKind::Plain},
    {ReaderFamily::VGraph, L"ZEL_VGraph_Const", ReaderKind::Plain},
    {ReaderFamily::VGraph, L"ZEL_VGraph_Line", ReaderKind::Plain},
    {ReaderFamily::VGraph, L"ZEL_VGraph_QBezier", ReaderKind::Plain},
    {ReaderFamily::VFigure, L"ZEL_VFigure_BSpline", ReaderKind::Plain},
    {ReaderFamily::VFigure, L"ZEL_VFigure_Rect", ReaderKind::Plain},
    {ReaderFamily::VFigure, L"ZEL_VFigure_Sector", ReaderKind::Plain},
    {ReaderFamily::SlideContainer, L"KR_SlideContainer", ReaderKind::Plain},
};

#include "archive/IOF_Readers.h"

#include <cwchar>

// The texts repeat the names of the accessor functions that IsRegistered and RegistryEntryCount
// call, so a message can point straight at the registry concerned. They are string literals: they
// stay valid for the whole run and must not be freed.
const char* ReaderFamilyName(ReaderFamily family)
{
    // The switch has no default, which lets a compiler with the matching warning enabled report a
    // family that has no case. A new family needs a case here, in IsRegistered and in
    // RegistryEntryCount, since the three switches do not share a table.
    switch (family) {
    case ReaderFamily::Layer: return "LayerReaderRegistry";
    case ReaderFamily::Item: return "ItemReaderRegistry";
    case ReaderFamily::Light: return "LightReaderRegistry";
    case ReaderFamily::TextureSource: return "TextureSourceReaderRegistry";
    case ReaderFamily::Timing: return "TimingReaderRegistry";
    case ReaderFamily::VGeom2D: return "VGeom2DReaderRegistry";
    case ReaderFamily::VGraph: return "VGraphReaderRegistry";
    case ReaderFamily::VFigure: return "VFigureReaderRegistry";
    case ReaderFamily::SlideContainer: return "SlideContainerReaderRegistry";
    }
    // Reached only by a value that matches no case, so the caller gets a printable text and not a
    // null pointer.
    return "?";
}

namespace {

// A template, so that the accessors may return registries of different types; all it asks of a
// registry is a Find whose result compares with nullptr. The registry is taken by reference and is
// not copied.
template <class Registry>
bool Holds(const Registry& registry, const wchar_t* name)
{
    return registry.Find(name) != nullptr;
}

} // namespace

// Tells whether the row's name is present in the registry of the row's own family. The same name
// in another family's registry does not count, and the row's reader kind is not compared, so a
// class registered with the wrong kind still passes.
bool IsRegistered(const ClassRegistration& registration)
{
    // The name is the lookup key exactly as the table spells it. Spellings such as
    // KR_PathAnimtion, ZEL_GrovingLine or ZEL_TextTexure therefore have to agree with the
    // registering side; correcting one in the table alone would make its class show up as missing.
    // The table's length is fixed by kClassRegistrationCount, so a constant larger than the number
    // of rows would leave rows at the end whose null name is handed to Find from here.
    const wchar_t* name = registration.name;
    switch (registration.family) {
    case ReaderFamily::Layer: return Holds(LayerReaderRegistry(), name);
    case ReaderFamily::Item: return Holds(ItemReaderRegistry(), name);
    case ReaderFamily::Light: return Holds(LightReaderRegistry(), name);
    case ReaderFamily::TextureSource: return Holds(TextureSourceReaderRegistry(), name);
    case ReaderFamily::Timing: return Holds(TimingReaderRegistry(), name);
    case ReaderFamily::VGeom2D: return Holds(VGeom2DReaderRegistry(), name);
    case ReaderFamily::VGraph: return Holds(VGraphReaderRegistry(), name);
    case ReaderFamily::VFigure: return Holds(VFigureReaderRegistry(), name);
    case ReaderFamily::SlideContainer: return Holds(SlideContainerReaderRegistry(), name);
    }
    // A family without a case counts as not registered, so UnregisteredClasses reports its rows
    // instead of passing over them.
    return false;
}

// Returns the rows whose class is not found, in table order; an empty result means that every row
// was found. It looks in one direction only: a class that is registered but has no row in the
// table goes unnoticed here. The pointers lead into the static table, so they stay valid for the
// whole run and the caller does not own them.
std::vector<const ClassRegistration*> UnregisteredClasses()
{
    std::vector<const ClassRegistration*> missing;
    // The loop variable has to be a reference, because its address is stored below. A copy would
    // leave the result full of pointers to a variable that is gone.
    for (const ClassRegistration& registration : kClassRegistrations) {
        if (IsRegistered(registration))
            continue;
        // Reports a class with two rows once. If ZEL_FontainPtclSys is missing, its first row is
        // added, and its second then finds the same family and name at the end of the list and is
        // skipped. Only the last entry added is compared, so this relies on repeated rows standing
        // next to each other in the table; with another missing class between them, both would be
        // listed. The test for an empty list has to come first, since back() on an empty vector is
        // undefined.
        if (!missing.empty() && missing.back()->family == registration.family &&
            std::wcscmp(missing.back()->name, registration.name) == 0)
            continue;
        missing.push_back(&registration);
    }
    return missing;
}

// Gives the size of the live registry and not the number of table rows. Set against the rows, it
// can show what UnregisteredClasses cannot: the table has 7 rows for Light and 4 for Timing, so a
// larger count there means that something beyond the table was registered.
std::size_t RegistryEntryCount(ReaderFamily family)
{
    switch (family) {
    // The table lists ZEL_FontainPtclSys twice in this family while the registry keeps the first
    // registration, so a registry holding exactly the listed classes has one entry fewer than the
    // table has Layer rows.
    case ReaderFamily::Layer: return LayerReaderRegistry().size();
    case ReaderFamily::Item: return ItemReaderRegistry().size();
    case ReaderFamily::Light: return LightReaderRegistry().size();
    case ReaderFamily::TextureSource: return TextureSourceReaderRegistry().size();
    case ReaderFamily::Timing: return TimingReaderRegistry().size();
    case ReaderFamily::VGeom2D: return VGeom2DReaderRegistry().size();
    case ReaderFamily::VGraph: return VGraphReaderRegistry().size();
    case ReaderFamily::VFigure: return VFigureReaderRegistry().size();
    case ReaderFamily::SlideContainer: return SlideContainerReaderRegistry().size();
    }
    // A family without a case reports 0, which looks the same as a registry that is still empty.
    return 0;
}
