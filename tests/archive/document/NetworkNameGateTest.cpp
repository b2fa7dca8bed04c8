// The gate for network names (archive/NetworkNameGate.h) as every opener meets it. Each opener of a file, module or
// folder that a project names is given each spelling of a network name whose file Wine would serve from the prefix's
// dosdevices/unc folder: it answers as for a missing file, the gate refused the name, and none of the names the
// process hands to the file system meanwhile leads to the share. Given the same file by its local names, each opener
// still opens it.
#include "DocStoreTestSupport.h"

#include "archive/document/KR_DocResManager.h"
#include "archive/NetworkNameGate.h"
#include "archive/ResourceBuffer.h"
#include "archive/document/ResourceCache.h"
#include "archive/ResourceModule.h"
#include "archive/document/WicPictureLoader.h"
#include "sound/KR_AudioFile.h"
#include "sound/KR_MP3_Constructor.h"
#include "sound/MediaGraph.h"
#include "sound/ShowMusic.h"
#include "sound/TempSoundFile.h"
#include "support/FileCallRecorder.h"
#include "support/PlantedShare.h"
#include "support/TestWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <sstream>

using docstoretest::DocumentTest;
using testsupport::FileCallRecorder;

namespace {

constexpr const wchar_t* kHost = L"velmora-gate-table";
// A drive letter that the drive-type seam makes a mapped share; nothing is mapped there.
constexpr wchar_t kMappedDrive = L'Q';

std::string Text(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The share's copy of a fixture has a name of its own, so that a bare module name finds it nowhere else.
std::wstring SharedLeaf(const std::wstring& fixture)
{
    return L"shared_" + fixture.substr(fixture.find_last_of(L'\\') + 1);
}

std::atomic<int> g_refused{0};

void CountRefusals(const std::wstring&, bool refused)
{
    if (refused)
        ++g_refused;
}

UINT WINAPI MappedDriveType(const wchar_t* root)
{
    return (root[0] & ~0x20) == kMappedDrive ? DRIVE_REMOTE : GetDriveTypeW(root);
}

// A network spelling of a file of the share; `marker` is what every system name leading there holds.
struct NetworkForm {
    const char* what;
    std::function<std::wstring(const std::wstring& file)> name;
    std::wstring marker;
    bool fromShareFolder = false; // relative to a current folder on the share
};

// `folder`: the share's folder by its local path.
std::vector<NetworkForm> NetworkForms(const std::wstring& folder)
{
    const std::wstring host = kHost, share = L"share";
    const std::wstring unc = host + L"\\" + share + L"\\";
    const std::wstring mapped = std::wstring(1, kMappedDrive) + L":";
    return {
        {"\\\\host\\share", [=](const std::wstring& f) { return L"\\\\" + unc + f; }, host},
        {"//host/share", [=](const std::wstring& f) { return L"//" + host + L"/" + share + L"/" + f; }, host},
        {"mixed slashes", [=](const std::wstring& f) { return L"\\/" + host + L"\\" + share + L"/" + f; }, host},
        {"\\\\?\\UNC\\", [=](const std::wstring& f) { return L"\\\\?\\UNC\\" + unc + f; }, host},
        {"\\??\\UNC\\", [=](const std::wstring& f) { return L"\\??\\UNC\\" + unc + f; }, host},
        {"\\\\.\\UNC\\", [=](const std::wstring& f) { return L"\\\\.\\UNC\\" + unc + f; }, host},
        {"\\\\.\\ before a drive path", [=](const std::wstring& f) { return L"\\\\.\\" + folder + f; }, host},
        {"file URL", [=](const std::wstring& f) { return L"file://" + host + L"/" + share + L"/" + f; }, host},
        {"relative, current folder on the share", [](const std::wstring& f) { return f; }, host, true},
        {"mapped remote drive", [=](const std::wstring& f) { return mapped + L"\\" + f; }, L"\\??\\" + mapped},
    };
}

// An opener and the fixture it opens (a full local path): the outcome of one call as text, so that calls compare.
struct Opener {
    const char* what;
    std::wstring fixture;
    std::function<std::string(const std::wstring& name)> outcome;
};

std::string Describe(const TextureInfo& info)
{
    std::ostringstream text;
    text << (info.texture ? "texture " : "no texture ") << info.width << "x" << info.height;
    if (info.texture)
        text << " " << std::hex << (resourcetest::FirstPixel(info.texture.Get()) & 0xFFFFFF);
    return text.str();
}

std::string Describe(const void* bytes, std::size_t size)
{
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * 16777619u;
    std::ostringstream text;
    text << size << " bytes " << std::hex << hash;
    return text.str();
}

std::string Describe(const ImageFrameList& frames)
{
    return std::to_string(frames.size()) + " frames, first " +
           (frames.empty() ? std::string("none") : Describe(frames.front().Data(), frames.front().size));
}

std::string Describe(const MeshBuffers& mesh)
{
    return std::to_string(mesh.vertexCount) + " vertices";
}

// A document store of its own for one call, current while it lives.
template <class Body>
std::string InDocument(Body body)
{
    KR_DocResManager* const before = CurrentDocument();
    std::string outcome;
    {
        KR_DocResManager document;
        SetCurrentDocument(&document);
        outcome = body(document);
        SetCurrentDocument(before);
    }
    ResourceCache::MakeCurrent(before ? before->resourceCache.get() : nullptr);
    return outcome;
}

// A resource cache of its own for one call; the current cache stays current.
template <class Body>
std::string InCache(Body body)
{
    ResourceCache* const before = ResourceCache::Current();
    std::string outcome;
    {
        ResourceCache cache;
        outcome = body(cache);
    }
    ResourceCache::MakeCurrent(before);
    return outcome;
}

std::string Flag(bool set, const char* what)
{
    return set ? what : "-";
}

std::vector<Opener> Openers()
{
    const std::wstring module = testsupport::ProgramDir() + docstoretest::FixtureModule;
    const std::wstring picture = testsupport::FixturePath(L"resources\\blue_8x4.png");
    const std::wstring mesh = testsupport::FixturePath(L"resources\\quad.x");
    const std::wstring mp3 = testsupport::FixturePath(L"tone.mp3");
    using Name = const std::wstring&;
    return {
        // Resource modules by name, and their search.
        {"LoadResourceModule", module,
         [](Name n) {
             const ResourceBytes bytes = FindResourceBytes(LoadResourceModule(n), 5, QrnResourceType);
             return Describe(bytes.data, bytes.size);
         }},
        {"FindModuleFile", module, [](Name n) { return Flag(!FindModuleFile(n).empty(), "found"); }},
        {"StoredResource::LoadBytes", module,
         [](Name n) {
             StoredResource record(5, n);
             record.LoadBytes();
             return Describe(record.Data(), record.Size());
         }},
        {"ResourceCache::LoadTexture of a module record", module,
         [](Name n) {
             return InCache([&](ResourceCache& c) { return Describe(c.LoadTexture(StoredResource(5, n))); });
         }},
        {"ResourceCache::LoadMesh of a module record", module,
         [](Name n) {
             return InCache([&](ResourceCache& c) { return Describe(c.LoadMesh(StoredResource(30, n), 32)); });
         }},
        {"KR_DocResManager::GetImageTexture of a module link", module,
         [](Name n) {
             return InDocument(
                 [&](KR_DocResManager& d) { return Describe(d.GetImageTexture(KR_FileLink3(5, n)).GetTextureInfo()); });
         }},
        {"KR_DocResManager::GetResourcePackTextures", module,
         [](Name n) {
             return InDocument([&](KR_DocResManager& d) {
                 const PictureTextures& pack = d.GetResourcePackTextures(KR_FileLink3(10, n));
                 return std::to_string(pack.textures.size()) + " textures, " + Describe(pack.GetTextureInfo());
             });
         }},
        {"KR_DocResManager::GetEffect", module,
         [](Name n) {
             return InDocument([&](KR_DocResManager& d) {
                 return Flag(d.GetEffect(KR_FileLink3(docstoretest::EffectId, n)).Get() != nullptr, "effect");
             });
         }},
        {"KR_DocResManager::GetStoredResource", module,
         [](Name n) {
             return InDocument([&](KR_DocResManager& d) {
                 const StoredResource* r = d.GetStoredResource(KR_FileLink3(docstoretest::EffectId, n));
                 return r ? Describe(r->Data(), r->Size()) : std::string("-");
             });
         }},
        {"KR_DocResManager::GetMesh", module,
         [](Name n) {
             return InDocument([&](KR_DocResManager& d) { return Describe(d.GetMesh(KR_FileLink3(30, n), 32)); });
         }},
        {"KR_DocResManager::LoadLinkBytes of a module link", module,
         [](Name n) {
             return InDocument([&](KR_DocResManager& d) {
                 ImageFrameList frames;
                 d.LoadLinkBytes(KR_FileLink3(5, n), frames);
                 return Describe(frames);
             });
         }},
        // Pictures, meshes and files by file name.
        {"ResourceCache::LoadTextureFromFile", picture,
         [](Name n) { return InCache([&](ResourceCache& c) { return Describe(c.LoadTextureFromFile(n)); }); }},
        {"ResourceCache::LoadTexture of a named record", picture,
         [](Name n) { return InCache([&](ResourceCache& c) { return Describe(c.LoadTexture(StoredResource(n))); }); }},
        {"KR_DocResManager::GetImageTexture of a named record", picture,
         [](Name n) {
             return InDocument([&](KR_DocResManager& d) {
                 const ResourceKey key(n, 0);
                 d.GetStoredResources(key).emplace_back(n);
                 return Describe(d.GetImageTexture(key).GetTextureInfo());
             });
         }},
        {"KR_DocResManager::LoadLinkBytes of a file link", picture,
         [](Name n) {
             return InDocument([&](KR_DocResManager& d) {
                 ImageFrameList frames;
                 d.LoadLinkBytes(KR_FileLink3(ResourceKey(n, 0)), frames);
                 return Describe(frames);
             });
         }},
        {"ResourceCache::LoadMesh of a named record", mesh,
         [](Name n) { return InCache([&](ResourceCache& c) { return Describe(c.LoadMesh(StoredResource(n), 32)); }); }},
        {"BuildMeshFromFile", mesh, [](Name n) { return Describe(BuildMeshFromFile(n, 32)); }},
        {"ReadLocalFile", picture,
         [](Name n) {
             const std::vector<unsigned char> bytes = ReadLocalFile(n, INT_MAX);
             return Describe(bytes.data(), bytes.size());
         }},
        {"ResourceBuffer::OpenFile", picture,
         [](Name n) {
             ResourceBuffer buffer;
             return Flag(buffer.OpenFile(n), "open ") + std::to_string(buffer.BytesLeft());
         }},
        {"KR_FileLink3 of a file", picture, [](Name n) { return Flag(KR_FileLink3(n).key.stamp != 0, "stamped"); }},
        // Sounds: the MP3 layer's copy and the music graph's sources.
        {"CopyToTempSoundFile", mp3,
         [](Name n) {
             const std::wstring copy = CopyToTempSoundFile(n, L"mp3");
             if (!copy.empty())
                 DeleteFileW(copy.c_str());
             return Flag(!copy.empty(), "copied");
         }},
        {"KR_MP3_Constructor::Open without stored bytes", mp3,
         [](Name n) {
             KR_MP3_Constructor layer;
             layer.data.name = n;
             layer.Open();
             return Flag(layer.graph.source.Get() != nullptr, "source");
         }},
        {"MediaGraph::PlaySource", mp3,
         [](Name n) {
             MediaGraph graph;
             const bool played = graph.Create(nullptr, 0) && graph.PlaySource(n);
             graph.Release();
             return Flag(played, "played");
         }},
        {"MediaGraph::RenderFileAndRun", mp3,
         [](Name n) {
             MediaGraph graph;
             const bool played = graph.Create(nullptr, 0) && graph.RenderFileAndRun(n);
             graph.Release();
             return Flag(played, "played");
         }},
        {"PlayTrack", mp3,
         [](Name n) {
             static const HWND window = testsupport::HiddenWindow(16, 16);
             CreateMusicGraph(window);
             PlayTrack(n);
             const bool playing = TheMusicGraph().State(1000) == State_Running;
             ReleaseMusicGraph();
             return Flag(playing, "playing");
         }},
        // A track with stored bytes plays from its file when that is on this machine, else from a copy of them.
        {"KR_AudioFile::MakePlayable", mp3,
         [](Name n) {
             const unsigned char bytes[] = {1, 2, 3, 4};
             KR_AudioFile track;
             track.data.name = n;
             track.data.SetData(bytes, 4);
             track.MakePlayable();
             const bool asItIs = track.data.name == n;
             ReleaseMusicGraph();
             return std::string(asItIs ? "the file" : "a copy");
         }},
    };
}

// The share with a copy of every fixture the openers open.
struct FixtureShare : testsupport::PlantedShare {
    explicit FixtureShare(const std::vector<Opener>& openers) : PlantedShare(kHost)
    {
        for (const Opener& opener : openers)
            Plant(opener.fixture, SharedLeaf(opener.fixture));
    }
};

// The current folder for a while.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& folder)
    {
        wchar_t before[MAX_PATH] = {};
        GetCurrentDirectoryW(MAX_PATH, before);
        m_before = before;
        m_changed = SetCurrentDirectoryW(folder.c_str()) != 0;
    }
    ~CurrentFolder() { SetCurrentDirectoryW(m_before.c_str()); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    bool Changed() const { return m_changed; }

private:
    std::wstring m_before;
    bool m_changed = false;
};

class NetworkNameGate : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        CoInitialize(nullptr);
        SetNetworkNameObserver(&CountRefusals);
        SetDriveTypeQuery(&MappedDriveType);
    }
    void TearDown() override
    {
        SetDriveTypeQuery(nullptr);
        SetNetworkNameObserver(nullptr);
        CoUninitialize();
        DocumentTest::TearDown();
    }
};

} // namespace

// What the table stands on: Wine serves the spellings from the planted folder, and the recorder sees the names of a
// plain open of the share, of a relative name from a current folder there and of a name on the mapped drive.
TEST_F(NetworkNameGate, AnUnguardedOpenOfTheShareIsSeen)
{
    const std::vector<Opener> openers = Openers();
    FixtureShare share(openers);
    const std::wstring picture = SharedLeaf(testsupport::FixturePath(L"resources\\blue_8x4.png"));
    ASSERT_TRUE(share.Holds(picture));
    for (const NetworkForm& form : NetworkForms(share.Folder())) {
        const std::wstring name = form.name(picture);
        if (form.fromShareFolder || form.marker != kHost || name.rfind(L"file:", 0) == 0)
            continue;
        FileCallRecorder recorder;
        ASSERT_TRUE(recorder.Installed());
        HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << form.what << ": Wine does not serve it from the planted folder";
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        EXPECT_FALSE(recorder.NamesHolding(kHost).empty()) << form.what;
    }
    {
        CurrentFolder onShare(share.NetworkName());
        ASSERT_TRUE(onShare.Changed());
        FileCallRecorder recorder;
        EXPECT_NE(GetFileAttributesW(picture.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(recorder.NamesHolding(kHost).empty());
    }
    FileCallRecorder recorder;
    GetFileAttributesW((std::wstring(1, kMappedDrive) + L":\\" + picture).c_str());
    EXPECT_FALSE(recorder.NamesHolding(std::wstring(L"\\??\\") + kMappedDrive + L":").empty());
}

TEST_F(NetworkNameGate, NoOpenerReachesTheFileSystemWithANetworkNameAndEachStillOpensLocalNames)
{
    const std::vector<Opener> openers = Openers();
    FixtureShare share(openers);
    const std::wstring programDir = testsupport::ProgramDir();
    CurrentFolder inProgramDir(programDir);
    ASSERT_TRUE(inProgramDir.Changed());
    for (const Opener& opener : openers) {
        SCOPED_TRACE(opener.what);
        const std::wstring leaf = SharedLeaf(opener.fixture);
        ASSERT_TRUE(share.Holds(leaf));
        const std::string missing = opener.outcome(programDir + L"absent_" + leaf);
        const std::string found = opener.outcome(opener.fixture);
        EXPECT_NE(found, missing) << "the local file did not open";
        // The same file by a name relative to the current folder, and in the \\?\ spelling of its drive path.
        const std::wstring relative = opener.fixture.substr(programDir.size());
        EXPECT_EQ(opener.outcome(relative), found) << Text(relative);
        EXPECT_EQ(opener.outcome(L"\\\\?\\" + opener.fixture), found) << "\\\\?\\ before the local path";

        for (const NetworkForm& form : NetworkForms(share.Folder())) {
            const std::wstring name = form.name(leaf);
            SCOPED_TRACE(std::string(form.what) + ": " + Text(name));
            std::string outcome;
            std::vector<std::wstring> reached;
            g_refused = 0;
            {
                CurrentFolder onShare(form.fromShareFolder ? share.NetworkName() : programDir);
                ASSERT_TRUE(onShare.Changed());
                FileCallRecorder recorder;
                ASSERT_TRUE(recorder.Installed());
                outcome = opener.outcome(name);
                reached = recorder.NamesHolding(form.marker);
            }
            EXPECT_EQ(outcome, missing);
            // A bare module name is looked for in the folders the gate let through when the current folder last
            // changed (BareModuleNamesAreNotLookedForOnTheShare).
            if (!form.fromShareFolder || opener.fixture.find(L"\\fixtures\\") != std::wstring::npos) {
                EXPECT_GT(g_refused.load(), 0) << "the opener did not ask the gate";
            }
            for (const std::wstring& system : reached)
                ADD_FAILURE() << "reached the file system as " << Text(system);
        }
    }
}

TEST_F(NetworkNameGate, BareModuleNamesAreNotLookedForOnTheShare)
{
    const std::vector<Opener> openers = Openers();
    FixtureShare share(openers);
    const std::wstring module = SharedLeaf(testsupport::ProgramDir() + docstoretest::FixtureModule);
    ASSERT_TRUE(share.Holds(module));
    {
        // The folders to search are worked out again once the current folder has changed.
        CurrentFolder inProgramDir(testsupport::ProgramDir());
        EXPECT_EQ(FindModuleFile(module), L"");
    }
    CurrentFolder onShare(share.NetworkName());
    ASSERT_TRUE(onShare.Changed());
    g_refused = 0;
    FileCallRecorder recorder;
    EXPECT_EQ(FindModuleFile(module), L"");
    EXPECT_EQ(LoadResourceModule(module), nullptr);
    EXPECT_GT(g_refused.load(), 0) << "the current folder was not asked about";
    EXPECT_EQ(recorder.NamesHolding(kHost), std::vector<std::wstring>());
    // The program's own folder is still searched.
    EXPECT_NE(FindModuleFile(docstoretest::FixtureModule), L"");
}

// The gate's verdicts on the spellings that no opener above has a file for, and the local path it hands back.
TEST(NetworkNameGateVerdicts, DevicesAndUrlsAreRefusedAndLocalNamesComeBackFull)
{
    const std::wstring programDir = testsupport::ProgramDir();
    CurrentFolder inProgramDir(programDir);
    const struct {
        const wchar_t* name;
        bool refused;
    } cases[] = {
        {L"COM1", true}, // resolves to \\.\COM1
        {L"pictures\\NUL", true},
        {L"\\\\.\\C:\\windows\\win.ini", true}, // a device spelling of a drive path
        {L"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\x.png", true},
        {L"\\\\?\\C:", true}, // the volume itself
        {L"http://host/song.mp3", true},
        {L"mms:host/song", true},
        {L"Y:\\x.png", true}, // a letter that names no drive
        {L"\\\\?\\C:\\windows\\win.ini", false},
        {L"C:\\windows\\..\\windows\\win.ini", false},
        {L"C:win.ini", false},          // the drive's own current folder
        {L"\\windows\\win.ini", false}, // the current drive's root
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsNetworkPath(c.name), c.refused) << Text(c.name);
        EXPECT_EQ(LocalPath(c.name).empty(), c.refused || !*c.name) << Text(c.name);
    }
    EXPECT_EQ(LocalPath(L"fixtures\\tone.mp3"), programDir + L"fixtures\\tone.mp3");
    EXPECT_EQ(LocalPath(L"C:\\windows\\..\\windows\\win.ini"), L"C:\\windows\\win.ini");
    EXPECT_EQ(ReadLocalFile(L"fixtures\\resources\\blue_8x4.png", 10).size(), 0u) << "larger than the limit";
    EXPECT_EQ(ReadLocalFile(L"fixtures\\resources\\blue_8x4.png", INT_MAX),
              resourcetest::FixtureBytes(L"blue_8x4.png"));
}
