#pragma once
// Readers of the tree engines' parts under the item registry: geometries, geometry emitters, physics and
// particle-system effects (part of the start-up registrations).
void RegisterParticlePartsReaders();
