#pragma once
// The check of .x mesh bytes before they reach D3DX. The 16-byte header ("xof ", a version of four digits, the
// format "txt ", "bin ", "tzip" or "bzip", the float size "0032" or "0064") names one D3DX reads; a binary token
// stream ("bin ", or "bzip" decompressed) has every token whole within its bytes and of a kind the format defines;
// compressed data (a DWORD total, then MSZIP blocks of a WORD uncompressed and a WORD compressed size and "CK" and
// deflate data, the history running on from block to block) has every block within the bytes, inflating to exactly
// its stated size, the sizes adding up to the total less the header, a total past the header, and no byte after
// the last block. Text is tokenised by D3DX within its bytes; only its header and its templates are read. A value
// the format allows passes, whatever D3DX then makes of it, but for what D3DX on this platform faults on: a binary
// name or string of more than 512 bytes, more than 160 templates declared, a template member's name of more than
// 40 characters (text or binary), a 64-bit binary stream that, read with 4-byte floats as the platform reads it,
// holds any of those before it breaks off, and an MSZIP block of more than 32,768 bytes (the format's own limit).
#include <cstddef>

// True when the bytes must not reach D3DX.
bool XMeshFault(const void* bytes, std::size_t size);
