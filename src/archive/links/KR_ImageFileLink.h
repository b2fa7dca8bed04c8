#pragma once
// A link to a picture, with its own undo control over the name and stamp.
#include "archive/links/KR_FileLink3.h"
#include "params/MediaParamT.h"

#include <vector>

class KR_ImageFileLink : public KR_FileLink3 {
public:
    // The undo member: a snapshot of the link's key and a history of at most 20 earlier keys, newest first.
    class UndoImage : public UndoHistoryT<ResourceKey> {
    public:
        explicit UndoImage(KR_ImageFileLink* owner) : link(owner) {}

        void OnParamDestroyed() override { link = nullptr; }
        bool SkipsUndo() const override { return false; }
        // Takes the link's key as the snapshot when it differs (there is no undo manager to report to).
        void OnChanged(MediaControl* source) override;

        KR_ImageFileLink* link;

    private:
        // Writes the snapshot into the link and notifies, without comparing first.
        void RestoreSnapshot() override;
    };

    KR_ImageFileLink() : undo(this) { BindUndoControl(); }
    explicit KR_ImageFileLink(const std::wstring& path) : KR_FileLink3(path), undo(this) { BindUndoControl(); }
    // Always resource 62 of the module given, whatever the identifier.
    KR_ImageFileLink(int resourceId, const std::wstring& moduleName);
    explicit KR_ImageFileLink(const ResourceKey& resourceKey) : KR_FileLink3(resourceKey), undo(this)
    {
        BindUndoControl();
    }
    // Name and stamp; the copy has its own undo control with an empty history.
    KR_ImageFileLink(const KR_ImageFileLink& other) : KR_FileLink3(other), undo(this) { BindUndoControl(); }
    // Name and stamp stored directly; the controls stay this link's own.
    KR_ImageFileLink& operator=(const KR_ImageFileLink& other);
    ~KR_ImageFileLink() override;

    // Becomes a link to the text of a fresh GUID as a path, stamp 0. Raises ComResultError(E_OUTOFMEMORY) when the
    // text cannot be allocated.
    void CreateWithNewGuid();
    // Nothing for an empty path. Otherwise the current document takes the file (KR_DocResManager::SetImageFile),
    // this link takes the key made for it and the controls other than source are told.
    void SetFile(const std::wstring& path, MediaControl* source);
    // A direction of 0 or more sets an empty path, which does nothing.
    void Step(int direction, MediaControl* source) override;

    UndoImage undo;

private:
    void BindUndoControl();
};

// Archive form of a picture link: the key form of KR_FileLink3, read into the link directly without notification.
// A list of links is an int count and that many links; writing one marks each picture used (WriteUsedImageLink).
void ReadImageFileLink(KR_IOF_Archive& archive, KR_ImageFileLink& link);
void ReadImageFileLinks(KR_IOF_Archive& archive, std::vector<KR_ImageFileLink>& links);
void WriteImageLinks(KR_IOF_Archive& archive, const std::vector<KR_ImageFileLink>& links);

// How a Save writes a picture link: the current document (when there is one) stages the picture's bytes for the
// save, then the link is written. Every picture link a record writes goes through here.
void WriteUsedImageLink(KR_IOF_Archive& archive, const KR_ImageFileLink& link);
