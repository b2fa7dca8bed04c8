#pragma once
// Readers of the node-system layer (layer registry) and its nodes (item registry) (part of the start-up registrations).
void RegisterParticleNodeReaders();
