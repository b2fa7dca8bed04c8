// The sound openers open audio types only: a playlist or metafile type, however it is spelt, is never handed to a
// graph nor copied, while every audio type plays, a music track's copy keeping its type and an MP3 layer's copy
// always an .mp3 file.
#include "SoundTestSupport.h"

#include "sound/KR_AudioFile.h"
#include "sound/KR_MP3_Constructor.h"
#include "sound/MediaGraph.h"
#include "sound/ShowMusic.h"
#include "sound/SoundFileTypes.h"
#include "sound/TempSoundFile.h"
#include "support/FileCallRecorder.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace {

// Types whose source filter opens what the file lists (or that are no audio type of ours at all).
constexpr const wchar_t* kPlaylistTypes[] = {L"asx", L"wax", L"wvx", L"wmx", L"wpl",  L"m3u", L"m3u8",
                                             L"pls", L"url", L"asf", L"ram", L"xspf", L"smil"};
constexpr const wchar_t* kAudioTypes[] = {L"mp3", L"wav",  L"wma",  L"mid", L"midi", L"rmi",
                                          L"aif", L"aiff", L"aifc", L"au",  L"snd"};

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

std::string Text(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

struct Name {
    std::wstring name;   // the file name, beginning with a marker of its own
    std::wstring marker; // found in every file call made with the name
    std::wstring type;   // its type as Windows resolves it
};

// Every spelling of each type, in lower and upper case: plain, after another extension, with a trailing dot, with
// a trailing space and as a stream of an MP3 file; `other` is the extension the double spelling puts first.
std::vector<Name> Spellings(const wchar_t* const* types, std::size_t count, const std::wstring& other)
{
    std::vector<Name> names;
    for (std::size_t i = 0; i < count; ++i)
        for (const std::wstring& type : {std::wstring(types[i]), Upper(types[i])})
            for (const std::wstring& form : {L"list." + type, L"song." + other + L"." + type, L"list." + type + L".",
                                             L"list." + type + L" ", L"song.mp3:x." + type}) {
                const std::wstring marker = L"n" + std::to_wstring(names.size()) + L"_";
                names.push_back({marker + form, marker, types[i]});
            }
    return names;
}

class SoundFileTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDirectoryW(m_folder.c_str(), nullptr);
        ASSERT_TRUE(graph.Create(nullptr, 0));
    }
    void TearDown() override
    {
        graph.Release();
        ReleaseMusicGraph();
        for (const std::wstring& file : m_files)
            DeleteFileW(file.c_str());
        RemoveDirectoryW(m_folder.c_str());
    }
    // The name as a file in the test's folder holding the bytes (where the file system takes such a name).
    std::wstring Planted(const std::wstring& name, const std::vector<unsigned char>& bytes)
    {
        const std::wstring path = m_folder + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD done = 0;
            WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
            CloseHandle(file);
            m_files.push_back(path);
        }
        return path;
    }

    const std::vector<unsigned char> mp3 = soundtest::FileBytes(testsupport::FixturePath(L"tone.mp3"));
    const std::vector<unsigned char> wav = soundtest::FileBytes(testsupport::FixturePath(L"tone.wav"));
    MediaGraph graph;

private:
    const std::wstring m_folder = soundtest::TempFolder() + L"velmora_sound_types\\";
    std::vector<std::wstring> m_files;
};

} // namespace

TEST_F(SoundFileTypes, APlaylistTypeInAnySpellingIsNeitherOpenedNorCopied)
{
    ASSERT_FALSE(mp3.empty());
    const std::vector<Name> names = Spellings(kPlaylistTypes, std::size(kPlaylistTypes), L"mp3");
    for (const Name& n : names) {
        SCOPED_TRACE(Text(n.name));
        EXPECT_EQ(SoundFileType(n.name), n.type);
        EXPECT_FALSE(IsAudioFileName(n.name));
        // A file by that name that a graph would play, as a local file and as a track's or a layer's stored bytes.
        const std::wstring path = Planted(n.name, mp3);
        const std::wstring absent = L"C:\\nowhere\\" + n.name;
        testsupport::FileCallRecorder recorder;
        ASSERT_TRUE(recorder.Installed());
        EXPECT_FALSE(graph.PlaySource(path));
        EXPECT_FALSE(graph.RenderFileAndRun(path));
        KR_AudioFile track;
        track.data.name = path;
        EXPECT_FALSE(track.MakePlayable()) << "a track of that type is skipped";
        track.data.name = absent;
        track.data.SetData(mp3.data(), static_cast<int>(mp3.size()));
        EXPECT_FALSE(track.MakePlayable());
        EXPECT_EQ(track.data.name, absent) << "no copy takes its place";
        EXPECT_EQ(WriteMusicTempFile(n.name, mp3.data(), static_cast<int>(mp3.size())), L"");
        KR_MP3_Constructor layer;
        layer.data.name = absent;
        layer.data.SetData(mp3.data(), static_cast<int>(mp3.size()));
        layer.Open();
        EXPECT_EQ(layer.graph.source, nullptr);
        EXPECT_EQ(layer.tempPath, L"");
        layer.data.ClearData();
        layer.data.name = path;
        layer.Open();
        EXPECT_EQ(layer.tempPath, L"");
        for (const std::wstring& call : recorder.NamesHolding(n.marker))
            ADD_FAILURE() << "reached the file system as " << Text(call);
        for (const std::wstring& call : recorder.NamesHolding(L"\\vsn"))
            ADD_FAILURE() << "a temporary copy was made: " << Text(call);
    }
    // Without an extension, or with only dots and spaces after the name, there is no type.
    for (const wchar_t* name : {L"song", L"C:\\music.mp3\\song", L"song.", L"song. .", L"", L"song.mp3::$DATA"}) {
        EXPECT_EQ(SoundFileType(name), L"") << Text(name);
        EXPECT_FALSE(IsAudioFileName(name));
    }
}

TEST_F(SoundFileTypes, EveryAudioTypePlaysAndTheCopiesAreOfAnAudioType)
{
    ASSERT_FALSE(mp3.empty() || wav.empty());
    const std::vector<Name> names = Spellings(kAudioTypes, std::size(kAudioTypes), L"asx");
    for (const Name& n : names) {
        SCOPED_TRACE(Text(n.name));
        EXPECT_EQ(SoundFileType(n.name), n.type);
        EXPECT_TRUE(IsAudioFileName(n.name));
        // The types we have sounds of play from their files, whatever the spelling the file system takes.
        if (n.type == L"mp3" || n.type == L"wav") {
            const std::wstring path = Planted(n.name, n.type == L"mp3" ? mp3 : wav);
            if (soundtest::FileExists(path)) {
                EXPECT_TRUE(graph.PlaySource(path));
                EXPECT_TRUE(graph.RenderFileAndRun(path));
            }
        }
        // A music track's copy keeps its type.
        KR_AudioFile track;
        track.data.name = L"C:\\nowhere\\" + n.name;
        track.data.SetData(mp3.data(), static_cast<int>(mp3.size()));
        EXPECT_TRUE(track.MakePlayable());
        const std::wstring copy = track.data.name;
        EXPECT_TRUE(IsTempSoundFile(copy));
        EXPECT_EQ(SoundFileType(copy), n.type);
        EXPECT_EQ(soundtest::FileBytes(copy), mp3);
    }
    // An MP3 layer's copy keeps its name's audio type, as a track's does (the platform decodes these bytes as MP3
    // whatever the type).
    for (const wchar_t* type : kAudioTypes) {
        KR_MP3_Constructor layer;
        layer.data.name = std::wstring(L"C:\\nowhere\\SONG.") + Upper(type);
        layer.data.SetData(mp3.data(), static_cast<int>(mp3.size()));
        layer.Open();
        EXPECT_TRUE(IsTempSoundFile(layer.tempPath)) << Text(type);
        EXPECT_EQ(SoundFileType(layer.tempPath), type) << Text(type);
        EXPECT_NE(layer.graph.source, nullptr) << Text(type);
        EXPECT_EQ(layer.length, 100) << Text(type);
    }
}

TEST(TempSoundFile, NamesAreFreshAndOfAnAudioTypeOnly)
{
    struct Case {
        const wchar_t* type;
        const wchar_t* extension; // null: no file is made
    } cases[] = {
        {L"mp3", L".mp3"}, {L"wav", L".wav"},        {L"midi", L".midi"}, {L"asx", nullptr},
        {L"", nullptr},    {L"tmp", nullptr},        {L"MP3", nullptr},   {L"mp3\\..\\..\\boot.ini", nullptr},
        {L"au", L".au"},   {L"mp3:stream", nullptr},
    };
    const std::wstring folder = soundtest::TempFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.type));
        const std::wstring a = CreateTempSoundFile(c.type);
        if (!c.extension) {
            EXPECT_EQ(a, L"");
            continue;
        }
        const std::wstring b = CreateTempSoundFile(c.type);
        ASSERT_FALSE(a.empty());
        EXPECT_NE(a, b);
        EXPECT_EQ(_wcsnicmp(a.c_str(), folder.c_str(), folder.size()), 0);
        EXPECT_EQ(a.find(L'\\', folder.size()), std::wstring::npos);
        EXPECT_EQ(a.substr(a.find_last_of(L'.')), c.extension);
        EXPECT_TRUE(soundtest::FileExists(a));
        EXPECT_TRUE(IsTempSoundFile(a) && IsTempSoundFile(b));
        DeleteTempSoundFile(a);
        DeleteTempSoundFile(b);
        EXPECT_FALSE(soundtest::FileExists(a) || soundtest::FileExists(b));
        EXPECT_FALSE(IsTempSoundFile(a) || IsTempSoundFile(b)) << "a deleted copy is no longer the player's";
    }
    // A file the player did not make is neither its own nor deleted as such.
    const std::wstring tone = testsupport::FixturePath(L"tone.mp3");
    EXPECT_FALSE(IsTempSoundFile(tone));
    DeleteTempSoundFile(tone);
    EXPECT_TRUE(soundtest::FileExists(tone));
}
