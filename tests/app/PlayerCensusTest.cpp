// The census block's hand-over: the player fills the block a watcher made, then waits for the watcher to have taken
// its memory at that moment; without a watcher it does nothing.
#include <gtest/gtest.h>

#include "app/PlayerCensus.h"

#include <windows.h>

#include <thread>

namespace {

class WatcherBlock {
public:
    WatcherBlock()
    {
        wchar_t name[64];
        CensusBlockName(GetCurrentProcessId(), name);
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(CensusBlock), name);
        if (mapping_)
            block_ = static_cast<CensusBlock*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(CensusBlock)));
    }
    ~WatcherBlock()
    {
        if (block_)
            UnmapViewOfFile(block_);
        if (mapping_)
            CloseHandle(mapping_);
    }
    WatcherBlock(const WatcherBlock&) = delete;
    WatcherBlock& operator=(const WatcherBlock&) = delete;

    CensusBlock* operator->() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }

private:
    HANDLE mapping_ = nullptr;
    CensusBlock* block_ = nullptr;
};

TEST(PlayerCensus, APublishedCensusWaitsUntilTheWatcherHasTakenTheMemoryOfThatMoment)
{
    EXPECT_FALSE(CensusWatcher().Present()) << "no watcher, no block";

    WatcherBlock block;
    ASSERT_TRUE(block);
    CensusWatcher watcher;
    ASSERT_TRUE(watcher.Present());
    PlayerCensus census = TakeHeapCensus(3);
    census[CensusCount::Effects] = 7;

    // The watcher sees the loop, reads the census, and only later says it has measured.
    volatile LONG publishedReturned = 0;
    std::uint32_t seenEffects = 0;
    bool returnedBeforeMeasured = false;
    std::thread watching([&] {
        while (block->loop != 3)
            Sleep(1);
        seenEffects = block->census[CensusCount::Effects];
        Sleep(50);
        returnedBeforeMeasured = publishedReturned != 0;
        InterlockedExchange(&block->measured, 3);
    });
    watcher.Publish(census, 60000);
    InterlockedExchange(&publishedReturned, 1);
    watching.join();
    EXPECT_FALSE(returnedBeforeMeasured) << "the player went on before the watcher had measured";
    EXPECT_EQ(block->measured, 3);
    EXPECT_EQ(seenEffects, 7u);

    // A watcher that never answers holds the player only for the time given.
    census.loop = 4;
    watcher.Publish(census, 20);
    EXPECT_EQ(block->loop, 4);
    EXPECT_EQ(block->measured, 3);
}

} // namespace
