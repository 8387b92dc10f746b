/*
 * Test helpers for the filesystem and environment. TempHome makes a private directory with
 * mkdtemp, points $HOME at it, and on destruction removes the tree and restores or unsets the old
 * value. The free functions stat, read and write files and run shell commands, reporting failure
 * as -1, false or empty output.
 */
#include "support/temphome.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

TempHome::TempHome()
{
    char tmpl[] = "/tmp/zv-home.XXXXXX";
    if (!mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
    // The old value is copied into m_old before setenv, because a later setenv may overwrite the
    // string that getenv points to.
    const char *old = getenv("HOME");
    m_hadOld = old != nullptr;
    if (old)
        m_old = old;
    setenv("HOME", m_path.c_str(), 1);
}

TempHome::~TempHome()
{
    wxFileName::Rmdir(wxString::FromUTF8(m_path.c_str()), wxPATH_RMDIR_RECURSIVE);
    if (m_hadOld)
        setenv("HOME", m_old.c_str(), 1);
    else
        unsetenv("HOME");
}

int FileMode(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    // Keeps only the permission, setuid, setgid and sticky bits, dropping the file type, so a
    // regular file created 0600 gives 0600.
    return st.st_mode & 07777;
}

bool PathExists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string ReadFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFileBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string RunCapture(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    size_t n;
    // fread returns 0 at end of output or on error, so whatever was read before a failure is still
    // returned.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}
