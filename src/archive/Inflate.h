#pragma once
// A bounded inflate of raw deflate data (the blocks of stored, fixed and dynamic Huffman codes), for checking
// compressed stored bytes before a library decompresses them: it reads only within its bytes, writes only up to
// its limit, and refers back only into what the output already holds.
#include <cstddef>
#include <vector>

// Inflates one deflate stream, up to and including its final block, appending to out; back references may reach
// into what out held before (the data of the streams before it). False when the stream is malformed, ends before
// its final block, refers back past the start of out or would make out longer than limit (out then holds part of
// it).
bool InflateAppend(const unsigned char* bytes, std::size_t size, std::vector<unsigned char>& out, std::size_t limit);
