#pragma once
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "settings/passwordstore.h"
#include "support/temphome.h"

// A temporary $HOME, and a keyring service name of this process's own, so
// that tests running side by side on one keyring never see each other's items.
class SettingsHome {
public:
    SettingsHome()
    {
        const char *old = getenv("ZORVANE_WX_KEYRING_SERVICE");
        m_hadService = old != nullptr;
        if (old)
            m_oldService = old;
        m_service = "zorvane-wx-test-" + std::to_string(getpid());
        setenv("ZORVANE_WX_KEYRING_SERVICE", m_service.c_str(), 1);
    }
    ~SettingsHome()
    {
        // Leave nothing behind in a shared keyring.
        PasswordStore::RemoveAll();
        if (m_hadService)
            setenv("ZORVANE_WX_KEYRING_SERVICE", m_oldService.c_str(), 1);
        else
            unsetenv("ZORVANE_WX_KEYRING_SERVICE");
    }
    std::string DataDir() const { return m_home.Path() + "/Library/Application Support/zorvane-wx/"; }
    const std::string &Service() const { return m_service; }
    const TempHome &Home() const { return m_home; }

private:
    TempHome m_home;
    std::string m_service;
    std::string m_oldService;
    bool m_hadService = false;
};
