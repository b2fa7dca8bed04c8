// The .x meshes stored in the demo project and in the catalogue: every one passes the mesh check and makes its mesh.
#include "tools/DemoProjectFixture.h"

#include "archive/XMeshCheck.h"
#include "archive/document/ResourceCache.h"

#include <cstring>
#include <set>

namespace demotest {
namespace {

TEST_F(DemoProjectTest, EveryStoredMeshPassesTheCheckAndMakesItsMesh)
{
    std::set<Bytes> meshes;
    for (const Bytes& project : {GeneratedProject(), CatalogueProject()}) {
        Load(project.data(), project.size());
        ASSERT_TRUE(document);
        for (const auto& [key, records] : document->storedResources)
            for (const StoredResource& record : records)
                if (record.Size() >= 4 && std::memcmp(record.Data(), "xof ", 4) == 0)
                    meshes.emplace(record.Data(), record.Data() + record.Size());
        show.reset();
        SetCurrentDocument(nullptr);
        document.reset();
    }
    EXPECT_GE(meshes.size(), 4u);
    for (const Bytes& mesh : meshes) {
        EXPECT_FALSE(XMeshFault(mesh.data(), mesh.size())) << "a mesh of " << mesh.size() << " bytes";
        const MeshBuffers made = BuildMeshFromMemory(mesh.data(), static_cast<DWORD>(mesh.size()), 32);
        EXPECT_NE(made.vertices, nullptr) << "a mesh of " << mesh.size() << " bytes";
        EXPECT_GT(made.faceCount, 0u);
    }
}

} // namespace
} // namespace demotest
