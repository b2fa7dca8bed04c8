#include "DemoProject.h"

#include "support/MemoryWriteStream.h"

#include "scene/KR_SlideContainer.h"
#include "scene/KR_SlideShow_Light.h"
#include "sound/KR_AudioFile.h"

namespace mkproject {

namespace {

// Makes the current document for the build and forgets it on the way out, also when a slide throws.
struct CurrentDocumentScope {
    explicit CurrentDocumentScope(KR_DocResManager& document) { SetCurrentDocument(&document); }
    ~CurrentDocumentScope() { SetCurrentDocument(nullptr); }
};

std::vector<unsigned char> BuildProject(const DemoAssets& assets, DemoShow which, std::vector<DemoSlideTime>* times)
{
    // The pictures are filed in the project's own store; saving the slides marks them for the document block.
    KR_DocResManager document;
    const CurrentDocumentScope scope(document);
    DemoBuilder builder(document, assets);

    KR_SlideShow_Light show;
    for (const DemoSlideEntry& entry : RegisteredDemoSlides(which))
        show.slides.emplace_back(entry.make(builder).release());
    if (times)
        for (const auto& slide : show.slides)
            times->push_back({slide->name.value, slide->FadeIn() + slide->Hold() + slide->FadeOut()});
    // The tracks' bytes travel in the project: no machine has the author's files.
    for (const DemoTrack& track : which == DemoShow::Demo ? assets.tracks : std::vector<DemoTrack>()) {
        auto* file = new KR_AudioFile();
        file->name = track.name;
        file->data.name = track.name;
        file->data.SetData(track.bytes.data(), static_cast<int>(track.bytes.size()));
        show.playList.emplace_back(file);
    }

    testsupport::ArchiveWriter writer;
    writer.Stream().WriteWString(kProjectHeaderText);
    writer.Stream().WriteULong(kProjectHeaderValue);
    show.Save(writer.Archive());
    document.Save(writer.Archive());
    return writer.Bytes();
}

} // namespace

std::vector<unsigned char> BuildDemoProject(const DemoAssets& assets, std::vector<DemoSlideTime>* times)
{
    return BuildProject(assets, DemoShow::Demo, times);
}

std::vector<unsigned char> BuildCatalogueProject(const DemoAssets& assets)
{
    return BuildProject(assets, DemoShow::Catalogue, nullptr);
}

} // namespace mkproject
