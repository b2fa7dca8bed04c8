#pragma once
// Readers of the node-system nodes under the item registry (part of the start-up registrations).
void RegisterParticleNodeReaders();
