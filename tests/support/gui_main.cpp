// main() for GUI tests: a real wxApp on the X display from $DISPLAY.
// Without a display the run fails; GUI tests are never skipped.
#include <cstring>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char **argv)
{
    bool listOnly = false;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--gtest_list_tests") == 0)
            listOnly = true;
    ::testing::InitGoogleTest(&argc, argv);
    if (listOnly)
        return RUN_ALL_TESTS(); // test discovery needs no display

    int wxargc = 1;
    char *wxargv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxargc, wxargv)) {
        fprintf(stderr, "GUI tests need an X display (DISPLAY=%s)\n",
                getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxTheApp->CallOnInit();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
