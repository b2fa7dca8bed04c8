// The sound layers of the catalogue: the compressed sound layer playing the first music track, its bytes stored in
// its record. The slide draws nothing over its picture.
#include "Catalogue.h"

#include "sound/KR_MP3_Constructor.h"

#include <stdexcept>

namespace mkproject {

namespace {

std::unique_ptr<KR_SlideContainer> MakeSound(DemoBuilder& demo)
{
    if (demo.assets.tracks.empty())
        throw std::invalid_argument("the catalogue needs a music track for its sound layer");
    auto slide = CatalogueSlide(demo, L"Catalogue: sound", {});
    const DemoTrack& track = demo.assets.tracks.front();
    const std::unique_ptr<KR_MP3_Constructor> mp3(new KR_MP3_Constructor());
    mp3->name = L"KR_MP3_Constructor";
    mp3->data.name = track.name;
    mp3->data.SetData(track.bytes.data(), static_cast<int>(track.bytes.size()));
    slide->sounds.emplace_back(mp3->CreateObject());
    return slide;
}

const DemoSlideRegistration sound(210, &MakeSound, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
