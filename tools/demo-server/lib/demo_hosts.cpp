/*
 * Merges one host entry into an XML host list on disk. The file is loaded, or a new "hosts" root
 * is made when no file exists, and a "host" element is built from the entry. The first host with
 * the same configname is kept unchanged when its hostname, port, application and serverencoding
 * texts all match; otherwise it is replaced in place. With no host of that name, the new element
 * is appended. The result is written to a temporary file next to the path and renamed over it.
 */
#include "demo_hosts.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>
#include <wx/xml/xml.h>

namespace ZVDemo {

namespace {

// Entry fields are UTF-8 and are converted before being compared with text read from the XML.
wxString W(const std::string &s)
{
    return wxString::FromUTF8(s.c_str());
}

// The returned node is owned by whoever adds it as a child.
wxXmlNode *TextElement(const char *name, const wxString &text)
{
    wxXmlNode *e = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    e->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), text));
    return e;
}

// Gives the content of the first child element with this name, or an empty string if there is
// none.
wxString ChildText(const wxXmlNode *host, const char *name)
{
    for (const wxXmlNode *n = host->GetChildren(); n; n = n->GetNext())
        if (n->GetType() == wxXML_ELEMENT_NODE && n->GetName() == name)
            return n->GetNodeContent();
    return wxString();
}

// The port is compared as decimal text, so 8000 matches "8000" but not "08000", which counts as
// different and leads to a replacement.
bool Same(const wxXmlNode *host, const HostEntry &e)
{
    return ChildText(host, "hostname") == W(e.hostname) &&
           ChildText(host, "port") == wxString::Format("%d", e.port) &&
           ChildText(host, "application") == W(e.application) &&
           ChildText(host, "serverencoding") == W(e.serverencoding);
}

} // namespace

HostListChange UpdateHostList(const std::string &path, const HostEntry &entry, std::string &error)
{
    wxXmlDocument doc;
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (exists) {
        // wxLogNull keeps wx from reporting the load failure itself; the failure reaches the
        // caller through error instead.
        wxLogNull quiet;
        if (!doc.Load(W(path)) || !doc.GetRoot()) {
            error = path + " exists but is not a readable host list; it was left unchanged";
            return HostListChange::kFailed;
        }
    } else {
        doc.SetRoot(new wxXmlNode(wxXML_ELEMENT_NODE, "hosts"));
    }
    wxXmlNode *root = doc.GetRoot();

    wxXmlNode *host = new wxXmlNode(wxXML_ELEMENT_NODE, "host");
    host->AddAttribute("configname", W(entry.configname));
    host->AddChild(TextElement("hostname", W(entry.hostname)));
    host->AddChild(TextElement("port", wxString::Format("%d", entry.port)));
    host->AddChild(TextElement("application", W(entry.application)));
    host->AddChild(TextElement("serverencoding", W(entry.serverencoding)));

    HostListChange change = HostListChange::kAdded;
    // Only the first host with a matching configname is looked at; the loop stops after replacing
    // it.
    for (wxXmlNode *n = root->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE || n->GetName() != "host" ||
            n->GetAttribute("configname") != W(entry.configname))
            continue;
        if (Same(n, entry)) {
            // The new element was never attached to the document, so it is freed here and the file
            // is not rewritten.
            delete host;
            return HostListChange::kUnchanged;
        }
        // Inserting before n and then removing n keeps the entry at its old position in the list.
        root->InsertChild(host, n);
        root->RemoveChild(n);
        delete n;
        change = HostListChange::kReplaced;
        break;
    }
    if (change == HostListChange::kAdded)
        root->AddChild(host);

    std::string tmp = path + ".tmp";
    doc.SetVersion("1.0");
    doc.SetFileEncoding("utf-8");
    if (!doc.Save(W(tmp), 2)) {
        unlink(tmp.c_str());
        error = "cannot write " + tmp;
        return HostListChange::kFailed;
    }
    // An existing file keeps its permission bits; a new file is readable only by its owner (0600).
    chmod(tmp.c_str(), exists ? (st.st_mode & 0777) : 0600);
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        error = "cannot replace " + path;
        return HostListChange::kFailed;
    }
    return change;
}

} // namespace ZVDemo
