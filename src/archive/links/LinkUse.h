#pragma once
// What the file links ask of the current document: staging the stored bytes of the links a save writes, and taking
// a picture file. Declared here for the links, which are parameters and stand below the store; defined by the store
// (archive/document/KR_DocResManager.cpp). Without a current document each does nothing.
#include <string>

class KR_ImageFileLink;
class ResourceKey;

// KR_DocResManager::MarkEffectUsed and MarkImageUsed of the current document.
void MarkEffectUsedInCurrentDocument(const ResourceKey& link);
void MarkImageUsedInCurrentDocument(const ResourceKey& link);
// KR_DocResManager::SetImageFile of the current document, without a delay; false when there is none.
bool SetImageFileInCurrentDocument(KR_ImageFileLink& link, const std::wstring& path);
