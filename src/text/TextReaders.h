#pragma once
// Reader registrations of the text layers.
void RegisterTextReaders();
