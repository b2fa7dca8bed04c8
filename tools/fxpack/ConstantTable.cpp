/*
 * Builds a shader's constant table in memory and splices it into the bytecode as a comment block.
 * Places inside the table are kept as byte offsets from its start, because the buffer may move
 * whenever something is appended. The fixed structs come first, type records and strings follow,
 * and the offsets to them are filled in once known. The register count worked out here also tells
 * the caller whether a parameter can be bound at all.
 */
#include "ConstantTable.h"

#include <d3dx9shader.h>

#include <cstring>

namespace fxpack {

namespace {

constexpr uint32_t kCommentToken = 0xFFFE;
constexpr uint32_t kTableTag = 0x42415443; // "CTAB"

// Appends bytes to a growing table, returning their offset.
uint32_t Append(std::vector<uint8_t>& table, const void* data, size_t size)
{
    uint32_t offset = static_cast<uint32_t>(table.size());
    const auto* bytes = static_cast<const uint8_t*>(data);
    table.insert(table.end(), bytes, bytes + size);
    return offset;
}

uint32_t AppendString(std::vector<uint8_t>& table, const std::string& s)
{
    // The terminating zero is copied too, and padding keeps the next struct aligned and the table
    // a whole number of dwords: "fxpack" takes 7 bytes, padded to 8.
    uint32_t offset = Append(table, s.c_str(), s.size() + 1);
    while (table.size() % 4)
        table.push_back(0);
    return offset;
}

template <typename T>
T* At(std::vector<uint8_t>& table, uint32_t offset)
{
    return reinterpret_cast<T*>(table.data() + offset);
}

} // namespace

uint32_t RegistersOf(const TypeDesc& type, D3DXREGISTER_SET set)
{
    // Bool registers are given to scalars only: a bool[3] gives 3, a bool4 gives 0.
    if (set == D3DXRS_BOOL)
        return type.cls == D3DXPC_SCALAR ? type.ElementCount() : 0;
    // A float4x4[2] fills 4 x 2 = 8 registers, a lone float3 fills one.
    uint32_t rows = type.cls == D3DXPC_MATRIX_ROWS ? type.rows : 1;
    if (type.elements && type.columns != 4)
        return 0;
    return rows * type.ElementCount();
}

std::vector<uint8_t> AddConstantTable(const std::vector<uint8_t>& code, const std::vector<ConstantBinding>& bindings)
{
    // The code must hold at least its version token; 0xFFFE0300 gives vs_3_0.
    uint32_t version = 0;
    std::memcpy(&version, code.data(), 4);
    bool vertex = (version >> 16) == 0xFFFE;
    std::string target = std::string(vertex ? "vs_" : "ps_") + std::to_string((version >> 8) & 0xFF) + "_" +
                         std::to_string(version & 0xFF);

    std::vector<uint8_t> table;
    D3DXSHADER_CONSTANTTABLE header = {};
    header.Size = sizeof header;
    header.Version = version;
    header.Constants = static_cast<DWORD>(bindings.size());
    Append(table, &header, sizeof header);
    uint32_t infoOffset = static_cast<uint32_t>(table.size());
    table.resize(table.size() + bindings.size() * sizeof(D3DXSHADER_CONSTANTINFO));

    for (size_t i = 0; i < bindings.size(); ++i) {
        const ConstantBinding& b = bindings[i];
        D3DXSHADER_TYPEINFO typeInfo = {};
        typeInfo.Class = static_cast<WORD>(b.type.cls);
        typeInfo.Type = static_cast<WORD>(b.type.type);
        typeInfo.Rows = static_cast<WORD>(b.type.rows);
        typeInfo.Columns = static_cast<WORD>(b.type.columns);
        typeInfo.Elements = static_cast<WORD>(b.type.ElementCount());
        uint32_t typeOffset = Append(table, &typeInfo, sizeof typeInfo);
        uint32_t nameOffset = AppendString(table, b.name);

        D3DXSHADER_CONSTANTINFO* info = At<D3DXSHADER_CONSTANTINFO>(table, infoOffset) + i;
        info->Name = nameOffset;
        info->RegisterSet = static_cast<WORD>(b.set);
        info->RegisterIndex = static_cast<WORD>(b.index);
        info->RegisterCount = static_cast<WORD>(b.count);
        info->TypeInfo = typeOffset;
        info->DefaultValue = 0;
    }
    // From C++17 on the right side of an assignment is evaluated first, so At looks at the table
    // after the string was appended.
    At<D3DXSHADER_CONSTANTTABLE>(table, 0)->Creator = AppendString(table, "fxpack");
    At<D3DXSHADER_CONSTANTTABLE>(table, 0)->Target = AppendString(table, target);
    At<D3DXSHADER_CONSTANTTABLE>(table, 0)->ConstantInfo = infoOffset;

    // With one float4 named Color and the target vs_3_0 the table has 28 + 20 + 16 + 8 + 8 + 8 =
    // 88 bytes, so dwords is 1 + 22 = 23 and the comment token 0x0017FFFE.
    uint32_t dwords = 1 + static_cast<uint32_t>(table.size() / 4); // the tag and the table
    uint32_t comment[2] = {kCommentToken | (dwords << 16), kTableTag};
    std::vector<uint8_t> out(code.size() + sizeof comment + table.size());
    std::memcpy(out.data(), code.data(), 4);
    std::memcpy(out.data() + 4, comment, sizeof comment);
    std::memcpy(out.data() + 4 + sizeof comment, table.data(), table.size());
    std::memcpy(out.data() + 4 + sizeof comment + table.size(), code.data() + 4, code.size() - 4);
    return out;
}

} // namespace fxpack
