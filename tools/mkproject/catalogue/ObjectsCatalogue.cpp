// The 3D objects of the catalogue: a flat disc of ours as every mesh they link to, the soft disc as their pictures.
#include "Catalogue.h"

#include "support/XMeshText.h"

#include "objects/KR_3D_in_2D_array.h"
#include "objects/KR_ButterflyConstructor.h"
#include "objects/KR_ClockConstructor.h"

#include <cmath>

namespace mkproject {

namespace {

// A disc of radius 50 in the x-z plane as a fan of 16 triangles, the picture over it whole.
std::string DiscMesh()
{
    // The centre goes in first as vertex 0, with the picture's middle as its texture coordinates;
    // the rim follows as vertices 1 to 16. The face indices below count on this order.
    std::vector<testsupport::XVertex> disc{{0, 0, 0, 0.5f, 0.5f}};
    std::vector<std::array<int, 3>> faces;
    for (int i = 0; i < 16; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 16.0f;
        const float x = 50.0f * std::cos(a), z = 50.0f * std::sin(a);
        // The picture is laid flat over the disc: x from -50 to 50 becomes u from 0 to 1, and z is
        // flipped so that the +z side gets the picture's top row. For i = 4 the angle is a quarter
        // turn, x is about 0 and z is 50, which gives (0.5, 0).
        disc.push_back({x, 0, z, x / 100.0f + 0.5f, 0.5f - z / 100.0f});
        // The modulo closes the fan: i = 15 gives {0, 16, 1}, back to the first rim vertex.
        // Without it the last face would point at a vertex 17 that does not exist.
        faces.push_back({0, 1 + i, 1 + (i + 1) % 16});
    }
    return testsupport::XMeshText(disc, faces);
}

// Files the disc under the stamp and name the link already holds, so the link itself stays as it
// is and its key must be set before the call.
void StoreDisc(DemoBuilder& demo, const KR_MeshFile& link)
{
    const std::string mesh = DiscMesh();
    demo.StoreResource(static_cast<int>(link.Key().stamp), link.Key().name, mesh.data(), mesh.size());
}

// The clock's rectangle: size x size design pixels about the centre.
void PlaceClock(KR_ClockConstructor& clock, int cx, int cy, int size)
{
    clock.size.Assign(static_cast<unsigned>(size));
    // The centre is kept beside the edges, so both must change together. For (160, 100, 100) the
    // edges are 110, 210, 50 and 150; an odd size loses a pixel to the integer halving.
    clock.rectangle.extraA.value = cx;
    clock.rectangle.extraB.value = cy;
    clock.rectangle.left.value = cx - size / 2;
    clock.rectangle.right.value = cx + size / 2;
    clock.rectangle.top.value = cy - size / 2;
    clock.rectangle.bottom.value = cy + size / 2;
}

// The first layer is handed the bytes of its mesh and picture directly, while the butterfly and
// the clock reach theirs through links.
std::unique_ptr<KR_SlideContainer> MakeObjects(DemoBuilder& demo)
{
    return CatalogueSlide(
        demo, L"Catalogue: 3D objects",
        {
            CatalogueLayer<KR_3D_in_2D_array_Constructor>(L"KR_3D_in_2D_array_Constructor",
                                                          [](DemoBuilder& demo, KR_3D_in_2D_array_Constructor& stream) {
                                                              const std::string mesh = DiscMesh();
                                                              stream.mesh.SetData(mesh.data(),
                                                                                  static_cast<int>(mesh.size()));
                                                              KR_ImageFileLink soft;
                                                              UseSoftPicture(demo, soft);
                                                              // The link serves only to find the picture's bytes
                                                              // again, so UseSoftPicture has to fill its key
                                                              // first; at() throws if nothing is stored under that
                                                              // key.
                                                              const StoredResource& picture =
                                                                  demo.document.storedResources.at(soft.key).front();
                                                              stream.texture.SetData(picture.Data(), picture.Size());
                                                              stream.count.SetValue(12);
                                                              stream.stream.size.SetValue(30);
                                                          }),
            CatalogueLayer<KR_ButterflyConstructor>(L"KR_ButterflyConstructor",
                                                    [](DemoBuilder& demo, KR_ButterflyConstructor& butterfly) {
                                                        // One of the default size, its flat discs seen almost
                                                        // edge on, hardly shows.
                                                        butterfly.count.Assign(3);
                                                        butterfly.size.Assign(220);
                                                        StoreDisc(demo, butterfly.mesh);
                                                        StoreDisc(demo, butterfly.bodyMesh);
                                                        UseSoftPicture(demo, butterfly.texture);
                                                        UseSoftPicture(demo, butterfly.bodyTexture);
                                                    }),
            CatalogueLayer<KR_ClockConstructor>(L"KR_ClockConstructor",
                                                [](DemoBuilder& demo, KR_ClockConstructor& clock) {
                                                    // 100 pixels wide in the middle: made with its defaults it
                                                    // is 400 wide, twice the picture's height.
                                                    PlaceClock(clock, 160, 100, 100);
                                                    StoreDisc(demo, clock.mesh);
                                                    UseSoftPicture(demo, clock.texture);
                                                    UseSoftPicture(demo, clock.handsTexture);
                                                }),
        });
}

// Nothing calls MakeObjects by name: its address is handed over here, when the constant is
// constructed.
const DemoSlideRegistration objects(130, &MakeObjects, DemoShow::Catalogue);

} // namespace

} // namespace mkproject
