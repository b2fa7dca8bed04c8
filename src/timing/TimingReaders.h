#pragma once
// Reader registrations of the timing folder: the timeline family.
void RegisterTimingReaders();
