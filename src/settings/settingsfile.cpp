/*
 * Turns settings-file text into numbers and writes settings files through a temporary file.
 * ReadInt clamps ReadLong's result into int range. SaveXmlAtomically serialises the document to
 * memory first and hands the bytes to WriteFileAtomically, which commits only after both write and
 * flush succeed.
 */
#include "settings/settingsfile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <wx/ffile.h>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

long ReadLong(const wxString &text)
{
    wxScopedCharBuffer utf8 = text.utf8_str();
    // Cleared first, so any ERANGE left by strtol comes from this conversion.
    errno = 0;
    return strtol(utf8.data(), nullptr, 10);
}

int ReadInt(const wxString &text)
{
    long v = ReadLong(text);
    // Where long is wider than int, "3000000000" becomes INT_MAX, 2147483647.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

bool WriteFileAtomically(const wxString &path, const void *data, size_t length)
{
    wxLogNull quiet; // write failures of the settings files are not reported
    wxTempFile tmp;
    if (!tmp.Open(path))
        return false;
    if (!tmp.Write(data, length) || !tmp.Flush()) {
        tmp.Discard();
        return false;
    }
    return tmp.Commit();
}

bool SaveXmlAtomically(wxXmlDocument &doc, const wxString &path)
{
    doc.SetVersion("1.0");
    doc.SetFileEncoding("utf-8");
    wxMemoryOutputStream out;
    if (!doc.Save(out, 2))
        return false;
    wxStreamBuffer *buf = out.GetOutputStreamBuffer();
    // The stream's position is the number of bytes Save produced.
    return WriteFileAtomically(path, buf->GetBufferStart(), buf->GetIntPosition());
}
