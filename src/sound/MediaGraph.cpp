#include "sound/MediaGraph.h"

#include "archive/NetworkNameGate.h"
#include "sound/SoundFileTypes.h"
#include "sound/TempSoundFile.h"

#include <algorithm>
#include <utility>

namespace {

// Most filters a graph holds at once; more are left in place (a graph of one track has about four).
constexpr int kMaxFilters = 32;

// The classes and names of the filters the last render in the process ran a source through: a new graph makes its
// chain from them instead of rendering.
struct ChainFilter {
    CLSID type;
    std::wstring name;
};
std::vector<ChainFilter> g_renderedChain;

// Takes every filter of the graph out except the `keptCount` filters kept.
void RemoveFiltersBut(IGraphBuilder* graph, IBaseFilter* const* kept, int keptCount)
{
    IBaseFilter* filters[kMaxFilters];
    int count = 0;
    SafeRelease<IEnumFilters> list;
    if (SUCCEEDED(graph->EnumFilters(list.Out())) && list) {
        IBaseFilter* filter = nullptr;
        while (count < kMaxFilters && list->Next(1, &filter, nullptr) == S_OK)
            filters[count++] = filter;
    }
    for (int i = 0; i < count; ++i) {
        if (std::find(kept, kept + keptCount, filters[i]) == kept + keptCount)
            graph->RemoveFilter(filters[i]);
        filters[i]->Release();
    }
}

// Breaks every connection of the filter by taking it out of the graph and putting it back under its name; the
// graph's reference goes with the removal, so a reference of its own keeps it alive meanwhile.
void Disconnect(IGraphBuilder* graph, IBaseFilter* filter)
{
    const SafeRelease<IBaseFilter> kept = SafeRelease<IBaseFilter>::Share(filter);
    FILTER_INFO info = {};
    if (SUCCEEDED(kept->QueryFilterInfo(&info))) {
        const SafeRelease<IFilterGraph> owner(info.pGraph); // QueryFilterInfo adds a reference to the graph
        graph->RemoveFilter(kept.Get());
        graph->AddFilter(kept.Get(), info.achName);
    }
}

// Calls `visit` with each of the filter's pins of the direction that is connected, or free, as asked, until it
// answers false.
template <class Visit>
void VisitPins(IBaseFilter* filter, PIN_DIRECTION direction, bool connected, Visit visit)
{
    SafeRelease<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Out())) || !pins)
        return;
    for (SafeRelease<IPin> pin; pins->Next(1, pin.Out(), nullptr) == S_OK;) {
        PIN_DIRECTION own = PINDIR_INPUT;
        SafeRelease<IPin> peer;
        if (SUCCEEDED(pin->QueryDirection(&own)) && own == direction &&
            (SUCCEEDED(pin->ConnectedTo(peer.Out())) && peer) == connected && !visit(pin))
            return;
    }
}

SafeRelease<IPin> FirstFreePin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    SafeRelease<IPin> found;
    VisitPins(filter, direction, false, [&](const SafeRelease<IPin>& pin) {
        found = pin;
        return false;
    });
    return found;
}

// The filters the stream from the pin runs through, in order, when it runs through one filter after another to
// its end; empty when it branches or is not connected.
std::vector<SafeRelease<IBaseFilter>> FiltersDownstream(IPin* output)
{
    std::vector<SafeRelease<IBaseFilter>> chain;
    SafeRelease<IPin> out = SafeRelease<IPin>::Share(output);
    while (out && chain.size() < static_cast<size_t>(kMaxFilters)) {
        SafeRelease<IPin> in;
        PIN_INFO info = {};
        if (FAILED(out->ConnectedTo(in.Out())) || !in || FAILED(in->QueryPinInfo(&info)) || !info.pFilter)
            return {};
        chain.emplace_back(info.pFilter); // QueryPinInfo adds a reference to the filter
        int outputs = 0;
        out.Release();
        VisitPins(chain.back().Get(), PINDIR_OUTPUT, true, [&](const SafeRelease<IPin>& pin) {
            out = pin;
            return ++outputs < 2;
        });
        if (outputs > 1)
            return {};
    }
    return chain;
}

// The path a graph opens for a sound file: the player's own temporary copy as it is, any other name as the gate
// hands it back; empty, for a missing sound, when the name is of no audio type or is refused.
std::wstring SourcePath(const std::wstring& name)
{
    if (!IsAudioFileName(name))
        return std::wstring();
    return IsTempSoundFile(name) ? name : LocalPath(name);
}

} // namespace

bool MediaGraph::Create(HWND window, UINT message)
{
    if (!m_comThread) {
        // S_FALSE (already initialised on this thread) is undone as well; a thread of another apartment is not.
        if (SUCCEEDED(CoInitialize(nullptr)))
            m_comThread = GetCurrentThreadId();
    }
    if (!graph && FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                          IID_IGraphBuilder, reinterpret_cast<void**>(graph.Out()))))
        return false;
    if (!control && FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control.Out()))))
        return false;
    if (!seeking && FAILED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking.Out()))))
        return false;
    if (!events && FAILED(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(events.Out()))))
        return false;
    if (!audio && FAILED(graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(audio.Out()))))
        return false;
    return SUCCEEDED(events->SetNotifyWindow(reinterpret_cast<OAHWND>(window), message, 0));
}

void MediaGraph::Release()
{
    if (control)
        control->Stop();
    if (events)
        events->SetNotifyWindow(0, 0, 0);
    chain.clear();
    source.Release();
    audio.Release();
    events.Release();
    seeking.Release();
    control.Release();
    graph.Release();
    if (m_comThread == GetCurrentThreadId()) {
        CoUninitialize();
        m_comThread = 0;
    }
}

bool MediaGraph::PlaySource(const std::wstring& path)
{
    const std::wstring file = SourcePath(path);
    if (!graph || file.empty())
        return false;
    SafeRelease<IBaseFilter> added;
    if (FAILED(graph->AddSourceFilter(file.c_str(), path.c_str(), added.Out())) || !added)
        return false;
    source = std::move(added);
    return RenderSourceAndRun();
}

bool MediaGraph::RenderSourceAndRun()
{
    if (!graph || !control || !source)
        return false;
    SafeRelease<IPin> pin;
    if (FAILED(source->FindPin(L"Output", pin.Out())) || !pin)
        return false;
    control->Stop();

    // An earlier track's source (and the file it holds open) leaves the graph; the chain a render built stays,
    // and the source is connected through it pin to pin.
    IBaseFilter* kept[kMaxFilters + 1] = {source.Get()};
    int keptCount = 1;
    for (const SafeRelease<IBaseFilter>& filter : chain)
        kept[keptCount++] = filter.Get();
    RemoveFiltersBut(graph.Get(), kept, keptCount);
    // A new graph makes its chain of the filters the last render in the process used.
    if ((!chain.empty() || MakeChain()) && ConnectThroughChain(pin.Get())) {
        Rewind();
        return true;
    }

    // Otherwise the chain is built afresh from the source alone.
    chain.clear();
    RemoveFiltersBut(graph.Get(), kept, 1);
    Disconnect(graph.Get(), source.Get());
    if (FAILED(graph->Render(pin.Get())))
        return false;
    chain = FiltersDownstream(pin.Get());
    RememberChain();
    Rewind();
    return true;
}

bool MediaGraph::MakeChain()
{
    for (const ChainFilter& made : g_renderedChain) {
        SafeRelease<IBaseFilter> filter;
        if (FAILED(CoCreateInstance(made.type, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(filter.Out()))) ||
            FAILED(graph->AddFilter(filter.Get(), made.name.c_str())))
            return false;
        chain.push_back(std::move(filter));
    }
    return !chain.empty();
}

void MediaGraph::RememberChain() const
{
    std::vector<ChainFilter> made;
    for (const SafeRelease<IBaseFilter>& filter : chain) {
        ChainFilter entry = {};
        FILTER_INFO info = {};
        if (FAILED(filter->GetClassID(&entry.type)) || FAILED(filter->QueryFilterInfo(&info)))
            return;
        const SafeRelease<IFilterGraph> owner(info.pGraph); // QueryFilterInfo adds a reference to the graph
        entry.name = info.achName;
        made.push_back(std::move(entry));
    }
    g_renderedChain = std::move(made);
}

bool MediaGraph::ConnectThroughChain(IPin* output)
{
    if (chain.empty())
        return false;
    Disconnect(graph.Get(), source.Get());
    for (const SafeRelease<IBaseFilter>& filter : chain)
        Disconnect(graph.Get(), filter.Get());
    SafeRelease<IPin> out = SafeRelease<IPin>::Share(output);
    for (size_t i = 0; i < chain.size(); ++i) {
        const SafeRelease<IPin> in = FirstFreePin(chain[i].Get(), PINDIR_INPUT);
        if (!out || !in || FAILED(graph->ConnectDirect(out.Get(), in.Get(), nullptr)))
            return false;
        // A parser makes its output pins as its input connects.
        if (i + 1 < chain.size())
            out = FirstFreePin(chain[i].Get(), PINDIR_OUTPUT);
    }
    return true;
}

bool MediaGraph::RenderFileAndRun(const std::wstring& path)
{
    if (control)
        control->Stop();
    const std::wstring file = SourcePath(path);
    if (!graph || file.empty() || FAILED(graph->RenderFile(file.c_str(), nullptr)))
        return false;
    return control && SUCCEEDED(control->Run());
}

void MediaGraph::Stop()
{
    if (control)
        control->Stop();
}

void MediaGraph::Rewind()
{
    if (!control)
        return;
    if (seeking) {
        LONGLONG zero = 0;
        seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    control->Run();
}

OAFilterState MediaGraph::State(DWORD timeoutMs) const
{
    OAFilterState state = State_Stopped;
    if (control)
        control->GetState(static_cast<LONG>(timeoutMs), &state);
    return state;
}

LONGLONG MediaGraph::Duration() const
{
    LONGLONG duration = 0;
    if (!seeking || FAILED(seeking->GetDuration(&duration)))
        return 0;
    return duration;
}

bool MediaGraph::AtEnd() const
{
    LONGLONG current = 0, stop = 0;
    if (!seeking || FAILED(seeking->GetPositions(&current, &stop)))
        return false;
    return current >= stop;
}
