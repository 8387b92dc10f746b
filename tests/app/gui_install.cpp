/*
 * Checks where the client looks for its resources. It uses the build tree when the override
 * variable is unset, the variable's directory when it is set, and share/zorvane-wx under an
 * install prefix once installed. The last test runs cmake --install into a scratch prefix, then
 * runs the installed binary with the variable removed from its environment and compares what
 * --resource-dir prints.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "app/resources.h"
#include "support/temphome.h"

namespace {

TEST(Resources, BuildTreeResourceDirectory)
{
    // Unset so that a value left by the shell or an earlier test cannot redirect the lookup; an
    // empty file name yields the directory itself with a trailing slash.
    unsetenv(ZV_RESOURCE_ENV);
    wxFileName dir;
    GetResourceFile(dir, "");
    EXPECT_EQ(dir.GetFullPath(), wxString(ZV_BUILD_RESOURCES) + "/");
    wxFileName styles;
    GetResourceFile(styles, "styles.xml");
    EXPECT_EQ(styles.GetFullPath(), wxString(ZV_BUILD_RESOURCES) + "/styles.xml");
    EXPECT_TRUE(styles.FileExists());
}

TEST(Resources, EnvironmentOverride)
{
    setenv(ZV_RESOURCE_ENV, "/tmp/some/where", 1);
    wxFileName f;
    GetResourceFile(f, "logo.png");
    EXPECT_EQ(f.GetFullPath(), "/tmp/some/where/logo.png");
    // Removed again so that later tests in the same process see the build-tree default.
    unsetenv(ZV_RESOURCE_ENV);
}

TEST(Resources, InstalledClientFindsItsResources)
{
    TempHome home; // a scratch directory for the prefix
    std::string prefix = home.Path() + "/prefix";
    std::string install = "cmake --install '" ZV_BUILD_DIR "' --prefix '" + prefix +
                          "' >/dev/null 2>&1";
    ASSERT_EQ(system(install.c_str()), 0);
    EXPECT_TRUE(PathExists(prefix + "/bin/zorvane-wx"));
    EXPECT_TRUE(PathExists(prefix + "/share/zorvane-wx/styles.xml"));
    EXPECT_TRUE(PathExists(prefix + "/share/zorvane-wx/ja/LC_MESSAGES/zorvane-wx.mo"));

    std::string out = RunCapture("env -u " ZV_RESOURCE_ENV " '" + prefix +
                                 "/bin/zorvane-wx' --resource-dir 2>/dev/null");
    EXPECT_EQ(out, prefix + "/share/zorvane-wx/\n");
    // Informational switches end the program successfully, without a window.
    for (const char *flag : {"--version", "--help", "--resource-dir"})
        EXPECT_EQ(system(("'" + prefix + "/bin/zorvane-wx' " + flag + " >/dev/null 2>&1").c_str()), 0)
            << flag;
}

} // namespace
