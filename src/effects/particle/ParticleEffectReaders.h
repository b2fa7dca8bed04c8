#pragma once
// Reader registrations of the classic-engine particle effects.
void RegisterParticleEffectReaders();
