#pragma once
// What the demo server serves from disk: the screen definitions, exactly as
// stored (EUC-JP), and the accounts it accepts.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ZVDemo {

struct Screen {
    std::string name;     // the file name without ".xml": the window name
    std::string path;     // the file on disk
    std::string bytes;    // what is sent on download
    int64_t mtime = 0;    // seconds since the epoch, from the file
};

// The screens of a directory (every *.xml). One token may be replaced in the
// served bytes: "@DEMO_HELP_URI@" becomes the file: location of the help
// page, so that screens need not know where the demo is installed.
class ScreenStore {
public:
    // Reads every *.xml of dir; false (with error) when the directory cannot
    // be read or holds no screen.
    bool Load(const std::string &dir, const std::string &helpUri, std::string &error);
    const Screen *Find(const std::string &name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Screen> m_screens;
};

// A file: URL for a local absolute path, with everything outside the plain
// URL characters percent-encoded (the result is pure ASCII, so it can stand
// in an EUC-JP screen definition and in XML text).
std::string FileUri(const std::string &absolutePath);

struct Account {
    std::string user, password, application;
};

// Accounts: "user password application" per line; '#' starts a comment;
// blank lines are skipped. Fields are separated by blanks or tabs, so none
// of them can contain a blank.
class AccountList {
public:
    bool LoadFile(const std::string &path, std::string &error);
    // "user:password:application"
    bool AddFromText(const std::string &text, std::string &error);
    void Add(const Account &a) { m_accounts.push_back(a); }
    bool Empty() const { return m_accounts.empty(); }
    const std::vector<Account> &All() const { return m_accounts; }

    enum Result { kAccepted, kBadPassword, kBadApplication };
    Result Check(const std::string &user, const std::string &password,
                 const std::string &application) const;

private:
    std::vector<Account> m_accounts;
};

bool ReadWholeFile(const std::string &path, std::string &bytes);

} // namespace ZVDemo
