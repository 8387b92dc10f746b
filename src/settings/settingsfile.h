#pragma once
#include <cstddef>

#include <wx/string.h>

class wxXmlDocument;

// Numbers in the settings files are read like strtol with base 10: leading
// white space and a sign allowed, stops at the first non-digit, 0 without
// digits. Out-of-range values saturate.
long ReadLong(const wxString &text);
int ReadInt(const wxString &text);

// Replaces path with the given bytes through a temporary file in the same
// directory and a rename, so readers see the old file or the new one, never
// a partial one. Silent; false when anything failed (the old file then stays).
bool WriteFileAtomically(const wxString &path, const void *data, size_t length);

// Saves doc (version 1.0, utf-8, two-space indentation) atomically to path.
bool SaveXmlAtomically(wxXmlDocument &doc, const wxString &path);
