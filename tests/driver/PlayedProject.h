#pragma once
// Projects that the driver tests make, played by the real player: a copy of the player embedding one, the slides
// they are made of, and what the player showed, played and opened while it played one.
#include "SaverDriver.h"
#include "archive/ResourceKey.h"

#include <cstdint>
#include <string>
#include <vector>

class KR_DocResManager;
class KR_SlideContainer;
class KR_SlideShow_Light;

namespace driver {

// A copy of the player beside the test programs embedding another project; removed with the object.
class PlayerWithProject {
public:
    explicit PlayerWithProject(const std::vector<unsigned char>& project);
    ~PlayerWithProject();
    PlayerWithProject(const PlayerWithProject&) = delete;
    PlayerWithProject& operator=(const PlayerWithProject&) = delete;
    bool Made() const { return made_; }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    bool made_ = false;
};

// A slide of one still picture at 100 % zoom in a view of its size, held 3 s between fades of 0.3 s.
KR_SlideContainer* PictureSlide(const ResourceKey& picture, std::uint32_t width, std::uint32_t height);

// The project file of the show (titled so), the document's stored resources after it; the slides mark the pictures
// they use in the document as they are saved.
std::vector<unsigned char> ProjectBytes(const std::wstring& title, KR_SlideShow_Light& show,
                                        KR_DocResManager& document);

std::vector<unsigned char> FileBytes(const std::wstring& path);

bool Red(std::uint32_t rgb);
bool Green(std::uint32_t rgb);

struct Seen {
    bool green = false;
    bool red = false;
    std::size_t loudSamples = 0;
    std::size_t samples = 0;
    DWORD exitCode = 1234;
    std::vector<std::wstring> fileCalls; // when recorded (SaverProcess::FileCalls)
};

// Plays the project in the test mode for 8.5 s from when its first green or red picture shows, looking at the
// picture the whole time; recording, with the names the player handed to the file system.
Seen Play(const std::vector<unsigned char>& project, bool recordFileCalls = false);

} // namespace driver
