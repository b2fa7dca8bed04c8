/*
 * Turns an Effect description into the dwords of a binary effect, and remembers under a readable
 * name such as "p0.t.type" the byte offset where fields were written, so that a caller can read or
 * patch one field of the result. Build runs a Writer over the effect in two steps: Prepare places
 * the names of structure members, then Write walks parameters, techniques and passes and joins the
 * pieces. The functions after it make the byte blobs an effect can carry: assembled shaders,
 * constant tables and expression streams, the last two built on the Direct3D 9 convention of data
 * hidden in shader comments.
 */
#include "EffectBuilder.h"

#include <d3dx9.h>

#include <cstring>
#include <functional>
#include <stdexcept>

namespace fxbuild {

// The class follows from the shape, and rows decide first: 4x4 and also 4x1 give MatrixRows, 1x4
// gives Vector, 1x1 gives Scalar. An elements value of 0 means no array, while 1 is an array of
// one; both hold one value, but they are told apart in a sampler's resource records.
Type Numeric(std::uint32_t type, std::uint32_t rows, std::uint32_t columns, const std::string& name,
             std::uint32_t elements)
{
    Type t;
    t.type = type;
    t.cls = rows > 1 ? MatrixRows : columns > 1 ? Vector : Scalar;
    t.rows = rows;
    t.columns = columns;
    t.elements = elements;
    t.name = name;
    return t;
}

// Rows and columns keep their defaults, since Describe writes no dimensions for the Object class.
Type ObjectType(std::uint32_t type, const std::string& name, std::uint32_t elements)
{
    Type t;
    t.type = type;
    t.cls = Object;
    t.elements = elements;
    t.name = name;
    return t;
}

// The members' names and semantics have to reach Writer::PrepareNames before the type is
// described, or SideName throws.
Type StructType(const std::string& name, std::vector<Type> members)
{
    Type t;
    t.type = Void;
    t.cls = Struct;
    t.name = name;
    t.members = std::move(members);
    return t;
}

namespace {

constexpr std::uint32_t kTag = 0xFEFF0901;
// Stands in an Owner for a part that does not apply, such as the technique of a parameter's state.
constexpr std::uint32_t kNone = 0xFFFFFFFF;

// Writes the byte count, then the bytes padded with zeros to a whole dword: 5 bytes give the count
// 5 and two dwords. The count leaves the padding out, so a reader has to round it up to find what
// follows.
void AppendBytes(Dwords& out, const Bytes& bytes)
{
    out.push_back(static_cast<std::uint32_t>(bytes.size()));
    const std::size_t at = out.size();
    out.resize(at + (bytes.size() + 3) / 4, 0);
    // With no bytes nothing was added after the count, so out[at] would lie past the end.
    if (!bytes.empty())
        std::memcpy(&out[at], bytes.data(), bytes.size());
}

// Where a state lies, for the resource records that refer to it.
struct Owner {
    // For a pass state, index is the pass within the technique. For a sampler state of a
    // parameter, technique is kNone and index is the parameter; element is the array element, or
    // kNone when the sampler is no array.
    std::uint32_t technique, index, element;
};

// Collects three dword streams that grow side by side: data (names, types, values), structure (the
// records of parameters, techniques and passes) and tail (object bytes and resources). Offsets are
// noted relative to their own stream, as the final positions depend on the sizes of the streams
// before it. The streams and counters are not reset, so one Writer serves one effect.
class Writer {
public:
    // Prepare must have run on the same effect. The order of the Put calls is the file format:
    // each record has its fixed dwords first, with the counts, and then the annotations, passes or
    // states counted.
    Built Write(const Effect& effect)
    {
        for (std::size_t p = 0; p < effect.parameters.size(); ++p) {
            const Parameter& parameter = effect.parameters[p];
            const std::string field = "p" + std::to_string(p);
            const std::uint32_t type = TypeDesc(parameter.type, field + ".t");
            const std::uint32_t value = ValueOf(parameter.type, parameter.value, field + ".v",
                                                Owner{kNone, static_cast<std::uint32_t>(p), kNone});
            // The type and value dwords are offsets from the start of the data, not of the file,
            // so they stay right whatever comes before the data. The file position is 8 bytes
            // further on.
            Put(field + ".type", type);
            Put(field + ".value", value);
            Put(field + ".flags", parameter.flags);
            Put(field + ".annotations", static_cast<std::uint32_t>(parameter.annotations.size()));
            Annotations(parameter.annotations, field);
        }
        for (std::size_t t = 0; t < effect.techniques.size(); ++t) {
            const Technique& technique = effect.techniques[t];
            const std::string field = "t" + std::to_string(t);
            Put(field + ".name", Name(technique.name, field + ".name"));
            Put(field + ".annotations", static_cast<std::uint32_t>(technique.annotations.size()));
            Put(field + ".passes", static_cast<std::uint32_t>(technique.passes.size()));
            Annotations(technique.annotations, field);
            for (std::size_t p = 0; p < technique.passes.size(); ++p) {
                const Pass& pass = technique.passes[p];
                const std::string passField = field + ".p" + std::to_string(p);
                Put(passField + ".name", Name(pass.name, passField + ".name"));
                Put(passField + ".annotations", static_cast<std::uint32_t>(pass.annotations.size()));
                Put(passField + ".states", static_cast<std::uint32_t>(pass.states.size()));
                Annotations(pass.annotations, passField);
                for (std::size_t s = 0; s < pass.states.size(); ++s)
                    StateRecord(pass.states[s], passField + ".s" + std::to_string(s), m_structure, true,
                                Owner{static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(p), kNone},
                                static_cast<std::uint32_t>(s));
            }
        }

        Built built;
        // Everything is a whole number of dwords from here on. With 10 dwords of data the data
        // size is 40, the four counts start at 48 and the structure at 64; a structure of 4 dwords
        // then puts the tail at 80.
        Dwords out = {kTag, static_cast<std::uint32_t>(m_data.size() * 4)};
        built.at["data size"] = 4;
        const std::size_t dataStart = 8;
        out.insert(out.end(), m_data.begin(), m_data.end());
        const std::size_t countsStart = out.size() * 4;
        built.at["parameters"] = countsStart;
        built.at["techniques"] = countsStart + 4;
        built.at["objects"] = countsStart + 12;
        // The last count is the next free object id, one more than the ids handed out: three
        // objects get the ids 1 to 3 and 4 is written here.
        out.insert(out.end(), {static_cast<std::uint32_t>(effect.parameters.size()),
                               static_cast<std::uint32_t>(effect.techniques.size()), 0, m_nextObject});
        const std::size_t structureStart = out.size() * 4;
        out.insert(out.end(), m_structure.begin(), m_structure.end());
        const std::size_t tailStart = out.size() * 4;
        built.at["strings"] = tailStart;
        built.at["resources"] = tailStart + 4;
        out.insert(out.end(), {m_objectCount, m_resourceCount});
        out.insert(out.end(), m_tail.begin(), m_tail.end());

        // The streams now have their places, so the relative offsets can become offsets in the
        // finished bytes. The tail needs 8 more for the two counts in front of its records.
        for (const auto& [field, offset] : m_dataFields)
            built.at[field] = dataStart + offset;
        for (const auto& [field, offset] : m_structureFields)
            built.at[field] = structureStart + offset;
        for (const auto& [field, offset] : m_tailFields)
            built.at[field] = tailStart + 8 + offset;
        built.bytes.resize(out.size() * 4);
        std::memcpy(built.bytes.data(), out.data(), built.bytes.size());
        return built;
    }

private:
    // The offset the next dword of data will get. Callers take it before they append, and it is
    // also the form in which the file refers to names, types and values.
    std::uint32_t DataAt() const { return static_cast<std::uint32_t>(m_data.size() * 4); }

    void Put(const std::string& field, std::uint32_t value)
    {
        m_structureFields[field] = m_structure.size() * 4;
        m_structure.push_back(value);
    }

    void Tail(const std::string& field, std::uint32_t value)
    {
        m_tailFields[field] = m_tail.size() * 4;
        m_tail.push_back(value);
    }

    // The field ".bytes" points just past the size. For empty content no bytes lie there, and the
    // offset is that of whatever is written next.
    void TailBytes(const std::string& field, const Bytes& bytes)
    {
        m_tailFields[field + ".size"] = m_tail.size() * 4;
        m_tailFields[field + ".bytes"] = m_tail.size() * 4 + 4;
        AppendBytes(m_tail, bytes);
    }

    // Returns the data offset of the name's length dword. An empty name adds nothing and refers to
    // the zero dword at offset 0, so no field ".length" exists for it.
    std::uint32_t Name(const std::string& name, const std::string& field)
    {
        if (name.empty())
            return 0;
        const std::uint32_t offset = DataAt();
        m_dataFields[field + ".length"] = offset;
        AppendBytes(m_data, NameBytes(name));
        return offset;
    }

    // kEmptyName asks for a real entry that holds just the terminator, with length 1, unlike an
    // empty string, which shares offset 0.
    static Bytes NameBytes(const std::string& name) { return name == kEmptyName ? Bytes{0} : Text(name); }

    std::uint32_t TypeDesc(const Type& t, const std::string& field)
    {
        // Names first, then the description: the layout our packer writes.
        const std::uint32_t name = Name(t.name, field + ".name");
        const std::uint32_t semantic = Name(t.semantic, field + ".semantic");
        const std::uint32_t offset = DataAt();
        Describe(t, field, name, semantic);
        return offset;
    }

    // A type's description; a structure's members follow it inline (their names were placed up front).
    void Describe(const Type& t, const std::string& field, std::uint32_t name, std::uint32_t semantic)
    {
        const char* names[] = {".type", ".class", ".name", ".semantic", ".elements"};
        const std::uint32_t values[] = {t.type, t.cls, name, semantic, t.elements};
        for (int i = 0; i < 5; ++i) {
            m_dataFields[field + names[i]] = DataAt();
            m_data.push_back(values[i]);
        }
        // The count and the members continue the same run of dwords, so nothing else may be
        // appended to the data until the recursion is done. That is why members take their names
        // from SideName instead of calling Name here.
        if (t.cls == Struct) {
            m_dataFields[field + ".members"] = DataAt();
            m_data.push_back(static_cast<std::uint32_t>(t.members.size()));
            for (std::size_t m = 0; m < t.members.size(); ++m) {
                const Type& member = t.members[m];
                Describe(member, field + ".m" + std::to_string(m), SideName(member.name), SideName(member.semantic));
            }
        } else if (t.cls != Object) {
            // A vector stores columns before rows, the other numeric classes rows before columns:
            // a 1x4 vector ends in 4, 1 and a 4x3 matrix in 4, 3. The field names follow the swap,
            // so ".rows" finds the rows in both.
            m_dataFields[field + (t.cls == Vector ? ".columns" : ".rows")] = DataAt();
            m_data.push_back(t.cls == Vector ? t.columns : t.rows);
            m_dataFields[field + (t.cls == Vector ? ".rows" : ".columns")] = DataAt();
            m_data.push_back(t.cls == Vector ? t.rows : t.columns);
        }
    }

    // The names of members are written before everything else (Prepare).
    std::uint32_t SideName(const std::string& name)
    {
        if (name.empty())
            return 0;
        const auto found = m_sideNames.find(name);
        // Prepare visits the types of parameters, not those of annotations or states; a structure
        // with named members used there ends up here.
        if (found == m_sideNames.end())
            throw std::logic_error("a member name not prepared");
        return found->second;
    }

    // Places the name and semantic of each member, at any depth, once per distinct text; members
    // with equal names share one offset. The name of the outermost type is left to TypeDesc.
    void PrepareNames(const Type& t)
    {
        for (const Type& m : t.members) {
            for (const std::string& name : {m.name, m.semantic})
                if (!name.empty() && !m_sideNames.count(name)) {
                    m_sideNames[name] = DataAt();
                    AppendBytes(m_data, NameBytes(name));
                }
            PrepareNames(m);
        }
    }

    // Appends a value to the data and returns its offset. There are three forms: a block of states
    // per sampler element, an object id per element for other objects, and plain dwords for the
    // rest.
    std::uint32_t ValueOf(const Type& t, const Value& v, const std::string& field, const Owner& owner)
    {
        const std::uint32_t count = t.elements ? t.elements : 1;
        const std::uint32_t offset = DataAt();
        if (t.cls == Object && t.type >= Sampler && t.type <= Sampler2D + 2) {
            // Each element's states; their types and values are placed first, then the block.
            std::vector<Dwords> blocks;
            for (std::uint32_t e = 0; e < count; ++e) {
                const std::vector<State> none;
                // An element without given states still gets a block, a single dword with the
                // count 0, so that the number of blocks matches the type.
                const std::vector<State>& states = e < v.samplers.size() ? v.samplers[e] : none;
                Dwords block = {static_cast<std::uint32_t>(states.size())};
                const std::string blockField = field + (count > 1 ? ".e" + std::to_string(e) : std::string());
                for (std::size_t s = 0; s < states.size(); ++s)
                    StateRecord(states[s], blockField + ".s" + std::to_string(s), block, false,
                                Owner{owner.technique, owner.index, t.elements ? e : kNone},
                                static_cast<std::uint32_t>(s));
                blocks.push_back(block);
            }
            // Taken after the loop and not from offset, because StateRecord has appended the
            // states' own types and values to the data in the meantime. From here the blocks go in
            // back to back.
            const std::uint32_t at = DataAt();
            std::uint32_t blockAt = at;
            for (std::uint32_t e = 0; e < count; ++e) {
                const std::string blockField = field + (count > 1 ? ".e" + std::to_string(e) : std::string());
                // The block's place is known now, so the fields noted by StateRecord can move to
                // m_dataFields.
                for (auto& [name, relative] : m_pendingBlockFields[blockField])
                    m_dataFields[name] = blockAt + relative;
                m_dataFields[blockField] = blockAt;
                // A block is one dword for the count and four for each state: with two states in
                // element 0, element 1 starts 36 bytes later.
                blockAt += static_cast<std::uint32_t>(blocks[e].size() * 4);
                m_data.insert(m_data.end(), blocks[e].begin(), blocks[e].end());
            }
            return at;
        }
        if (t.cls == Object) {
            m_dataFields[field] = offset;
            for (std::uint32_t e = 0; e < count; ++e) {
                // Each element takes an id, with or without bytes of its own. If just the second
                // of three textures has bytes, the ids 1, 2 and 3 go into the data and a single
                // record "o0" with id 2 goes to the tail. With nullRecords set, the others get
                // records of size 0 too.
                const std::uint32_t id = m_nextObject++;
                m_data.push_back(id);
                if ((e < v.objects.size() && !v.objects[e].empty()) || v.nullRecords) {
                    const std::string record = "o" + std::to_string(m_objectCount++);
                    Tail(record + ".id", id);
                    TailBytes(record, e < v.objects.size() ? v.objects[e] : Bytes());
                }
            }
            return offset;
        }
        m_dataFields[field] = offset;
        // The dwords go in as given, so the caller supplies as many as the type's rows, columns,
        // elements and members call for.
        m_data.insert(m_data.end(), v.numbers.begin(), v.numbers.end());
        return offset;
    }

    // A state of a pass (written to the structure) or of a sampler (written to its block, fields noted relative
    // to the block until it is placed).
    void StateRecord(const State& state, const std::string& field, Dwords& out, bool inStructure, const Owner& owner,
                     std::uint32_t stateIndex)
    {
        // The type and value go to the data before the four dwords of the record go to out, which
        // holds their offsets. A sampler's block is a separate vector for this reason: it stays in
        // one piece while the data grows.
        const std::uint32_t type = TypeDesc(state.type, field + ".t");
        const std::uint32_t value = ValueOf(state.type, state.value, field + ".v", owner);
        const char* names[] = {".op", ".index", ".type", ".value"};
        const std::uint32_t values[] = {state.op, state.index, type, value};
        for (int i = 0; i < 4; ++i) {
            if (inStructure)
                m_structureFields[field + names[i]] = m_structure.size() * 4;
            else
                m_pendingBlockFields[BlockOf(field)][field + names[i]] = static_cast<std::uint32_t>(out.size() * 4);
            out.push_back(values[i]);
        }
        // A resource names its state by position, through the owner and stateIndex; the state's
        // own record holds no reference to it.
        for (const Resource& resource : state.resources) {
            const std::string record = "r" + std::to_string(m_resourceCount++);
            Tail(record + ".technique", owner.technique);
            Tail(record + ".index", owner.index);
            Tail(record + ".element", owner.element);
            Tail(record + ".state", stateIndex);
            Tail(record + ".usage", resource.usage);
            TailBytes(record, resource.bytes);
        }
    }

    // Cuts the state's part off the field: "p0.v.e1.s2" gives "p0.v.e1", the same key ValueOf uses
    // to look the pending fields up.
    static std::string BlockOf(const std::string& stateField) { return stateField.substr(0, stateField.rfind(".s")); }

    // Writes a type and value pair for each annotation; the caller has already put their number
    // into the record. Their values have no owner, so all its parts are kNone.
    void Annotations(const std::vector<Annotation>& annotations, const std::string& owner)
    {
        for (std::size_t a = 0; a < annotations.size(); ++a) {
            const std::string field = owner + ".a" + std::to_string(a);
            const std::uint32_t type = TypeDesc(annotations[a].type, field + ".t");
            const std::uint32_t value =
                ValueOf(annotations[a].type, annotations[a].value, field + ".v", Owner{kNone, kNone, kNone});
            Put(field + ".type", type);
            Put(field + ".value", value);
        }
    }

public:
    // Has to run before Write, while the data holds just its zero dword, so that no member name
    // can fall between a structure's inline members.
    void Prepare(const Effect& effect)
    {
        for (const Parameter& p : effect.parameters)
            PrepareNames(p.type);
    }

private:
    Dwords m_data{0}; // offset 0: the empty name
    Dwords m_structure;
    Dwords m_tail;
    // Starts at 1, so no object gets the id 0.
    std::uint32_t m_nextObject = 1;
    std::uint32_t m_objectCount = 0;
    std::uint32_t m_resourceCount = 0;
    std::map<std::string, std::size_t> m_dataFields, m_structureFields, m_tailFields;
    // Keyed by the block's field, then by the full field name; the offsets are relative to the
    // block.
    std::map<std::string, std::map<std::string, std::uint32_t>> m_pendingBlockFields;
    std::map<std::string, std::uint32_t> m_sideNames;
};

} // namespace

// An unknown name throws, so a misspelt field, or one the effect did not produce, cannot pass for
// offset 0.
std::size_t Built::Offset(const std::string& field) const
{
    const auto found = at.find(field);
    if (found == at.end())
        throw std::out_of_range("no field " + field);
    return found->second;
}

std::uint32_t Built::Get(const std::string& field) const
{
    return DwordAt(bytes, Offset(field));
}

// Overwrites the dword in place. Nothing else is adjusted: a changed size or count moves no bytes
// and leaves the offsets in at as they were.
void Built::Set(const std::string& field, std::uint32_t value)
{
    SetDwordAt(bytes, Offset(field), value);
}

Built Build(const Effect& effect)
{
    Writer writer;
    writer.Prepare(effect);
    return writer.Write(effect);
}

// The terminating zero is part of the bytes, so the lengths written from them count it: "abc"
// gives 4.
Bytes Text(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Builds the table in the layout of D3DXSHADER_CONSTANTTABLE: a header of 28 bytes, 20 for each
// constant and 16 for each type. References are byte offsets from the table's start, and fields
// not put, such as the flags and default values, stay 0. With two constants the first type lies at
// 68.
Bytes ConstantTable(const std::vector<Constant>& constants, std::uint32_t version)
{
    // Header, constant infos, then types (a structure's member infos, names and types after it) and names.
    const std::size_t infos = 28;
    Bytes table(infos + constants.size() * 20, 0);
    // Takes an offset and looks the address up at each call, since text and type enlarge the table
    // and may move it.
    auto put = [&table](std::size_t at, std::uint32_t v) { std::memcpy(&table[at], &v, 4); };
    auto put16 = [&table](std::size_t at, std::uint16_t v) { std::memcpy(&table[at], &v, 2); };
    auto text = [&table](const std::string& s) {
        const std::uint32_t at = static_cast<std::uint32_t>(table.size());
        const Bytes t = Text(s);
        table.insert(table.end(), t.begin(), t.end());
        // Padding to a dword keeps the type or text that follows aligned: "abcde" with its zero
        // takes 6 bytes and is filled up to 8.
        table.resize((table.size() + 3) / 4 * 4, 0);
        return at;
    };
    // A std::function and not auto, because it calls itself for the members of a structure.
    std::function<std::uint32_t(const Constant&)> type = [&](const Constant& k) {
        const std::size_t at = table.size();
        table.resize(at + 16, 0);
        put16(at, k.cls);
        put16(at + 2, k.type);
        put16(at + 4, k.rows);
        put16(at + 6, k.columns);
        put16(at + 8, k.elements);
        put16(at + 10, static_cast<std::uint16_t>(k.members.size()));
        if (!k.members.empty()) {
            const std::size_t members = table.size();
            // The member infos, 8 bytes each, are reserved in one piece before any name or member
            // type is appended, as they have to be contiguous. Their two offsets are filled in as
            // the loop places each name and type.
            table.resize(members + 8 * k.members.size(), 0);
            put(at + 12, static_cast<std::uint32_t>(members));
            for (std::size_t m = 0; m < k.members.size(); ++m) {
                const std::uint32_t name = text(k.members[m].name);
                put(members + 8 * m, name);
                put(members + 8 * m + 4, type(k.members[m]));
            }
        }
        return static_cast<std::uint32_t>(at);
    };
    put(0, 28);
    put(8, version);
    put(12, static_cast<std::uint32_t>(constants.size()));
    put(16, static_cast<std::uint32_t>(infos));
    for (std::size_t c = 0; c < constants.size(); ++c) {
        const Constant& k = constants[c];
        const std::size_t info = infos + c * 20;
        put16(info + 4, static_cast<std::uint16_t>(k.set));
        put16(info + 6, static_cast<std::uint16_t>(k.index));
        put16(info + 8, static_cast<std::uint16_t>(k.count));
        put(info + 12, type(k));
    }
    for (std::size_t c = 0; c < constants.size(); ++c)
        put(infos + c * 20, text(constants[c].name));
    put(4, text("fxbuild"));
    put(24, text("target"));
    return table;
}

// The result is a stream of a version and an end token with three comments between its tokens:
// inputs, literals and instructions.
Bytes Expression(const std::vector<Constant>& inputs, const std::vector<double>& literals, const Dwords& code)
{
    constexpr std::uint32_t kVersion = 0x46580200, kEnd = 0x0000FFFF;
    Bytes stream(8);
    std::memcpy(&stream[0], &kVersion, 4);
    std::memcpy(&stream[4], &kEnd, 4);
    // The count takes 4 bytes and the doubles follow without a gap, so two literals make 20 bytes.
    // The doubles are not aligned to 8, which is why they are copied with memcpy.
    Bytes values(4 + literals.size() * 8);
    const std::uint32_t count = static_cast<std::uint32_t>(literals.size());
    std::memcpy(values.data(), &count, 4);
    if (!literals.empty())
        std::memcpy(&values[4], literals.data(), literals.size() * 8);
    Bytes instructions(code.size() * 4);
    if (!code.empty())
        std::memcpy(instructions.data(), code.data(), instructions.size());
    // Each comment goes in at the same token position and pushes the earlier ones back. The
    // finished stream therefore has the constant table first, then the literals, then the
    // instructions.
    stream = WithComment(stream, 0x434C5846, instructions); // FXLC
    stream = WithComment(stream, 0x54494C43, values);       // CLIT
    return WithComment(stream, kTable, ConstantTable(inputs, kVersion));
}

// Returns empty bytes when the source does not assemble, without the assembler's messages, so
// callers have to check for that.
Bytes Assemble(const std::string& source)
{
    ID3DXBuffer* code = nullptr;
    if (FAILED(D3DXAssembleShader(source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr, 0, &code,
                                  nullptr)) ||
        !code)
        return {};
    // The buffer belongs to D3DX and goes away with Release, so its content is copied first.
    const auto* start = static_cast<const std::uint8_t*>(code->GetBufferPointer());
    Bytes bytes(start, start + code->GetBufferSize());
    code->Release();
    return bytes;
}

// Inserts a comment after the first tokens dwords of the shader, which must have at least that
// many. The rest follows unchanged.
Bytes WithComment(const Bytes& shader, std::uint32_t tag, const Bytes& content, std::size_t tokens)
{
    Bytes body(4);
    std::memcpy(body.data(), &tag, 4);
    body.insert(body.end(), content.begin(), content.end());
    body.resize((body.size() + 3) / 4 * 4, 0);
    // A comment token has 0xFFFE in its low half and the length in dwords above it, counting the
    // tag but not the token itself. Content of 20 bytes makes a body of 24, so the token is
    // 0x0006FFFE. The length field has 15 bits, so a body has to stay below 0x8000 dwords.
    const std::uint32_t token = 0xFFFE | static_cast<std::uint32_t>(body.size() / 4) << 16;
    Bytes out(shader.begin(), shader.begin() + static_cast<std::ptrdiff_t>(tokens * 4));
    out.resize(out.size() + 4);
    std::memcpy(&out[out.size() - 4], &token, 4);
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), shader.begin() + static_cast<std::ptrdiff_t>(tokens * 4), shader.end());
    return out;
}

std::uint32_t DwordAt(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    // Asking at() for the last of the four bytes checks the whole dword against the end and throws
    // if it does not fit; stepping back 3 gives its first byte. memcpy allows an offset that is
    // not a multiple of 4.
    std::memcpy(&value, &bytes.at(offset + 3) - 3, 4);
    return value;
}

void SetDwordAt(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    std::memcpy(&bytes.at(offset + 3) - 3, &value, 4);
}

} // namespace fxbuild
