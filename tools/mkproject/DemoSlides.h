#pragma once
// How the demo show's slides are made. Each family's slide is one file in slides/ that registers the function
// making it with a number placing it in the play order:
//
//     std::unique_ptr<KR_SlideContainer> MakeFountains(DemoBuilder& demo)
//     {
//         auto slide = demo.Slide(L"Fountains", L"lagoon.png", 12.0f);
//         auto* fountain = new ZEL_FontainPtclSys(); // a description, set up with the demo's assets
//         fountain->settings.effectLink = demo.FileEffect(185, L"particle_system.fxo");
//         DemoBuilder::AddLayer(*slide, fountain);
//         return slide;
//     }
//     const DemoSlideRegistration registration(100, &MakeFountains);
//
// The assets are the files mkproject is given, by file name: the pictures of res/demo/, every effect of
// tests/fixtures/effects/ compiled as <stem>.fxo, and the music tracks. A picture a layer links to is filed in the
// project's store through the builder; saving the slide marks it for the document block.
#include "archive/document/KR_DocResManager.h"
#include "archive/links/KR_FileLink3.h"
#include "scene/KR_2D_Light.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"
#include "scene/KR_SlideContainer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>


namespace mkproject {

// One picture: its stored name (as the author's file path), its encoded bytes and its size in pixels.
struct DemoPicture {
    std::wstring name;
    std::vector<unsigned char> bytes;
    unsigned width = 0;
    unsigned height = 0;
};

// One music track: its stored name (as the author's file path) and the file's bytes, stored in the project.
struct DemoTrack {
    std::wstring name;
    std::vector<unsigned char> bytes;
};

// The size of encoded picture bytes; false when Direct3D cannot read them.
bool PictureSize(const std::vector<unsigned char>& bytes, unsigned& width, unsigned& height);

// Pixels (0xAARRGGBB, row by row from the top) as a 24-bit BMP file, for pictures made in code.
std::vector<unsigned char> EncodeBmp(unsigned width, unsigned height, const std::vector<std::uint32_t>& pixels);

// The files given to mkproject, by file name ("dusk.png", "particle_system.fxo").
struct DemoAssets {
    std::map<std::wstring, DemoPicture> pictures;  // sizes known
    std::map<std::wstring, std::vector<unsigned char>> files;  // effects and any other bytes
    std::vector<DemoTrack> tracks;  // in play order

    // Throws std::invalid_argument naming the file when it was not given.
    const DemoPicture& Picture(const std::wstring& file) const;
    const std::vector<unsigned char>& File(const std::wstring& file) const;
};

// A picture filed in the project: its link and its size in pixels.
struct DemoImage {
    KR_ImageFileLink link;
    unsigned width = 0;
    unsigned height = 0;
};

class DemoBuilder {
public:
    DemoBuilder(KR_DocResManager& document, const DemoAssets& assets) : document(document), assets(assets) {}

    // The picture file, filed once in the project's store under its stored name "Demo\<file>".
    DemoImage Picture(const std::wstring& file);
    // Picture bytes made in code, filed once under a stored name ("Demo\wing.bmp").
    DemoImage MadePicture(const std::wstring& storedName, const std::vector<unsigned char>& bytes);
    // Picture bytes made in code filed also as the picture's frame list, for the layers that read a link's frames
    // (the text pictures): the project then carries the frames with the picture.
    DemoImage FramedPicture(const std::wstring& storedName, const std::vector<unsigned char>& bytes);
    // Picture bytes (a file's or made in code) filed under a built-in link, such as ("common_res.dll", 89): a
    // project stores the built-in pictures its layers link to.
    DemoImage BuiltInPicture(int id, const std::wstring& module, const std::vector<unsigned char>& bytes);
    // Bytes made in code (a mesh, a picture) stored under (module, id), for a link of that name; filed once.
    void StoreResource(int id, const std::wstring& module, const void* bytes, std::size_t size);
    // The compiled effect file stored under (module, id) and the link to it; filed once.
    KR_HLSLEffectFile FileEffect(int id, const std::wstring& fxoFile, const std::wstring& module = L"common_res.dll");
    // The compiled effect file stored under a link of any kind (a module resource or a file); filed once.
    const KR_HLSLEffectFile& FileEffect(const KR_HLSLEffectFile& link, const std::wstring& fxoFile);

    // A slide over a picture: fades of 1.5 s around its hold, its camera still, viewing 0.8 of the picture at the
    // given zoom.
    std::unique_ptr<KR_SlideContainer> Slide(const wchar_t* name, const std::wstring& pictureFile, float hold,
                                             unsigned zoomPercent = 100);
    // The same over a picture already filed (one made in code).
    static std::unique_ptr<KR_SlideContainer> Slide(const wchar_t* name, const DemoImage& picture, float hold,
                                                    unsigned zoomPercent = 100);
    // Adds a layer made from its description (the slide saves the descriptions of its runtime objects).
    static void AddLayer(KR_SlideContainer& slide, KR_ABObj_Constructor* description);

    KR_DocResManager& document;
    const DemoAssets& assets;

private:
    std::map<std::wstring, DemoImage> filedPictures;   // by asset file name or stored name
};

using DemoSlideMaker = std::unique_ptr<KR_SlideContainer> (*)(DemoBuilder&);

// The two shows mkproject makes: the demo the player carries, and the catalogue holding one of every registered
// class (Catalogue.h).
enum class DemoShow { Demo, Catalogue };

// Registers a slide maker at static initialisation; slides play in increasing order numbers (10 to 40 are the
// first four slides; each family has its own number).
struct DemoSlideRegistration {
    DemoSlideRegistration(int order, DemoSlideMaker make, DemoShow show = DemoShow::Demo);
};

struct DemoSlideEntry {
    int order;
    DemoSlideMaker make;
    DemoShow show;
};
// The registered slides of the show in play order.
std::vector<DemoSlideEntry> RegisteredDemoSlides(DemoShow show = DemoShow::Demo);

} // namespace mkproject
