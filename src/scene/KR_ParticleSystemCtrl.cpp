/*
 * Prepares legacy pictures, then builds the running swarm over a clone.
 */
#include "scene/KR_ParticleSystemCtrl.h"

#include "scene/KR_SpriteArrayObj.h"

KR_ABObj* KR_ParticleSystemCtrl::CreateObject()
{
    ResolvePictures();
    return new KR_SpriteArrayObj(Clone());
}
