/*
 * Takes each display unit from a splash picture through loading its project to moving and
 * rendering its show, and keeps the per-monitor settings in the registry. SelectUnit chooses the
 * UnitScene that drawing, loading, media events and device handling then work on through
 * m_currentScene, so it has to run before them. The flags splashShown and loaded in that scene
 * decide what a call to Draw does. ReleaseDeviceResources and ResetDeviceResources form a pair
 * around a device reset, while DestroyDeviceResources puts the unit back to its starting state.
 * Exceptions from loading, drawing and resetting end in EnterErrorMode instead of reaching the
 * caller.
 */
#include "app/ZererScreensaver.h"

#include "app/PlayerCensus.h"
#include "app/ResultCodes.h"
#include "app/Settings.h"
#include "archive/ArchiveText.h"
#include "archive/document/KR_DocResManager.h"
#include "archive/document/ResourceCache.h"
#include "render/RenderGlobals.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "scene/ProjectLoader.h"
#include "sound/DirectSoundOutput.h"
#include "sound/KR_AudioFile.h"
#include "sound/ShowMusic.h"

#include <evcode.h>

#include <algorithm>
#include <commctrl.h>
#include <cwchar>
#include <new>
#include <utility>

CZererScreensaver* TheApplication = nullptr;

namespace {

const wchar_t kKeyPath[] = L"Software\\Corvanesoft\\Velmora\\Screensaver\\";

// The result code of the exception being handled (call only inside a catch block): a ComResultError's own code,
// E_OUTOFMEMORY for an allocation that failed, `otherwise` for any other exception.
HRESULT CurrentExceptionResult(HRESULT otherwise)
{
    try {
        // The bare throw raises the exception in flight again, so that one set of handlers can
        // sort it by type. With no exception in flight it would end the process through
        // std::terminate.
        throw;
    } catch (const ComResultError& error) {
        return error.Result();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return otherwise;
    }
}

// The music settings read afresh and handed to the show's music.
MusicSettings RefreshMusicSettings()
{
    const MusicSettings settings = ReadMusicSettings(CurrentMusicSettings());
    SetMusicSettings(settings);
    return settings;
}

} // namespace

CZererScreensaver::CZererScreensaver()
{
    TheApplication = this;
    InitCommonControls();
    // The path is far shorter than 199 characters, so wcsncpy copies its terminator and fills the
    // rest of the 199 with zeros. A path of 199 characters or more would arrive without a
    // terminator.
    wcsncpy(m_keyPath, kKeyPath, 199);
    wcsncpy(SettingsKeyPath, kKeyPath, 199);
    wchar_t title[200] = {};
    // LoadStringW returns 0 when the string resource is missing, and m_title then keeps what it
    // held.
    if (LoadStringW(GetModuleHandleW(nullptr), 1000, title, 200) > 0)
        wcscpy(m_title, title);
    m_useDepthBuffer = 1;
}

CZererScreensaver::~CZererScreensaver()
{
    // The shows' sound layers go before the sound objects they play on.
    for (UnitScene& scene : m_scenes) {
        // Each show is torn down while its own document is the current one. The documents
        // themselves outlive this loop and go with m_scenes, after the destructor's body.
        if (scene.document)
            SetCurrentDocument(scene.document.get());
        scene.show.reset();
    }
    ReleaseMusicGraph();
    ReleaseDirectSound();
    // Another instance may have put itself into the global since; it stays reachable.
    if (TheApplication == this)
        TheApplication = nullptr;
}

void CZererScreensaver::LoadSettings()
{
    if (const RegKey key = OpenSettingsKey())
        ReadMonitorSettings(key.Get());
}

void CZererScreensaver::ReadMonitorSettings(HKEY key)
{
    m_allScreensSame = static_cast<int>(ReadSettingDword(key, L"AllScreensSame", static_cast<DWORD>(m_allScreensSame)));
    for (int m = 0; m < m_monitorCount; ++m) {
        // A monitor without a known adapter has an index outside the array and is passed over
        // before m_adapters is touched.
        int a = m_monitors[m].adapterIndex;
        if (a < 0 || a >= m_adapterCount)
            continue;
        AdapterInfo& adapter = *m_adapters[a];
        wchar_t name[32];
        ScreenKeyName(m, name);
        const RegKey screenKey = OpenSettingsSubkey(key, name);
        if (!screenKey)
            continue;
        HKEY screen = screenKey.Get();
        GUID stored = {};
        DWORD type = 0;
        DWORD size = sizeof stored;
        // A value that is missing, not binary or not exactly the size of a GUID counts as no
        // stored id. The reset also clears anything a failed query left in the buffer.
        if (RegQueryValueExW(screen, L"Adapter ID", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size) !=
                ERROR_SUCCESS ||
            type != REG_BINARY || size != sizeof stored)
            stored = GUID{};
        auto readFlag = [screen](const wchar_t* name, int& flag) {
            flag = static_cast<int>(ReadSettingDword(screen, name, static_cast<DWORD>(flag)));
        };
        // Leaving a screen black concerns the monitor, so it is read whichever adapter drives it
        // now.
        readFlag(L"Leave Black", adapter.leaveBlack);
        const GUID none = {};
        // The hardware flag and the display mode belong to the adapter they were saved for. They
        // are taken over when the stored id matches the present adapter or when no id was stored;
        // after a change of graphics card the record keeps its own values.
        if (IsEqualGUID(stored, adapter.identifier.DeviceIdentifier) || IsEqualGUID(stored, none)) {
            readFlag(L"Disable Hardware", adapter.disableHardware);
            adapter.savedWidth = ReadSettingDword(screen, L"Width", adapter.savedWidth);
            adapter.savedHeight = ReadSettingDword(screen, L"Height", adapter.savedHeight);
            adapter.savedFormat =
                static_cast<D3DFORMAT>(ReadSettingDword(screen, L"Format", static_cast<DWORD>(adapter.savedFormat)));
        }
    }
}

void CZererScreensaver::SaveSettings()
{
    const RegKey key = OpenSettingsKey();
    if (!key)
        return;
    WriteSettingDword(key.Get(), L"AllScreensSame", static_cast<DWORD>(m_allScreensSame));
    for (int m = 0; m < m_monitorCount; ++m) {
        int a = m_monitors[m].adapterIndex;
        if (a < 0 || a >= m_adapterCount)
            continue;
        const AdapterInfo& adapter = *m_adapters[a];
        wchar_t name[32];
        ScreenKeyName(m, name);
        const RegKey screenKey = OpenSettingsSubkey(key.Get(), name);
        if (!screenKey)
            continue;
        HKEY screen = screenKey.Get();
        WriteSettingDword(screen, L"Leave Black", static_cast<DWORD>(adapter.leaveBlack));
        WriteSettingDword(screen, L"Disable Hardware", static_cast<DWORD>(adapter.disableHardware));
        WriteSettingDword(screen, L"Width", adapter.savedWidth);
        WriteSettingDword(screen, L"Height", adapter.savedHeight);
        WriteSettingDword(screen, L"Format", static_cast<DWORD>(adapter.savedFormat));
        // The id goes beside the mode so that ReadMonitorSettings can tell whether the saved mode
        // still belongs to the adapter.
        WriteAdapterId(screen, adapter.identifier.DeviceIdentifier);
    }
}

HRESULT CZererScreensaver::AcceptDevice(const D3DCAPS9* caps, DWORD, D3DFORMAT adapterFormat)
{
    // A device needs both the environment bump-map texture operation and plain V8U8 textures, the
    // signed two-channel format that holds the offsets for it. Lacking either, it is turned down.
    if (!(caps->TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP))
        return E_FAIL;
    if (FAILED(m_d3d->CheckDeviceFormat(caps->AdapterOrdinal, caps->DeviceType, adapterFormat, 0, D3DRTYPE_TEXTURE,
                                        D3DFMT_V8U8)))
        return E_FAIL;
    return S_OK;
}

void CZererScreensaver::SelectUnit(int unit)
{
    // The upper bound is inclusive because m_scenes has MaxUnits + 1 entries. A number outside the
    // range leaves the earlier unit selected.
    if (unit < 0 || unit > MaxUnits)
        return;
    m_currentScene = &m_scenes[unit];
    PublishUnit(*m_currentScene, m_device);
}

void CZererScreensaver::OnMediaEvent(long code)
{
    if (!m_currentScene || !m_currentScene->show)
        return;
    // Reading the settings before the next track starts lets a change made during the last one
    // take effect. PlayNext receives every event code, not just this one.
    if (code == EC_COMPLETE)
        RefreshMusicSettings();
    PlayNext(code, m_currentScene->show->playList, m_currentScene->playPosition);
}

HRESULT CZererScreensaver::ReleaseDeviceResources()
{
    SilencePrimaryBuffer();
    PauseMusic();
    // Tells ResetDeviceResources that there is sound to resume; a reset without a release before
    // it leaves the music alone.
    m_soundPaused = true;
    if (m_currentScene && m_currentScene->show)
        m_currentScene->show->ReleaseDeviceResources();
    if (KR_DocResManager* document = CurrentDocument())
        document->ReleaseDeviceResources();
    return S_OK;
}

HRESULT CZererScreensaver::ResetDeviceResources()
{
    try {
        // DirectSound has to exist before the primary buffer can be resumed below.
        InitDirectSound(m_saverWindow);
        if (m_soundPaused) {
            const MusicSettings music = RefreshMusicSettings();
            ResumePrimaryBuffer(music.mute, music.volume);
            ResumeMusic();
            m_soundPaused = false;
        }
        if (m_currentScene && m_currentScene->show)
            m_currentScene->show->RestoreDeviceResources();
        else if (KR_DocResManager* document = CurrentDocument())
            document->ResetDeviceResources();
    } catch (...) {
        EnterErrorMode(D3DAPPERR_MEDIANOTFOUND);
        return D3DAPPERR_MEDIANOTFOUND;
    }
    return S_OK;
}

HRESULT CZererScreensaver::DestroyDeviceResources()
{
    if (!m_currentScene)
        return S_OK;
    UnitScene& scene = *m_currentScene;
    // With the project gone and both flags cleared, the next Draw begins at the splash again. The
    // loop count is cleared too, because it belongs to the show just dropped and Draw compares it
    // with the counter of the next one.
    scene.DropProject();
    scene.splash.ReleaseTexture();
    scene.splash.ReleaseVertexBuffer();
    scene.playPosition = 0;
    scene.loopsCounted = 0;
    scene.loaded = false;
    scene.splashShown = false;
    return S_OK;
}

HRESULT CZererScreensaver::Draw()
{
    if (!m_device || !m_currentScene)
        return S_OK;
    UnitScene& scene = *m_currentScene;
    // The first call draws the splash and sets splashShown, the second comes here and does nothing
    // but load, and from the third on the show moves and renders.
    if (scene.splashShown && !scene.loaded) {
        LoadUnit();
        return S_OK;
    }
    // A frame that throws puts the saver into the error mode; the scene it began is still ended.
    bool inScene = false;
    try {
        if (!scene.loaded) {
            DrawSplash();
        } else {
            // After a failed load the unit counts as loaded but has no show, so the frame is begun
            // and ended empty.
            if (scene.show) {
                scene.show->FrameMove(m_appTime);
                // The counter differs once per finished loop, so the census is not taken on each
                // frame. Only the first unit triggers it, which keeps several monitors from
                // publishing one each.
                if (scene.show->LoopsPlayed() != scene.loopsCounted) {
                    scene.loopsCounted = scene.show->LoopsPlayed();
                    if (&scene == &m_scenes[0])
                        PublishLoopCensus(scene.loopsCounted);
                }
            }
            // FrameMove runs before the scene is begun; if it throws, inScene is still false and
            // EndScene is not called.
            inScene = SUCCEEDED(m_device->BeginScene());
            if (inScene && scene.show)
                scene.show->Render();
        }
    } catch (...) {
        EnterErrorMode(CurrentExceptionResult(E_FAIL));
    }
    if (inScene)
        m_device->EndScene();
    return S_OK;
}

void CZererScreensaver::PublishLoopCensus(unsigned loop) const
{
    // Asking for a watcher first spares a run without one the device waits and the heap count.
    CensusWatcher watcher;
    if (!watcher.Present())
        return;
    for (int i = 0; i < m_unitCount; ++i)
        FinishDeviceWork(m_units[i].device, 2000);
    PlayerCensus census = TakeHeapCensus(loop);
    // The same index names a unit's device and its scene; the document pointer is null for a unit
    // that has no project loaded.
    for (int i = 0; i < m_unitCount; ++i)
        AddUnitCensus(census, m_units[i].device, m_scenes[i].document.get());
    watcher.Publish(census, 10000);
}

void CZererScreensaver::DrawSplash()
{
    UnitScene& scene = *m_currentScene;
    SafeRelease<IDirect3DTexture9> picture;
    LoadTextureResource(TexturedScreenQuad::SplashImageId, picture, false);
    scene.splash.BuildSplash(std::move(picture));
    scene.splash.SetAlpha(1.0f);
    // Returning here leaves splashShown false, so the next Draw tries the splash again instead of
    // going on to load.
    if (FAILED(m_device->BeginScene()))
        return;
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    scene.splash.Bind();
    m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    m_device->EndScene();
    scene.splashShown = true;
}

std::unique_ptr<KR_SlideShow_Light> CZererScreensaver::LoadShow(std::unique_ptr<KR_DocResManager>& document)
{
    return LoadProject(document);
}

void CZererScreensaver::LoadUnit()
{
    UnitScene& scene = *m_currentScene;
    // Set before the attempt, so that a project that fails to load is not tried again on every
    // frame.
    scene.loaded = true;
    try {
        scene.show = LoadShow(scene.document);
        KR_SlideShow_Light& show = *scene.show;
        // A slide's runtime objects are made when it is about to play (KR_SlideShow_Light::FrameMove), and the
        // picture position reaches its renderer then.
        // Tracks that cannot be played here (a network path without stored bytes) leave the play list.
        std::vector<KR_SafePtr<KR_AudioFile>>& playList = show.playList;
        // Empty entries go as well, and the remaining tracks keep their order. This has to happen
        // before playback starts, since playPosition refers to the shortened list.
        playList.erase(std::remove_if(playList.begin(), playList.end(),
                                      [](KR_SafePtr<KR_AudioFile>& track) { return !track || !track->MakePlayable(); }),
                       playList.end());
        const int position = static_cast<int>(CachedPicturePosition());
        for (KR_SafePtr<KR_SlideContainer>& slide : show.slides)
            slide->SetPictureMode(position);
        scene.playPosition = 0;
        const MusicSettings music = RefreshMusicSettings();
        // Passing the end-of-track code starts the first track the same way OnMediaEvent moves on
        // to a later one.
        PlayNext(EC_COMPLETE, playList, scene.playPosition);
        SetPrimaryVolume(music.mute, music.volume);
    } catch (...) {
        // Whatever failed, the unit keeps nothing of the project: its objects may be half made.
        const HRESULT code = CurrentExceptionResult(D3DAPPERR_MEDIANOTFOUND);
        scene.DropProject();
        EnterErrorMode(code);
    }
}
