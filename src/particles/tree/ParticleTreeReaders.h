#pragma once
// Readers of the particle tree layer (layer registry) and its nodes (item registry); part of the start-up
// registrations.
void RegisterParticleTreeReaders();
