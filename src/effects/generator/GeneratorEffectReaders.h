#pragma once
// Reader registrations of the particle generators.
void RegisterGeneratorEffectReaders();
