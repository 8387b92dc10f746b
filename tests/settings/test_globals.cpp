/*
 * Tests reading and writing the global settings file, each with its own temporary home and keyring
 * service. Zoom is parsed like strtol and clamped to 60..200. Booleans are true only for "true" in
 * any case. Key names ignore case while element names do not. A missing or broken file leaves
 * fields as they were. Writes are compared byte for byte, replace the file by rename and never
 * store the password. Scale multiplies by the zoom percentage, truncating toward zero and
 * saturating at the int limits.
 */
#include <climits>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "settings/configuration.h"
#include "settings/datadir.h"
#include "settings_test_util.h"

namespace {

std::string GlobalsPath(const SettingsHome &h)
{
    return h.DataDir() + "globals.xml";
}

// Creates the data directory before writing the file into it.
void WriteGlobals(const SettingsHome &h, const std::string &body)
{
    GetDataDir(true);
    WriteFileBytes(GlobalsPath(h),
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body + "\n");
}

std::string ZoomFile(const std::string &value)
{
    return "<global><config name=\"zoom\" value=\"" + value + "\"/></global>";
}

// Returns entry names without . and ..; a directory that cannot be opened gives an empty set.
std::set<std::string> DirEntries(const std::string &dir)
{
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.insert(n);
        }
        closedir(d);
    }
    return names;
}

struct ZoomCase {
    const char *text;
    int zoom;
};

class GlobalsZoom : public testing::TestWithParam<ZoomCase> {};

TEST_P(GlobalsZoom, ReadLikeStrtolAndClamped)
{
    SettingsHome h;
    WriteGlobals(h, ZoomFile(GetParam().text));
    Configuration c;
    ASSERT_TRUE(c.LoadGlobals());
    EXPECT_EQ(c.GetZoom(), GetParam().zoom);
    // The zoom reaches the styles, not just the field.
    EXPECT_EQ(c.GetStyle("no such style")->GetZoom(), GetParam().zoom);
}

// "250" clamps to 200; "10", "-120", "abc" and "" all fall to 60. "120abc" stops at the first
// non-digit, a leading space and a plus sign are accepted, and the 20-digit value clamps to 200.
INSTANTIATE_TEST_SUITE_P(Values, GlobalsZoom,
                         testing::Values(ZoomCase{"100", 100}, ZoomCase{"250", 200},
                                         ZoomCase{"10", 60}, ZoomCase{"abc", 60},
                                         ZoomCase{"", 60}, ZoomCase{"120abc", 120},
                                         ZoomCase{" 90", 90}, ZoomCase{"+150", 150},
                                         ZoomCase{"-120", 60}, ZoomCase{"60", 60},
                                         ZoomCase{"200", 200},
                                         ZoomCase{"99999999999999999999", 200}));

struct BoolCase {
    const char *text;
    bool value;
};

class GlobalsBool : public testing::TestWithParam<BoolCase> {};

TEST_P(GlobalsBool, TrueOnlyForTrueInAnyCase)
{
    SettingsHome h;
    std::string v = GetParam().text;
    WriteGlobals(h, "<global><config name=\"showhost\" value=\"" + v
                        + "\"/><config name=\"rememberlogininfo\" value=\"" + v
                        + "\"/></global>");
    Configuration c;
    // Seeded with the opposite value, so each case proves the file's value was applied rather than
    // left alone.
    c.SetShowHost(!GetParam().value);
    c.SetRememberLoginInfo(!GetParam().value);
    ASSERT_TRUE(c.LoadGlobals());
    EXPECT_EQ(c.GetShowHost(), GetParam().value);
    EXPECT_EQ(c.GetRememberLoginInfo(), GetParam().value);
}

// Only true in any mix of case gives true; a leading space, yes and 1 all give false.
INSTANTIATE_TEST_SUITE_P(Values, GlobalsBool,
                         testing::Values(BoolCase{"true", true}, BoolCase{"TRUE", true},
                                         BoolCase{"True", true}, BoolCase{"yes", false},
                                         BoolCase{"1", false}, BoolCase{"", false},
                                         BoolCase{" true", false}, BoolCase{"false", false}));

TEST(GlobalsFile, MissingFileKeepsDefaultsButCreatesDataDir)
{
    SettingsHome h;
    Configuration c;
    // With no file the defaults are zoom 100, show host on, remember off and empty credentials,
    // and the data directory is still created with 0700.
    EXPECT_FALSE(c.LoadGlobals());
    EXPECT_EQ(c.GetZoom(), 100);
    EXPECT_TRUE(c.GetShowHost());
    EXPECT_FALSE(c.GetRememberLoginInfo());
    EXPECT_EQ(c.GetUserName(), "");
    EXPECT_EQ(c.GetPassword(), "");
    EXPECT_EQ(FileMode(h.DataDir()), 0700);
}

TEST(GlobalsFile, MalformedOrEmptyFileLeavesFieldsUntouched)
{
    // An unclosed root, an empty file and plain text must each fail and keep the values set
    // beforehand; a fresh home per body keeps files from carrying over.
    for (const char *body : {"<global><config name=\"zoom\" value=\"150\"/>", "", "just text"}) {
        SCOPED_TRACE(body);
        SettingsHome h;
        GetDataDir(true);
        WriteFileBytes(GlobalsPath(h), body);
        Configuration c;
        c.SetZoom(130);
        c.SetUserName("kept");
        c.SetShowHost(false);
        EXPECT_FALSE(c.LoadGlobals());
        EXPECT_EQ(c.GetZoom(), 130);
        EXPECT_EQ(c.GetUserName(), "kept");
        EXPECT_FALSE(c.GetShowHost());
    }
}

TEST(GlobalsFile, KeysIgnoreCaseElementsDoNot)
{
    SettingsHome h;
    // The later username wins, with its entity decoded and its outer spaces kept. Unknown keys, a
    // config with no name and text between elements are skipped, and the root's name is not
    // checked.
    WriteGlobals(h, "<settings>\n"
                    "  <config name=\"ZOOM\" value=\"150\"/>\n"
                    "  <Config name=\"zoom\" value=\"70\"/>\n"
                    "  <CONFIG name=\"showhost\" value=\"false\"/>\n"
                    "  <config name=\"RememberLoginInfo\" value=\"true\"/>\n"
                    "  <config name=\"username\" value=\"first\"/>\n"
                    "  <config name=\"UserName\" value=\" alice &amp; co \"/>\n"
                    "  <config name=\"password\" value=\"from-file\"/>\n"
                    "  <config name=\"colour\" value=\"red\"/>\n"
                    "  <config value=\"no name\"/>\n"
                    "  text between\n"
                    "</settings>");
    Configuration c;
    ASSERT_TRUE(c.LoadGlobals());
    EXPECT_EQ(c.GetZoom(), 150); // <Config> ignored
    EXPECT_TRUE(c.GetShowHost()); // <CONFIG> ignored
    EXPECT_TRUE(c.GetRememberLoginInfo());
    EXPECT_EQ(c.GetUserName(), " alice & co ");
    // Nothing in the keyring under that name: the file's password stays.
    EXPECT_EQ(c.GetPassword(), "from-file");
}

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

TEST(GlobalsFile, WrittenBytesAreExact)
{
    struct Case {
        int zoom;
        bool showHost;
        bool remember;
        const char *user;
        const char *expected;
    };
    // The user name is written only when remembering is on, and the password never is. Ampersand,
    // angle brackets and double quote are escaped, while the apostrophe and non-ASCII bytes pass
    // through.
    const Case cases[] = {
        {100, true, false, "ignored",
         "<global>\n"
         "  <config name=\"zoom\" value=\"100\"/>\n"
         "  <config name=\"showhost\" value=\"true\"/>\n"
         "  <config name=\"rememberlogininfo\" value=\"false\"/>\n"
         "</global>\n"},
        // Stored unchanged: clamping happens only when reading.
        {250, false, true, "a&b<c>\"d' \xc3\xa9",
         "<global>\n"
         "  <config name=\"zoom\" value=\"250\"/>\n"
         "  <config name=\"showhost\" value=\"false\"/>\n"
         "  <config name=\"rememberlogininfo\" value=\"true\"/>\n"
         "  <config name=\"username\" value=\"a&amp;b&lt;c&gt;&quot;d' \xc3\xa9\"/>\n"
         "</global>\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.expected);
        SettingsHome h;
        Configuration c;
        c.SetZoom(k.zoom);
        c.SetShowHost(k.showHost);
        c.SetRememberLoginInfo(k.remember);
        c.SetUserName(wxString::FromUTF8(k.user));
        c.SetPassword("pw-never-in-file");
        EXPECT_TRUE(c.SaveGlobals());
        EXPECT_EQ(ReadFileBytes(GlobalsPath(h)), std::string(kDeclaration) + k.expected);
    }
}

TEST(GlobalsFile, RoundTripAndForgettingTheUser)
{
    SettingsHome h;
    {
        Configuration c;
        c.SetZoom(130);
        c.SetShowHost(false);
        c.SetRememberLoginInfo(true);
        c.SetUserName(wxString::FromUTF8("\xe5\xb1\xb1\xe7\x94\xb0 <x>"));
        c.SaveGlobals();
    }
    Configuration c;
    ASSERT_TRUE(c.LoadGlobals());
    EXPECT_EQ(c.GetZoom(), 130);
    EXPECT_FALSE(c.GetShowHost());
    EXPECT_TRUE(c.GetRememberLoginInfo());
    EXPECT_EQ(c.GetUserName(), wxString::FromUTF8("\xe5\xb1\xb1\xe7\x94\xb0 <x>"));

    // Turning remembering off drops the username element on the next save, so a new configuration
    // reads an empty name while the zoom survives.
    c.SetRememberLoginInfo(false);
    c.SaveGlobals();
    EXPECT_EQ(ReadFileBytes(GlobalsPath(h)).find("username"), std::string::npos);
    Configuration again;
    ASSERT_TRUE(again.LoadGlobals());
    EXPECT_EQ(again.GetUserName(), "");
    EXPECT_EQ(again.GetZoom(), 130);
}

TEST(GlobalsFile, ReplacedByRenameLeavingNoTemporaryFiles)
{
    SettingsHome h;
    WriteGlobals(h, ZoomFile("150"));
    // A second link to the old file: writing in place would change it too.
    std::string other = h.DataDir() + "old-globals.xml";
    ASSERT_EQ(link(GlobalsPath(h).c_str(), other.c_str()), 0);
    std::string before = ReadFileBytes(other);

    Configuration c;
    c.SetZoom(90);
    c.SaveGlobals();

    // The linked name must still hold the old bytes, so the save did not rewrite the shared file.
    EXPECT_EQ(ReadFileBytes(other), before);
    EXPECT_NE(ReadFileBytes(GlobalsPath(h)).find("value=\"90\""), std::string::npos);
    // Exactly these two names remain, so no temporary file survives the rename.
    EXPECT_EQ(DirEntries(h.DataDir()), (std::set<std::string>{"globals.xml", "old-globals.xml"}));
}

TEST(GlobalsFile, UnwritableDataDirIsSilent)
{
    SettingsHome h;
    // "Library" is a file, so the data directory cannot be made.
    WriteFileBytes(h.Home().Path() + "/Library", "in the way");
    Configuration c;
    c.SetZoom(120);
    // Saving where the data directory cannot be made still reports success and writes nothing;
    // loading fails and leaves the zoom at 120.
    EXPECT_TRUE(c.SaveGlobals());
    EXPECT_FALSE(c.LoadGlobals());
    EXPECT_EQ(c.GetZoom(), 120);
    EXPECT_EQ(ReadFileBytes(h.Home().Path() + "/Library"), "in the way");
}

TEST(GlobalsScale, TruncatesTowardZero)
{
    struct Case {
        int zoom, in, out;
    };
    // 110% of 15 is 16.5, giving 16; 150% of -5 is -7.5, giving -7, not -8. 200% of 2000000000
    // clamps to INT_MAX. 50% of 2000000000 gives 1000000000, which needs the product formed wider
    // than int.
    for (Case k : {Case{110, 15, 16}, Case{150, -5, -7}, Case{100, 7, 7}, Case{60, 5, 3},
                   Case{200, -1, -2}, Case{75, 0, 0},
                   // Coordinates from a hostile definition must not overflow.
                   Case{200, 2000000000, INT_MAX}, Case{200, -2000000000, INT_MIN},
                   Case{50, 2000000000, 1000000000}}) {
        Configuration c;
        c.SetZoom(k.zoom);
        EXPECT_EQ(c.Scale(k.in), k.out) << k.zoom << " " << k.in;
        // Points and sizes scale each component by the same rule.
        EXPECT_EQ(c.Scale(wxPoint(k.in, 0)), wxPoint(k.out, 0));
        EXPECT_EQ(c.Scale(wxSize(k.in, k.in)), wxSize(k.out, k.out));
    }
}

} // namespace
