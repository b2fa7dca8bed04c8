/*
 * Flattens an Effect into a stream of dwords and then into bytes. While Write walks the model, the
 * Add helpers append names, types and values to the shared pool data_ and return byte offsets,
 * which go into a separate structure stream. String values and shader or reference records queue
 * up in strings_ and resources_, and object ids come from nextObject_. The pieces are joined only
 * after the walk, since the pool size, the id count and the record counts are not known earlier.
 */
#include "EffectWriter.h"

#include <cstring>

namespace fxpack {

namespace {

constexpr uint32_t kTag = 0xFEFF0901; // fx_2_0
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kUsageCode = 0;
constexpr uint32_t kUsageReference = 1;

// The terminating zero is part of the bytes and so of the stored length: "ab" gives 3 bytes.
std::vector<uint8_t> NameBytes(const std::string& s)
{
    std::vector<uint8_t> bytes(s.begin(), s.end());
    bytes.push_back(0);
    return bytes;
}

// Writes the unpadded byte count, then the bytes padded with zeros to a whole dword. Five bytes
// give the count 5 and (5 + 3) / 4 = 2 dwords, the last three bytes being zero. Empty input writes
// just the count; the guard is needed because out[at] would then lie past the end.
void AppendBytes(std::vector<uint32_t>& out, const std::vector<uint8_t>& bytes)
{
    out.push_back(static_cast<uint32_t>(bytes.size()));
    size_t at = out.size();
    out.resize(at + (bytes.size() + 3) / 4, 0);
    if (!bytes.empty())
        std::memcpy(&out[at], bytes.data(), bytes.size());
}

} // namespace

uint32_t EffectWriter::AddName(const std::string& name)
{
    // Empty names add nothing to the pool and share the zero dword that Write puts there first.
    // Other names are appended on each call, even when repeated, and the offset points at their
    // length dword.
    if (name.empty())
        return emptyName_;
    uint32_t offset = static_cast<uint32_t>(data_.size() * 4);
    AppendBytes(data_, NameBytes(name));
    return offset;
}

uint32_t EffectWriter::AddTypedef(const TypeDesc& type, const std::string& name, const std::string& semantic)
{
    // Both names go into the pool before the description, so their offsets are known and the
    // description's dwords stay contiguous.
    uint32_t nameOffset = AddName(name);
    uint32_t semanticOffset = AddName(semantic);
    std::vector<uint32_t> t = {static_cast<uint32_t>(type.type), static_cast<uint32_t>(type.cls), nameOffset,
                               semanticOffset, type.elements};
    // Vectors store columns before rows, the other numeric classes rows before columns: a vector
    // with 1 row and 4 columns ends in 4, 1. Objects have no dimensions and stop after five
    // dwords.
    if (type.cls == D3DXPC_VECTOR)
        t.insert(t.end(), {type.columns, type.rows});
    else if (type.cls != D3DXPC_OBJECT)
        t.insert(t.end(), {type.rows, type.columns});
    return AddDwords(t);
}

uint32_t EffectWriter::AddDwords(const std::vector<uint32_t>& dwords)
{
    // Offsets count bytes from the start of the pool, so with one dword already present the next
    // value lands at 4.
    uint32_t offset = static_cast<uint32_t>(data_.size() * 4);
    data_.insert(data_.end(), dwords.begin(), dwords.end());
    return offset;
}

// Ids are handed out consecutively and stored as the value: with nextObject_ at 5, a count of 3
// stores 5, 6, 7 and leaves 8.
uint32_t EffectWriter::AddObjectIds(uint32_t count)
{
    std::vector<uint32_t> ids(count);
    for (uint32_t& id : ids)
        id = nextObject_++;
    return AddDwords(ids);
}

// The list starts with the state count, then four dwords per state. A state's position in the list
// is also the index its object record carries.
void EffectWriter::AddSampler(const SamplerDesc& sampler, const StateOwner& owner, std::vector<uint32_t>& out)
{
    out.push_back(static_cast<uint32_t>(sampler.states.size()));
    for (size_t i = 0; i < sampler.states.size(); ++i)
        AddState(sampler.states[i], owner, static_cast<uint32_t>(i), out);
}

void EffectWriter::AddState(const StateAssignment& state, const StateOwner& owner, uint32_t stateIndex,
                            std::vector<uint32_t>& out)
{
    uint32_t typeOffset = AddTypedef(state.type, std::string(), std::string());
    uint32_t valueOffset = 0;
    if (state.type.IsSampler()) {
        valueOffset = AddDwords({0}); // an empty sampler block; the referenced parameter's is applied
    } else if (state.type.IsNumeric()) {
        std::vector<uint32_t> value = state.data;
        // The value is made to fit the declared type exactly: missing components become zero and
        // surplus ones are dropped.
        value.resize(state.type.ComponentCount() * state.type.ElementCount(), 0);
        valueOffset = AddDwords(value);
    } else {
        valueOffset = AddObjectIds(1);
    }
    out.insert(out.end(), {state.operation, state.index, typeOffset, valueOffset});

    // The record ties shader code or a parameter name back to this state through owner and index.
    // States from other sources, and shader states without code, get no record, though a
    // non-numeric, non-sampler state has already taken an object id.
    Blob record;
    record.head = {owner.first, owner.second, kNone, stateIndex, 0}; // kNone: no array element
    if (state.source == StateAssignment::Source::Reference) {
        record.head[4] = kUsageReference;
        record.bytes = NameBytes(state.reference);
        resources_.push_back(std::move(record));
    } else if (state.source == StateAssignment::Source::Shader && !state.shader.empty()) {
        record.head[4] = kUsageCode;
        record.bytes = state.shader;
        resources_.push_back(std::move(record));
    }
}

void EffectWriter::AddAnnotations(const std::vector<Annotation>& annotations, std::vector<uint32_t>& out)
{
    for (const Annotation& a : annotations) {
        uint32_t typeOffset = AddTypedef(a.type, a.name, std::string());
        uint32_t valueOffset;
        if (a.type.type == D3DXPT_STRING) {
            Blob s;
            // Must read nextObject_ before AddObjectIds advances it, so that the string record and
            // the value in the pool carry the same id.
            s.head = {nextObject_};
            s.bytes = NameBytes(a.text);
            strings_.push_back(std::move(s));
            valueOffset = AddObjectIds(1);
        } else {
            valueOffset = AddDwords(a.data);
        }
        out.insert(out.end(), {typeOffset, valueOffset});
    }
}

std::vector<uint8_t> EffectWriter::Write(const Effect& effect)
{
    // All shared state is reset here, so one writer can serve several effects without offsets or
    // ids leaking from one to the next.
    data_.assign(1, 0); // offset 0: the empty name
    emptyName_ = 0;
    strings_.clear();
    resources_.clear();
    nextObject_ = 1;

    std::vector<uint32_t> structure;
    for (size_t pi = 0; pi < effect.parameters.size(); ++pi) {
        const Parameter& p = effect.parameters[pi];
        uint32_t typeOffset = AddTypedef(p.type, p.name, p.semantic);
        uint32_t valueOffset;
        if (p.type.IsNumeric()) {
            valueOffset = AddDwords(p.data);
        } else if (p.type.IsSampler()) {
            // Built apart from the pool because AddState appends types and values to data_ while
            // the block is still growing. at(0) throws std::out_of_range when the parameter has no
            // sampler entry.
            std::vector<uint32_t> block;
            AddSampler(p.samplers.at(0), StateOwner{kNone, static_cast<uint32_t>(pi)}, block);
            valueOffset = AddDwords(block);
        } else {
            valueOffset = AddObjectIds(p.type.ElementCount());
        }
        // The annotation count comes before the annotation pairs, so a reader knows how many to
        // expect.
        structure.insert(structure.end(), {typeOffset, valueOffset, p.flags,
                                           static_cast<uint32_t>(p.annotations.size())});
        AddAnnotations(p.annotations, structure);
    }

    for (size_t ti = 0; ti < effect.techniques.size(); ++ti) {
        const Technique& t = effect.techniques[ti];
        structure.insert(structure.end(), {AddName(t.name), static_cast<uint32_t>(t.annotations.size()),
                                           static_cast<uint32_t>(t.passes.size())});
        AddAnnotations(t.annotations, structure);
        for (size_t pi = 0; pi < t.passes.size(); ++pi) {
            const Pass& pass = t.passes[pi];
            structure.insert(structure.end(), {AddName(pass.name), static_cast<uint32_t>(pass.annotations.size()),
                                               static_cast<uint32_t>(pass.states.size())});
            AddAnnotations(pass.annotations, structure);
            StateOwner owner{static_cast<uint32_t>(ti), static_cast<uint32_t>(pi)};
            for (size_t si = 0; si < pass.states.size(); ++si)
                AddState(pass.states[si], owner, static_cast<uint32_t>(si), structure);
        }
    }

    std::vector<uint32_t> out = {kTag, static_cast<uint32_t>(data_.size() * 4)};
    out.insert(out.end(), data_.begin(), data_.end());
    // nextObject_ is one past the highest id used, so it counts the ids including the free 0: two
    // objects give 3.
    out.insert(out.end(), {static_cast<uint32_t>(effect.parameters.size()),
                           static_cast<uint32_t>(effect.techniques.size()), 0, nextObject_});
    out.insert(out.end(), structure.begin(), structure.end());
    out.insert(out.end(), {static_cast<uint32_t>(strings_.size()), static_cast<uint32_t>(resources_.size())});
    for (const Blob& b : strings_) {
        out.insert(out.end(), b.head.begin(), b.head.end());
        AppendBytes(out, b.bytes);
    }
    for (const Blob& b : resources_) {
        out.insert(out.end(), b.head.begin(), b.head.end());
        AppendBytes(out, b.bytes);
    }

    // The dwords are copied as they lie in memory, so the output has the host's byte order,
    // little-endian on x86.
    std::vector<uint8_t> bytes(out.size() * 4);
    std::memcpy(bytes.data(), out.data(), bytes.size());
    return bytes;
}

} // namespace fxpack
