#pragma once
// Reader registrations of the classic particle engine's layers.
void RegisterClassicParticleReaders();
