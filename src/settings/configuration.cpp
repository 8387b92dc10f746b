/*
 * Holds one connection's settings and reads and writes them. LoadGlobals and SaveGlobals move the
 * zoom, the host display flag, the remember flag and the user name through globals.xml in the data
 * directory, and move the password through the keyring when remembering is on. LoadStyles fills
 * the named style map from a styles file. The zoom is pushed into the default style and every
 * loaded style, and GetStyle falls back to the default style for names it does not know.
 */
#include "settings/configuration.h"

#include <wx/filename.h>
#include <wx/xml/xml.h>

#include "settings/datadir.h"
#include "settings/passwordstore.h"
#include "settings/settingsfile.h"

namespace {

wxString GlobalsPath()
{
    return GetDataDir(true) + "globals.xml";
}

void AppendConfig(wxXmlNode *root, const wxString &name, const wxString &value)
{
    wxXmlNode *e = new wxXmlNode(wxXML_ELEMENT_NODE, "config");
    e->AddAttribute("name", name);
    e->AddAttribute("value", value);
    root->AddChild(e);
}

const char *BoolText(bool v)
{
    return v ? "true" : "false";
}

} // namespace

Configuration::Configuration()
{
    // The default style starts with no face, the fixed-width family and size 12; SetZoom then
    // gives it zoom 100.
    defaultStyle.SetFont(wxString(), true, 12);
    SetZoom(100);
}

Configuration::~Configuration() = default;

void Configuration::SetZoom(int percent)
{
    zoom = percent;
    defaultStyle.SetZoom(percent);
    // Loaded styles follow the zoom too, so each of their fonts is rebuilt at the new size on next
    // use.
    for (auto &entry : styles)
        entry.second->SetZoom(percent);
}

bool Configuration::LoadGlobals()
{
    wxString path = GlobalsPath();
    // A missing or unparsable file returns false and leaves every setting as it was.
    if (!wxFileName::FileExists(path))
        return false;
    wxXmlDocument doc;
    if (!doc.Load(path) || !doc.GetRoot())
        return false;

    for (wxXmlNode *n = doc.GetRoot()->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE || n->GetName() != "config")
            continue;
        wxString key = n->GetAttribute("name", wxString());
        wxString value = n->GetAttribute("value", wxString());
        if (key.CmpNoCase("zoom") == 0) {
            long z = ReadLong(value);
            // Clamped to 60..200: "250" sets 200 and "30" sets 60.
            SetZoom(static_cast<int>(z < 60 ? 60 : z > 200 ? 200 : z));
        } else if (key.CmpNoCase("rememberlogininfo") == 0) {
            // Keys and the word true are compared ignoring case; any value other than true, such
            // as "yes", reads as false.
            rememberLoginInfo = value.CmpNoCase("true") == 0;
        } else if (key.CmpNoCase("showhost") == 0) {
            showHost = value.CmpNoCase("true") == 0;
        } else if (key.CmpNoCase("username") == 0) {
            username = value;
        } else if (key.CmpNoCase("password") == 0) {
            password = value;
        }
    }

    // A password found in the keyring for the user name replaces one read from the file; a failed
    // lookup keeps the file's value.
    if (rememberLoginInfo) {
        wxString stored;
        if (PasswordStore::Lookup(username, stored))
            password = stored;
    }
    return true;
}

bool Configuration::SaveGlobals()
{
    wxXmlDocument doc;
    wxXmlNode *root = new wxXmlNode(wxXML_ELEMENT_NODE, "global");
    doc.SetRoot(root);
    AppendConfig(root, "zoom", wxString::Format("%d", zoom));
    AppendConfig(root, "showhost", BoolText(showHost));
    AppendConfig(root, "rememberlogininfo", BoolText(rememberLoginInfo));
    if (rememberLoginInfo)
        AppendConfig(root, "username", username);
    // The password goes to the keyring only, never into the file.
    SaveXmlAtomically(doc, GlobalsPath());

    // Turning remembering off clears every stored password of this service from the keyring.
    if (rememberLoginInfo)
        PasswordStore::Store(username, password);
    else
        PasswordStore::RemoveAll();
    return true;
}

bool Configuration::LoadStyles(const wxString &path)
{
    wxXmlDocument doc;
    if (!doc.Load(path) || !doc.GetRoot())
        return false;

    for (wxXmlNode *n = doc.GetRoot()->GetChildren(); n; n = n->GetNext()) {
        if (n->GetType() != wxXML_ELEMENT_NODE || n->GetName() != "style")
            continue;
        wxString name = n->GetAttribute("name", wxString());
        std::unique_ptr<ZVCtrl::ControlStyle> style(new ZVCtrl::ControlStyle);
        // A style that only sets a colour keeps the default style's font.
        style->SetFont(wxString(), true, 12);
        for (wxXmlNode *c = n->GetChildren(); c; c = c->GetNext()) {
            if (c->GetType() != wxXML_ELEMENT_NODE)
                continue;
            if (c->GetName() == "font") {
                style->SetFont(c->GetAttribute("face", wxString()), true,
                               ReadInt(c->GetAttribute("size", "12")));
            } else if (c->GetName() == "fgcolor") {
                // Channels keep their low 8 bits: 256 gives 0, -1 gives 255.
                unsigned char r = static_cast<unsigned char>(ReadLong(c->GetAttribute("red", "0")) & 0xFF);
                unsigned char g = static_cast<unsigned char>(ReadLong(c->GetAttribute("green", "0")) & 0xFF);
                unsigned char b = static_cast<unsigned char>(ReadLong(c->GetAttribute("blue", "0")) & 0xFF);
                style->SetForeground(wxColour(r, g, b));
            }
        }
        // A later style with the same name replaces the earlier one.
        styles[name] = std::move(style);
    }
    return true;
}

ZVCtrl::ControlStyle *Configuration::GetStyle(const wxString &name)
{
    auto it = styles.find(name);
    return it != styles.end() ? it->second.get() : &defaultStyle;
}
