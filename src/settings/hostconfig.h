#pragma once
#include <vector>

#include <wx/string.h>

class wxXmlNode;

// One server record of the host list.
class HostConfig {
public:
    HostConfig() { SetDefaults(); }
    virtual ~HostConfig() = default;

    void SetDefaults();

    const wxString &GetConfigName() const { return configname; }
    const wxString &GetHostName() const { return hostname; }
    int GetPort() const { return port; }
    const wxString &GetApplication() const { return application; }
    const wxString &GetServerEncoding() const { return serverencoding; }
    void SetConfigName(const wxString &v) { configname = v; }
    void SetHostName(const wxString &v) { hostname = v; }
    void SetPort(int v) { port = v; }
    void SetApplication(const wxString &v) { application = v; }
    void SetServerEncoding(const wxString &v) { serverencoding = v; }

    // child: first child node of a <host> element.
    void ReadXml(wxXmlNode *child, const wxString &name);
    void WriteXml(wxXmlNode *parent) const;

private:
    wxString configname;
    wxString hostname;
    int port;
    wxString application;
    wxString serverencoding;
};

typedef std::vector<HostConfig> HostList;

// hosts.xml readers. The login variant carries fields missing from a record
// over from the record before it; the preferences variant resets each record
// to the defaults. Both clear the list first; true when the file existed,
// parsed and had a root element.
enum class HostListMode { CarryOver, ResetEach };
bool ReadHostList(HostList &list, HostListMode mode);
bool ReadHostListFile(const wxString &path, HostList &list, HostListMode mode);
// Writes the list to hosts.xml (atomically); failures are silent.
void WriteHostList(const HostList &list);
bool WriteHostListFile(const wxString &path, const HostList &list);
