/*
 * Tests where the data directory sits under the temporary home and how GetDataDir creates it.
 * Without the create flag only the path comes back. With it, each missing directory is made with
 * mode 0700 filtered by the umask, while directories already present keep their mode. A path that
 * cannot be made is still returned, and no warning reaches the log.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "settings/datadir.h"
#include "support/temphome.h"

namespace {

std::string DataDirOf(const TempHome &home)
{
    return home.Path() + "/Library/Application Support/zorvane-wx/";
}

// umask returns the previous mask, and the destructor restores it so one test's mask does not leak
// into the next.
struct UmaskGuard {
    explicit UmaskGuard(mode_t m) : old(umask(m)) {}
    ~UmaskGuard() { umask(old); }
    mode_t old;
};

TEST(DataDir, WithoutCreateReturnsPathAndMakesNothing)
{
    TempHome home;
    wxString dir = GetDataDir(false);
    EXPECT_EQ(std::string(dir.utf8_str()), DataDirOf(home));
    EXPECT_FALSE(PathExists(home.Path() + "/Library"));
}

TEST(DataDir, CreatesMissingParentsWithMode0700)
{
    TempHome home;
    UmaskGuard um(022);
    wxString dir = GetDataDir(true);
    EXPECT_EQ(std::string(dir.utf8_str()), DataDirOf(home));
    EXPECT_TRUE(dir.EndsWith("/"));
    EXPECT_EQ(FileMode(home.Path() + "/Library"), 0700);
    EXPECT_EQ(FileMode(home.Path() + "/Library/Application Support"), 0700);
    EXPECT_EQ(FileMode(DataDirOf(home)), 0700);
}

TEST(DataDir, UmaskStillApplies)
{
    TempHome home;
    UmaskGuard um(0077 | 0200); // strips owner write too
    GetDataDir(true);
    // 0700 with 0277 masked out leaves 0500.
    EXPECT_EQ(FileMode(DataDirOf(home)), 0500);
    chmod(DataDirOf(home).c_str(), 0700);
}

TEST(DataDir, ExistingDirectoryKeepsItsMode)
{
    TempHome home;
    std::string lib = home.Path() + "/Library";
    ASSERT_EQ(mkdir(lib.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((lib + "/Application Support").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(DataDirOf(home).c_str(), 0750), 0);
    // mkdir's mode is reduced by the umask, so chmod sets exactly 0750 before the call under test.
    chmod(DataDirOf(home).c_str(), 0750);
    GetDataDir(true);
    EXPECT_EQ(FileMode(DataDirOf(home)), 0750);
    EXPECT_EQ(FileMode(lib), 0755);
}

TEST(DataDir, OnlyTheMissingPartIsCreated)
{
    TempHome home;
    std::string lib = home.Path() + "/Library";
    ASSERT_EQ(mkdir(lib.c_str(), 0755), 0);
    chmod(lib.c_str(), 0755);
    UmaskGuard um(0);
    GetDataDir(true);
    EXPECT_EQ(FileMode(lib), 0755);
    EXPECT_EQ(FileMode(lib + "/Application Support"), 0700);
    EXPECT_EQ(FileMode(DataDirOf(home)), 0700);
}

// Counts what reaches the log at warning level or worse; in the client such
// records become message boxes.
class CountingLog : public wxLog {
public:
    CountingLog() : m_old(wxLog::SetActiveTarget(this)) {}
    ~CountingLog() override { wxLog::SetActiveTarget(m_old); }
    int errors = 0;

protected:
    // wxLog levels grow as severity falls, so this counts fatal errors, errors and warnings.
    void DoLogRecord(wxLogLevel level, const wxString &, const wxLogRecordInfo &) override
    {
        if (level <= wxLOG_Warning)
            ++errors;
    }

private:
    wxLog *m_old;
};

TEST(DataDir, UncreatableDirectoryIsNotReported)
{
    TempHome home;
    // A file where a directory of the path must go: no one can create it.
    WriteFileBytes(home.Path() + "/Library", "in the way");
    CountingLog log;
    EXPECT_EQ(std::string(GetDataDir(true).utf8_str()), DataDirOf(home));
    // Flushes any records the active target still holds before the count is read.
    wxLog::FlushActive();
    EXPECT_EQ(log.errors, 0);
    EXPECT_EQ(ReadFileBytes(home.Path() + "/Library"), "in the way");
}

} // namespace
