#pragma once
#include <string>

// Points $HOME at a fresh temporary directory for the lifetime of the object
// and removes it afterwards (restoring the previous $HOME).
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;
    const std::string &Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_old;
    bool m_hadOld = false;
};

// Octal permission bits of a path, or -1.
int FileMode(const std::string &path);
bool PathExists(const std::string &path);
std::string ReadFileBytes(const std::string &path);
void WriteFileBytes(const std::string &path, const std::string &bytes);
// Runs a shell command and returns what it printed on stdout.
std::string RunCapture(const std::string &command);
