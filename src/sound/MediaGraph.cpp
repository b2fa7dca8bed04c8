#include "sound/MediaGraph.h"

namespace {

template <class T>
void ReleaseAndNull(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Most filters a graph holds at once; more are left in place (a graph of one track has about four).
constexpr int kMaxFilters = 32;

} // namespace

bool MediaGraph::Create(HWND window, UINT message)
{
    CoInitialize(nullptr);
    if (!graph && FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                          IID_IGraphBuilder, reinterpret_cast<void**>(&graph))))
        return false;
    if (!control && FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))))
        return false;
    if (!seeking && FAILED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking))))
        return false;
    if (!events && FAILED(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events))))
        return false;
    if (!audio && FAILED(graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio))))
        return false;
    return SUCCEEDED(events->SetNotifyWindow(reinterpret_cast<OAHWND>(window), message, 0));
}

void MediaGraph::Release()
{
    if (control)
        control->Stop();
    if (events)
        events->SetNotifyWindow(0, 0, 0);
    ReleaseAndNull(source);
    ReleaseAndNull(audio);
    ReleaseAndNull(events);
    ReleaseAndNull(seeking);
    ReleaseAndNull(control);
    ReleaseAndNull(graph);
}

bool MediaGraph::PlaySource(const std::wstring& path)
{
    if (!graph)
        return false;
    IBaseFilter* added = nullptr;
    if (FAILED(graph->AddSourceFilter(path.c_str(), path.c_str(), &added)) || !added)
        return false;
    ReleaseAndNull(source);
    source = added;
    return RenderSourceAndRun();
}

bool MediaGraph::RenderSourceAndRun()
{
    if (!graph || !control || !source)
        return false;
    IPin* pin = nullptr;
    if (FAILED(source->FindPin(L"Output", &pin)) || !pin)
        return false;
    control->Stop();

    // Take out every filter but the source: the chain is built afresh, and an earlier track's filters (and the
    // file its source holds open) do not pile up in the graph.
    IBaseFilter* filters[kMaxFilters];
    int count = 0;
    IEnumFilters* list = nullptr;
    if (SUCCEEDED(graph->EnumFilters(&list)) && list) {
        IBaseFilter* filter = nullptr;
        while (count < kMaxFilters && list->Next(1, &filter, nullptr) == S_OK)
            filters[count++] = filter;
        list->Release();
    }
    for (int i = 0; i < count; ++i) {
        if (filters[i] != source)
            graph->RemoveFilter(filters[i]);
        filters[i]->Release();
    }
    source->AddRef();   // disconnect the source's pins by taking it out and putting it back under its name
    FILTER_INFO info = {};
    if (SUCCEEDED(source->QueryFilterInfo(&info))) {
        if (info.pGraph)
            info.pGraph->Release();
        graph->RemoveFilter(source);
        graph->AddFilter(source, info.achName);
    }
    source->Release();

    const HRESULT rendered = graph->Render(pin);
    pin->Release();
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
