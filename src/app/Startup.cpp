#include "app/Startup.h"

#include "archive/document/ZEL_DocResManager.h"
#include "effects/generator/GeneratorEffectReaders.h"
#include "effects/image/ImageEffectReaders.h"
#include "effects/lights/LightReaders.h"
#include "effects/particle/ParticleEffectReaders.h"
#include "geometry/GeometryReaders.h"
#include "objects/ObjectReaders.h"
#include "particles/classic/ClassicParticleReaders.h"
#include "particles/nodes/ParticleNodeReaders.h"
#include "particles/parts/ParticlePartsReaders.h"
#include "particles/tree/ParticleTreeReaders.h"
#include "render/RenderGlobals.h"
#include "render/TextureSourceReaders.h"
#include "scene/RenderObjectMap.h"
#include "scene/SceneReaders.h"
#include "sound/SoundReaders.h"
#include "text/TextReaders.h"
#include "timing/TimingReaders.h"

#include <cstdlib>

// Every family folder has one readers file registering the tags of kClassRegistrations that it holds; a new
// family adds its include above and its call here, layer families first, then the registries in table order.
void RegisterPersistentClasses()
{
    RegisterSoundReaders();            // sound/SoundReaders.h
    RegisterImageEffectReaders();      // effects/image/ImageEffectReaders.h
    RegisterParticleEffectReaders();   // effects/particle/ParticleEffectReaders.h
    RegisterGeneratorEffectReaders();  // effects/generator/GeneratorEffectReaders.h
    RegisterObjectReaders();           // objects/ObjectReaders.h
    RegisterTextReaders();             // text/TextReaders.h
    RegisterClassicParticleReaders();  // particles/classic/ClassicParticleReaders.h
    RegisterParticleTreeReaders();     // particles/tree/ParticleTreeReaders.h
    RegisterParticleNodeReaders();     // particles/nodes/ParticleNodeReaders.h
    RegisterParticlePartsReaders();    // particles/parts/ParticlePartsReaders.h
    RegisterLightReaders();            // effects/lights/LightReaders.h
    RegisterTextureSourceReaders();    // render/TextureSourceReaders.h
    RegisterTimingReaders();           // timing/TimingReaders.h
    RegisterGeometryReaders();         // geometry/GeometryReaders.h
    RegisterSceneReaders();            // scene/SceneReaders.h
}

namespace {

void FreeThreadSlots()
{
    FreeRenderContextSlot();
    FreeDocumentSlot();
}

} // namespace

void RunStartupInitialisers()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPersistentClasses();
    RenderObjectMap::Size();
    AllocateRenderContextSlot();
    AllocateDocumentSlot();
    std::atexit(FreeThreadSlots);
}
