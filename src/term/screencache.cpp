#include "term/screencache.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/strconv.h>

#include "app/trace.h"
#include "settings/datadir.h"
#include "term/session.h"

wxString CacheHostComponent(const wxString &host)
{
    if (host.empty())
        return "%";
    wxString out;
    out.reserve(host.length());
    bool first = true;
    for (wxUniChar c : host) {
        if (c == '%')
            out += "%25";
        else if (c == '/')
            out += "%2F";
        else if (c == wxUniChar(0))
            out += "%00";
        else if (first && c == '.')
            out += "%2E";
        else
            out += c;
        first = false;
    }
    return out;
}

bool IsPlainFileName(const wxString &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (wxUniChar c : name) {
        if (c == '/' || c == wxUniChar(0))
            return false;
    }
    return true;
}

wxString CacheDir(const wxString &host, int port, const wxString &subdir, bool create)
{
    wxFileName dir = wxFileName::DirName(GetDataDir(create));
    dir.AppendDir("cache");
    dir.AppendDir(CacheHostComponent(host));
    dir.AppendDir(wxString::Format("%d", port));
    if (!subdir.empty())
        dir.AppendDir(subdir);
    if (create && !dir.DirExists()) {
        wxLogNull quiet;
        dir.Mkdir(0700, wxPATH_MKDIR_FULL);
    }
    return dir.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
}

namespace {

bool ReadWholeFile(const wxString &path, std::string &bytes)
{
    FILE *f = fopen(path.fn_str(), "rb");
    if (!f)
        return false;
    char buf[4096];
    size_t n;
    bool ok = true;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        if (bytes.size() + n > kMaxDefinitionBytes) {
            ok = false;
            break;
        }
        bytes.append(buf, n);
    }
    ok = ok && !ferror(f);
    fclose(f);
    return ok;
}

bool IsUtf8Name(const wxString &encoding)
{
    return encoding.CmpNoCase("UTF-8") == 0 || encoding.CmpNoCase("UTF8") == 0;
}

// Null when the toolkit has no converter for the name. An empty name means
// UTF-8, which is what a session speaks before it is told otherwise.
std::unique_ptr<wxMBConv> MakeConv(const wxString &encoding)
{
    if (encoding.empty() || IsUtf8Name(encoding))
        return std::unique_ptr<wxMBConv>(new wxMBConvUTF8);
    std::unique_ptr<wxCSConv> conv(new wxCSConv(encoding));
    if (!conv->IsOk())
        return nullptr;
    return std::unique_ptr<wxMBConv>(conv.release());
}

// A definition that declares its own encoding would be misread once it is
// stored in another one, so the declaration follows the conversion.
void RelabelXmlDeclaration(wxString &text, const wxString &encoding)
{
    if (!text.StartsWith("<?xml"))
        return;
    size_t end = text.find("?>");
    if (end == wxString::npos)
        return;
    size_t key = text.find("encoding", 5);
    if (key == wxString::npos || key > end)
        return;
    size_t open = key + 8;
    while (open < end && (text[open] == ' ' || text[open] == '\t' || text[open] == '='
                          || text[open] == '\r' || text[open] == '\n'))
        ++open;
    if (open >= end || (text[open] != '"' && text[open] != '\''))
        return;
    wxUniChar quote = text[open];
    size_t close = text.find(quote, open + 1);
    if (close == wxString::npos || close > end)
        return;
    text.replace(open + 1, close - open - 1, encoding);
}

} // namespace

bool ConvertFile(const wxString &source, const wxString &sourceEncoding,
                 const wxString &target, const wxString &targetEncoding)
{
    std::string in;
    if (!ReadWholeFile(source, in))
        return false;

    wxString text;
    if (!in.empty()) {
        std::unique_ptr<wxMBConv> from = MakeConv(sourceEncoding);
        if (!from)
            return false;
        text = wxString(in.data(), *from, in.size());
        if (text.empty())
            return false; // not decodable in that encoding
    }
    RelabelXmlDeclaration(text, targetEncoding);

    std::unique_ptr<wxMBConv> to = MakeConv(targetEncoding);
    if (!to)
        return false;
    wxCharBuffer out;
    size_t outLen = 0;
    if (!text.empty()) {
        out = text.mb_str(*to);
        outLen = out.length();
        if (outLen == 0)
            return false;
    }

    FILE *f = fopen(target.fn_str(), "wb");
    if (!f)
        return false;
    bool ok = outLen == 0 || fwrite(out.data(), 1, outLen, f) == outLen;
    if (fclose(f) != 0)
        ok = false;
    return ok;
}

namespace ZVTerm {

namespace {

// The cached copy is current when it exists, is not older than announced and
// has exactly the announced size.
bool IsCurrent(const wxString &path, int size, int mtime)
{
    if (size < 0)
        return false;
    struct stat st;
    if (stat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return st.st_mtime >= static_cast<time_t>(mtime)
           && st.st_size == static_cast<off_t>(size);
}

} // namespace

bool Session::RecvScreenList()
{
    for (;;) {
        wxString name;
        int size = 0, mtime = 0, reserved = 0;
        if (!RecvString(name) || !RecvInt(size) || !RecvInt(mtime) || !RecvInt(reserved))
            return false;
        // The name becomes a file name inside the cache: anything that could
        // step out of it, or that the cache directories are not set up for,
        // ends the packet before a file is touched.
        if (!IsPlainFileName(name) || m_screenDir.empty() || m_fixedDir.empty())
            return false;

        wxString cached = m_screenDir + name;
        wxString fixed = m_fixedDir + name;
        ZV_TRACE("screen file: %s", cached);

        if (IsCurrent(cached, size, mtime)) {
            if (!SendByte(0x83))
                return false;
        } else {
            ZV_TRACE("cache is old. downloading ...");
            unlink(cached.fn_str());
            bool ok = DownloadScreen(name, cached);
            ConvertFile(cached, m_encodingName, fixed, "UTF-8");
            if (!ok)
                return false;
        }

        if (m_owner)
            m_owner->LoadScreen(name, fixed);
        if (m_showFirstWindow) {
            m_showFirstWindow = false;
            if (m_owner && !m_owner->ShowWindow(name, true))
                return false;
        }

        unsigned char more = 0;
        if (!RecvByte(more))
            return false;
        if (more != 0x02)
            break;
    }
    bool ok = SendByte(0x04);
    return SendInt(0) && ok;
}

bool Session::DownloadScreen(const wxString &name, const wxString &path)
{
    if (!SendByte(0x03) || !SendString(name))
        return false;
    unsigned char reply = 0;
    if (!RecvByte(reply) || reply != 0x07)
        return false;

    // A file that cannot be made or written still has its bytes on the wire:
    // they are read and dropped, so that what follows them is read as
    // packets again rather than the definition's bytes.
    int fd = open(path.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    bool stored = fd >= 0;

    int remaining = 0;
    bool ok = RecvInt(remaining);
    char buffer[4096];
    while (ok && remaining > 0) {
        int chunk = remaining < static_cast<int>(sizeof buffer) ? remaining
                                                                 : static_cast<int>(sizeof buffer);
        if (Recv(buffer, chunk) != chunk) {
            ok = false;
            break;
        }
        const char *p = buffer;
        int left = chunk;
        while (stored && left > 0) {
            ssize_t w = write(fd, p, left);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                stored = false;
                break;
            }
            p += w;
            left -= static_cast<int>(w);
        }
        remaining -= chunk;
    }
    if (fd >= 0 && close(fd) != 0)
        stored = false;
    return ok && stored;
}

} // namespace ZVTerm
