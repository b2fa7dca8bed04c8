/*
 * Counts what the process and its units hold and passes the result to a watching process through
 * named shared memory. TakeHeapCensus starts a census with the process-wide numbers, and
 * AddUnitCensus adds one unit's device and document to it, so calls for several units sum up.
 * CensusWatcher opens the block if it exists, and Publish fills it and waits for the answer.
 * FinishDeviceWork lets a device catch up with its calls. Both waits end at a time limit, so a
 * silent watcher or a slow device can't hold the caller for good.
 */
#include "app/PlayerCensus.h"

#include "archive/BlockPool.h"
#include "archive/HeapCount.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/document/ResourceCache.h"
#include "sound/TempSoundFile.h"

#include <d3d9.h>

#include <cwchar>

namespace {

const char* const kNames[] = {"heap_bytes",       "heap_blocks",    "pool_blocks",   "device_references",
                              "picture_textures", "frame_textures", "meshes",        "effects",
                              "guid_textures",    "target_sets",    "loss_objects",  "store_entries",
                              "cache_textures",   "cache_meshes",   "cache_modules", "temp_sound_files"};
// This checks only the number of names; their order must follow CensusCount by hand, because
// CensusCountName uses the enum value as the index.
static_assert(sizeof kNames / sizeof kNames[0] == static_cast<int>(CensusCount::Count));

// Counts the textures that are set and passes over empty places in the container.
template <class Textures>
std::uint32_t Made(const Textures& textures)
{
    std::uint32_t count = 0;
    for (const auto& texture : textures)
        count += texture ? 1 : 0;
    return count;
}

std::uint32_t Size(std::size_t size)
{
    return static_cast<std::uint32_t>(size);
}

// Every count is added to, not assigned, so that the stores of several units can go into one
// census.
void AddStore(PlayerCensus& census, const KR_DocResManager& store)
{
    for (const auto& [key, picture] : store.pictureRecords)
        census[CensusCount::PictureTextures] += Made(picture.textures);
    for (const auto& [key, frames] : store.frameRecords)
        census[CensusCount::FrameTextures] += Made(frames.textures);
    census[CensusCount::Meshes] += Size(store.meshes.size());
    census[CensusCount::Effects] += Size(store.effects.size());
    for (const auto& [key, texture] : store.guidTextures)
        census[CensusCount::GuidTextures] += texture ? 1 : 0;
    census[CensusCount::TargetSets] += Size(store.targetSets.size());
    census[CensusCount::LossObjects] += Size(store.losableObjects.size());
    census[CensusCount::StoreEntries] +=
        Size(store.pictureRecords.size() + store.frameRecords.size() + store.frameLists.size() +
             store.storedResources.size() + store.guidTextures.size() + store.savedEffects.size() +
             store.savedImages.size() + store.savedGuidPictures.size());
    // The cache is optional; without one its three counts stay as they were.
    if (const ResourceCache* cache = store.resourceCache.get()) {
        census[CensusCount::CacheTextures] += Size(cache->builtinTextures.size() + cache->fileTextures.size() +
                                                   cache->moduleTextures.size() + cache->pathTextures.size());
        for (const auto& [id, list] : cache->meshLists)
            census[CensusCount::CacheMeshes] += Size(list.size());
        census[CensusCount::CacheModules] += Size(cache->modules.size());
    }
}

} // namespace

const char* CensusCountName(CensusCount count)
{
    const int index = static_cast<int>(count);
    // Count itself and values out of range give "?" instead of reading past the table.
    return index >= 0 && index < static_cast<int>(CensusCount::Count) ? kNames[index] : "?";
}

PlayerCensus TakeHeapCensus(std::uint32_t loop)
{
    PlayerCensus census;
    census.loop = loop;
    const HeapCount heap = HeapCounting::Now();
    census[CensusCount::HeapBytes] = Size(heap.bytes);
    census[CensusCount::HeapBlocks] = Size(heap.blocks);
    census[CensusCount::PoolBlocks] = Size(BlockPool::LiveBlocks());
    census[CensusCount::TempSoundFiles] = Size(TempSoundFileCount());
    return census;
}

void AddUnitCensus(PlayerCensus& census, IDirect3DDevice9* device, const KR_DocResManager* document)
{
    if (device) {
        // The count before this call's own reference.
        census[CensusCount::DeviceReferences] += device->AddRef() - 1;
        device->Release();
    }
    if (document)
        AddStore(census, *document);
}

// The watcher must build the same name. The fixed part has 20 characters and a process id at most
// 10 digits, so 64 is enough.
void CensusBlockName(DWORD processId, wchar_t (&name)[64])
{
    std::swprintf(name, 64, L"Local\\VelmoraCensus.%lu", static_cast<unsigned long>(processId));
}

CensusWatcher::CensusWatcher()
{
    wchar_t name[64];
    CensusBlockName(GetCurrentProcessId(), name);
    // The mapping is opened, not created: without a watcher the handle and m_block stay null, and
    // Publish returns at once.
    m_mapping = OpenFileMappingW(FILE_MAP_WRITE | FILE_MAP_READ, FALSE, name);
    if (m_mapping)
        m_block = static_cast<CensusBlock*>(MapViewOfFile(m_mapping, FILE_MAP_WRITE | FILE_MAP_READ, 0, 0,
                                                          sizeof(CensusBlock)));
}

CensusWatcher::~CensusWatcher()
{
    if (m_block)
        UnmapViewOfFile(m_block);
    if (m_mapping)
        CloseHandle(m_mapping);
}

void CensusWatcher::Publish(const PlayerCensus& census, DWORD waitMilliseconds)
{
    if (!m_block)
        return;
    m_block->census = census;
    // The loop number is written after the census, and the interlocked write keeps that order, so
    // a watcher that sees the new number finds the counts complete.
    InterlockedExchange(&m_block->loop, static_cast<LONG>(census.loop));
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to 0.
    while (m_block->measured != static_cast<LONG>(census.loop) && GetTickCount() - start < waitMilliseconds)
        Sleep(5);
}

void FinishDeviceWork(IDirect3DDevice9* device, DWORD waitMilliseconds)
{
    IDirect3DQuery9* query = nullptr;
    if (!device || FAILED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)))
        return;
    if (SUCCEEDED(query->Issue(D3DISSUE_END))) {
        const DWORD start = GetTickCount();
        // S_FALSE means the device is still working; success or an error ends the wait. The flush
        // flag sends queued calls to the device, without which the event might not be reached.
        while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE && GetTickCount() - start < waitMilliseconds)
            Sleep(1);
    }
    query->Release();
}
