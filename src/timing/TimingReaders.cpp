/*
 * Registers four timeline classes by name; ZEL_SmartTiming creates its default timelines by the
 * same strings, and stored block headers carry them, so a renamed entry must be changed in those
 * places too.
 */
#include "timing/TimingReaders.h"

#include "archive/IOF_Readers.h"
#include "timing/ZEL_DependedTimeLine.h"
#include "timing/ZEL_ManualTimeLine.h"
#include "timing/ZEL_RandomTimeLine.h"
#include "timing/ZEL_Timing.h"

// In the order of kClassRegistrations.
void RegisterTimingReaders()
{
    FamilyRegistry<ZEL_Timing>& registry = TimingReaderRegistry();
    RegisterFamilyClass<ZEL_ContinuesTimeLine>(registry, L"ZEL_ContinuesTimeLine");
    RegisterFamilyClass<ZEL_DependedTimeLine>(registry, L"ZEL_DependedTimeLine");
    RegisterFamilyClass<ZEL_ManualTimeLine>(registry, L"ZEL_ManualTimeLine");
    RegisterFamilyClass<ZEL_RandomTimeLine>(registry, L"ZEL_RandomTimeLine");
}
