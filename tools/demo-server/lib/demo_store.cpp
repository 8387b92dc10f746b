/*
 * Loads what the demo server serves from disk and checks logins against the loaded accounts.
 * ScreenStore::Load turns every *.xml of one directory into a Screen keyed by its file name, with
 * the help token replaced in the served bytes. AccountList takes entries from a
 * whitespace-separated file or from "user:password:application" texts. Check looks at accounts of
 * the requested application first, so its result tells an unknown application apart from a wrong
 * user or password. A failed Load or LoadFile returns false with the entries read before the
 * failure still kept.
 */
#include "demo_store.h"

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace ZVDemo {

bool ReadWholeFile(const std::string &path, std::string &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    // An empty file gives empty bytes and true; only a hard stream error from the input stream
    // (bad) counts as failure.
    s << in.rdbuf();
    if (in.bad())
        return false;
    bytes = s.str();
    return true;
}

std::string FileUri(const std::string &absolutePath)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : absolutePath) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool ScreenStore::Load(const std::string &dir, const std::string &helpUri, std::string &error)
{
    m_screens.clear();
    DIR *d = opendir(dir.c_str());
    if (!d) {
        error = "cannot read the screen directory " + dir;
        return false;
    }
    std::vector<std::string> files;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        // The size test skips a file named just ".xml", and the match is case-sensitive, so
        // "A.XML" is not loaded.
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".xml") == 0)
            files.push_back(n);
    }
    closedir(d);
    static const std::string token = "@DEMO_HELP_URI@";
    for (const auto &f : files) {
        Screen s;
        s.name = f.substr(0, f.size() - 4);
        s.path = dir + "/" + f;
        struct stat st;
        // stat follows links, so a link to a regular file is accepted; an entry named "x.xml" that
        // is a directory fails the whole load instead of being skipped.
        if (stat(s.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !ReadWholeFile(s.path, s.bytes)) {
            error = "cannot read " + s.path;
            return false;
        }
        // mtime comes from the file, while the served bytes can change length once the token is
        // replaced by helpUri.
        s.mtime = int64_t(st.st_mtime);
        for (size_t at; (at = s.bytes.find(token)) != std::string::npos;)
            s.bytes.replace(at, token.size(), helpUri);
        m_screens[s.name] = std::move(s);
    }
    // An empty directory, or one without any *.xml entry, fails here.
    if (m_screens.empty()) {
        error = "no screen definitions (*.xml) in " + dir;
        return false;
    }
    return true;
}

const Screen *ScreenStore::Find(const std::string &name) const
{
    auto it = m_screens.find(name);
    return it == m_screens.end() ? nullptr : &it->second;
}

std::vector<std::string> ScreenStore::Names() const
{
    std::vector<std::string> names;
    for (const auto &s : m_screens)
        names.push_back(s.first);
    return names;
}

bool AccountList::LoadFile(const std::string &path, std::string &error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the account file " + path;
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // A '#' anywhere cuts the rest of the line, so no field can contain '#'.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        Account a;
        std::string extra;
        if (!(words >> a.user))
            continue;
        // Fewer or more than three words fails the whole file, naming the line; accounts taken
        // from earlier lines stay in the list.
        if (!(words >> a.password >> a.application) || (words >> extra)) {
            error = path + ":" + std::to_string(lineNo) + ": expected \"user password application\"";
            return false;
        }
        m_accounts.push_back(a);
    }
    return true;
}

bool AccountList::AddFromText(const std::string &text, std::string &error)
{
    size_t a = text.find(':');
    size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    // For "demo:pw:app", a=4 and b=7, giving "demo", "pw" and "app". An empty user, a missing
    // second colon or an empty application is refused, but "demo::app" gives an empty password,
    // and further colons stay in the application ("u:p:a:b" gives "a:b").
    if (a == 0 || b == std::string::npos || b + 1 >= text.size()) {
        error = "an account is given as user:password:application, not \"" + text + "\"";
        return false;
    }
    m_accounts.push_back({text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)});
    return true;
}

// Compares without stopping at the first difference.
static bool SameSecret(const std::string &a, const std::string &b)
{
    // A length mismatch sets diff up front; the loop runs over the stored password's length,
    // comparing bytes past the end of b against zero.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

AccountList::Result AccountList::Check(const std::string &user, const std::string &password,
                                       const std::string &application) const
{
    bool knownApplication = false;
    for (const auto &a : m_accounts) {
        if (a.application != application)
            continue;
        knownApplication = true;
        if (a.user == user && SameSecret(a.password, password))
            return kAccepted;
    }
    // kBadPassword covers both an unknown user and a wrong password once some account has the
    // application.
    return knownApplication ? kBadPassword : kBadApplication;
}

} // namespace ZVDemo
