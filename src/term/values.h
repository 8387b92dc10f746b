#pragma once
// Internals of the value exchange that tests and benchmarks reach directly.
#include <functional>

#include <wx/string.h>

namespace ZVTerm {

// Binary values move between socket and file in pieces of at most this many
// bytes, through one buffer.
const int kBlobChunk = 4096;

// How deep window data may nest arrays and records. Real screens nest a few
// levels; a hostile packet nesting thousands deep fails instead of
// exhausting the stack.
const int kMaxValueDepth = 100;

// The prefix of the temporary files that hold received binary values.
const char *const kBlobPrefix = "zv_blob_";

// Moves length bytes: read(buffer, n) must fill n bytes, write(buffer, n)
// must take them; both return false on failure, which stops the copy.
bool CopyInChunks(unsigned length, const std::function<bool(char *, int)> &read,
                  const std::function<bool(const char *, int)> &write);

} // namespace ZVTerm
