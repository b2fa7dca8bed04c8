#pragma once
// Reader registrations of the image effects.
void RegisterImageEffectReaders();
