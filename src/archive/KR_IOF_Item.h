#pragma once
// Bases of every persistent class.
//
// A record is a chain of class blocks: the class's tag (its own name) and version, its own fields, then the block of
// its direct base, down to the class derived from KR_IOF_Item or ZEL_IOF_Item (those two write no block). Each class
// has its own non-virtual Load (archive, version) that reads its fields as the version says and then its base block
// (tag read and dropped, version, then the base's Load); a loader returns true.
class KR_IOF_Archive;

class KR_IOF_Item {
public:
    virtual ~KR_IOF_Item() = default;
    // Writes the whole block chain, own tag first, at the newest version.
    virtual void Save(KR_IOF_Archive& archive) = 0;
};

// Common base of the item families that share one registry (tree and node-system nodes, geometries, emitters,
// physics, particle-system effects).
class ZEL_IOF_Item : public KR_IOF_Item {
};
