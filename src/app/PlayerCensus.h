#pragma once
// What the player holds, counted by itself: its C++ heap, the references on its devices (each device itself and
// every object made on it that lives) and what its document stores and resource caches keep. A watching program
// (bench/soak) asks for it by creating the shared block named after the player's process; at the end of each loop
// of the show, when the block exists, the player lets its devices finish their work, fills the block and waits for
// the watcher to take its memory at that still moment; without the block it does nothing.
#include <windows.h>
#include <d3d9.h>

#include <cstdint>

class KR_DocResManager;

enum class CensusCount : int {
    HeapBytes,
    HeapBlocks,
    PoolBlocks, // the small records' pool (archive/BlockPool.h): its live blocks
    DeviceReferences,
    PictureTextures, // the store's picture and frame textures
    FrameTextures,
    Meshes, // the store's meshes, effects, GUID textures and target sets
    Effects,
    GuidTextures,
    TargetSets,
    LossObjects,   // device-loss objects registered with the store
    StoreEntries,  // entries of the store's maps, filled or not
    CacheTextures, // the resource cache's builtin, file, module and path textures
    CacheMeshes,
    CacheModules,
    TempSoundFiles,
    Count
};

struct PlayerCensus {
    std::uint32_t loop = 0; // loops of the show played when it was taken
    std::uint32_t counts[static_cast<int>(CensusCount::Count)] = {};

    std::uint32_t& operator[](CensusCount count) { return counts[static_cast<int>(count)]; }
    std::uint32_t operator[](CensusCount count) const { return counts[static_cast<int>(count)]; }
};

// "heap_bytes", "device_references", ...: the name a report gives a count.
const char* CensusCountName(CensusCount count);

// Adds the counts of one unit: its device (null: none) and its document store (null: none). The heap is counted
// by TakeHeapCensus, once for the process.
void AddUnitCensus(PlayerCensus& census, IDirect3DDevice9* device, const KR_DocResManager* document);
// The heap's blocks and bytes and the temporary sound files, into a new census of the loop.
PlayerCensus TakeHeapCensus(std::uint32_t loop);

// The shared block: the census, then the loop it was taken at (0 until the first), written last; and the loop
// whose memory the watcher has finished taking, which it writes.
struct CensusBlock {
    volatile LONG loop;
    PlayerCensus census;
    volatile LONG measured;
};

// L"Local\\VelmoraCensus.<process id>".
void CensusBlockName(DWORD processId, wchar_t (&name)[64]);

// This process's block, open while it lives when a watcher made it.
class CensusWatcher {
public:
    CensusWatcher();
    ~CensusWatcher();
    CensusWatcher(const CensusWatcher&) = delete;
    CensusWatcher& operator=(const CensusWatcher&) = delete;

    bool Present() const { return m_block != nullptr; }
    // Fills the block, then waits (up to the time) for the watcher to have taken the process's memory at this
    // moment; allocates nothing.
    void Publish(const PlayerCensus& census, DWORD waitMilliseconds);

private:
    HANDLE m_mapping = nullptr;
    CensusBlock* m_block = nullptr;
};

// Waits (up to the time) until the device has carried out every call made on it so far.
void FinishDeviceWork(IDirect3DDevice9* device, DWORD waitMilliseconds);
