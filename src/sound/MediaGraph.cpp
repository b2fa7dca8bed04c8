#include "sound/MediaGraph.h"

#include <utility>

namespace {

// Most filters a graph holds at once; more are left in place (a graph of one track has about four).
constexpr int kMaxFilters = 32;

} // namespace

bool MediaGraph::Create(HWND window, UINT message)
{
    CoInitialize(nullptr);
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
    source.Release();
    audio.Release();
    events.Release();
    seeking.Release();
    control.Release();
    graph.Release();
}

bool MediaGraph::PlaySource(const std::wstring& path)
{
    if (!graph)
        return false;
    SafeRelease<IBaseFilter> added;
    if (FAILED(graph->AddSourceFilter(path.c_str(), path.c_str(), added.Out())) || !added)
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

    // Take out every filter but the source: the chain is built afresh, and an earlier track's filters (and the
    // file its source holds open) do not pile up in the graph.
    IBaseFilter* filters[kMaxFilters];
    int count = 0;
    SafeRelease<IEnumFilters> list;
    if (SUCCEEDED(graph->EnumFilters(list.Out())) && list) {
        IBaseFilter* filter = nullptr;
        while (count < kMaxFilters && list->Next(1, &filter, nullptr) == S_OK)
            filters[count++] = filter;
    }
    for (int i = 0; i < count; ++i) {
        if (filters[i] != source.Get())
            graph->RemoveFilter(filters[i]);
        filters[i]->Release();
    }
    // Disconnect the source's pins by taking it out and putting it back under its name; the graph's reference
    // goes with the removal, so a reference of its own keeps it alive meanwhile.
    const SafeRelease<IBaseFilter> kept = source;
    FILTER_INFO info = {};
    if (SUCCEEDED(kept->QueryFilterInfo(&info))) {
        const SafeRelease<IFilterGraph> owner(info.pGraph); // QueryFilterInfo adds a reference to the graph
        graph->RemoveFilter(kept.Get());
        graph->AddFilter(kept.Get(), info.achName);
    }

    const HRESULT rendered = graph->Render(pin.Get());
    if (FAILED(rendered))
        return false;
    Rewind();
    return true;
}

bool MediaGraph::RenderFileAndRun(const std::wstring& path)
{
    if (control)
        control->Stop();
    if (!graph || FAILED(graph->RenderFile(path.c_str(), nullptr)))
        return false;
    Duration();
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
