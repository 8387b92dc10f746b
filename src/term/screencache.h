#pragma once
#include <cstddef>

#include <wx/string.h>

// The screen definition cache below the data directory:
//   cache/<host>/<port>/screen        definitions as downloaded
//   cache/<host>/<port>/screen_fixed  the same, re-encoded as UTF-8
//
// Returns the directory for (host, port, subdir), ending with the path
// separator; subdir is left out when empty. With create set, missing
// directories are made with mode 0700. A host name that cannot stand as one
// path component is encoded (see CacheHostComponent) so that every host's
// cache stays below cache/.
wxString CacheDir(const wxString &host, int port, const wxString &subdir, bool create);

// The directory name used for host: '%', '/', NUL and a leading '.' become
// %25, %2F, %00 and %2E; an empty name becomes "%". Reversible and free of
// collisions; ordinary host names and addresses come back unchanged.
wxString CacheHostComponent(const wxString &host);

// True when name can be used as a file name inside a cache directory: not
// empty, not "." or "..", no '/' and no NUL.
bool IsPlainFileName(const wxString &name);

// The largest definition ConvertFile takes. Conversion holds the whole text
// in memory (several times its size as wide characters); real definitions
// are a few kilobytes, and a server announcing gigabytes must not exhaust
// the client's memory.
const size_t kMaxDefinitionBytes = 32 * 1024 * 1024;

// Reads the whole of source decoding it from sourceEncoding and writes it to
// target (created or truncated) in targetEncoding. False when the source
// cannot be read or decoded, is larger than kMaxDefinitionBytes, or the
// target cannot be written.
bool ConvertFile(const wxString &source, const wxString &sourceEncoding,
                 const wxString &target, const wxString &targetEncoding);
