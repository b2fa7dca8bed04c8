#include "archive/MeshBuffers.h"

MeshBuffers::MeshBuffers(const MeshBuffers& other)
    : vertices(other.vertices), indices(other.indices), vertexCount(other.vertexCount),
      faceCount(other.faceCount), boundingRadius(other.boundingRadius), boundingCentre(other.boundingCentre)
{
    if (vertices)
        vertices->AddRef();
    if (indices)
        indices->AddRef();
}

MeshBuffers& MeshBuffers::operator=(const MeshBuffers& other)
{
    if (this != &other) {
        if (other.vertices)
            other.vertices->AddRef();
        if (other.indices)
            other.indices->AddRef();
        Reset();
        vertices = other.vertices;
        indices = other.indices;
        vertexCount = other.vertexCount;
        faceCount = other.faceCount;
        boundingRadius = other.boundingRadius;
        boundingCentre = other.boundingCentre;
    }
    return *this;
}

MeshBuffers::~MeshBuffers()
{
    Reset();
}

void MeshBuffers::Reset()
{
    if (indices)
        indices->Release();
    if (vertices)
        vertices->Release();
    indices = nullptr;
    vertices = nullptr;
    vertexCount = 0;
    faceCount = 0;
    boundingRadius = 0.0f;
    boundingCentre = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}
