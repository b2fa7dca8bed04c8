#pragma once
// Reader registrations of the sprite swarms and 3D layers.
void RegisterObjectReaders();
