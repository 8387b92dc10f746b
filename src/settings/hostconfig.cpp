/*
 * Stores the server records of the host list in hosts.xml. Each record is a host element with a
 * configname attribute and one text element per field. WriteXml and ReadXml convert one record,
 * and the list functions wrap them in a whole file. While reading, one HostConfig is reused for
 * every record and copied into the list, which is what lets a record take over fields from the one
 * before it.
 */
#include "settings/hostconfig.h"

#include <wx/filename.h>
#include <wx/xml/xml.h>

#include "settings/datadir.h"
#include "settings/settingsfile.h"

namespace {

wxString HostsPath()
{
    return GetDataDir(true) + "hosts.xml";
}

void AppendTextElement(wxXmlNode *parent, const wxString &name, const wxString &text)
{
    wxXmlNode *e = new wxXmlNode(wxXML_ELEMENT_NODE, name);
    // The text node is added even for empty text, so every field is written as its own element.
    e->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), text));
    parent->AddChild(e);
}

} // namespace

void HostConfig::SetDefaults()
{
    configname.clear();
    hostname.clear();
    port = 8000;
    application.clear();
    serverencoding = "EUC-JP";
}

void HostConfig::ReadXml(wxXmlNode *child, const wxString &name)
{
    configname = name;
    for (wxXmlNode *n = child; n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE)
            continue;
        // An element without text (written for an empty field) reads as
        // empty text, so a written list reads back as it was.
        const wxString &tag = n->GetName();
        // Fields with no element here keep their current value; ReadHostListFile relies on that to
        // carry values over.
        if (tag == "hostname")
            hostname = n->GetNodeContent();
        else if (tag == "port")
            port = ReadInt(n->GetNodeContent());
        else if (tag == "application")
            application = n->GetNodeContent();
        else if (tag == "serverencoding")
            serverencoding = n->GetNodeContent();
    }
}

void HostConfig::WriteXml(wxXmlNode *parent) const
{
    wxXmlNode *host = new wxXmlNode(wxXML_ELEMENT_NODE, "host");
    host->AddAttribute("configname", configname);
    AppendTextElement(host, "hostname", hostname);
    AppendTextElement(host, "port", wxString::Format("%d", port));
    AppendTextElement(host, "application", application);
    AppendTextElement(host, "serverencoding", serverencoding);
    parent->AddChild(host);
}

bool ReadHostListFile(const wxString &path, HostList &list, HostListMode mode)
{
    // Cleared first, so any false result leaves an empty list.
    list.clear();
    if (!wxFileName::FileExists(path))
        return false;
    wxXmlDocument doc;
    // White space inside a text element is part of the value (a written
    // " srv1 " must read back the same); between elements it is skipped.
    if (!doc.Load(path, "UTF-8", wxXMLDOC_KEEP_WHITESPACE_NODES) || !doc.GetRoot())
        return false;

    // Starts from the defaults. Under CarryOver, a record with hostname a and port 9000 followed
    // by one with only hostname b gives the second record port 9000; under ResetEach it gets 8000.
    HostConfig work;
    for (wxXmlNode *n = doc.GetRoot()->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE || n->GetName() != "host")
            continue;
        if (mode == HostListMode::ResetEach)
            work.SetDefaults();
        work.ReadXml(n->GetChildren(), n->GetAttribute("configname", wxString()));
        list.push_back(work);
    }
    return true;
}

bool ReadHostList(HostList &list, HostListMode mode)
{
    return ReadHostListFile(HostsPath(), list, mode);
}

bool WriteHostListFile(const wxString &path, const HostList &list)
{
    wxXmlDocument doc;
    wxXmlNode *root = new wxXmlNode(wxXML_ELEMENT_NODE, "hosts");
    doc.SetRoot(root);
    for (const HostConfig &h : list)
        h.WriteXml(root);
    return SaveXmlAtomically(doc, path);
}

void WriteHostList(const HostList &list)
{
    WriteHostListFile(HostsPath(), list);
}
