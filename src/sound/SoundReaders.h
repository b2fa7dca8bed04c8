#pragma once
// Reader registrations of the sound folder: the two sound layers.
void RegisterSoundReaders();
