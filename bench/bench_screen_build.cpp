// Building a 500-widget screen from its definition file through the loader,
// the factory and the control wrappers, beside the same widgets created
// directly with toolkit calls. Needs a display (run under scripts/test-env.sh).
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/control.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include "screen/basewindow.h"
#include "settings/configuration.h"

namespace {

// A minimal application object: wxIMPLEMENT_APP_NO_MAIN registers it, and main calls its OnInit by
// hand so windows can be created before the benchmarks run.
class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

const int kWidgets = 500;
// Widget i gets kClasses[i % 7], so the 500 widgets cycle through these seven classes. The switch
// cases in BM_BuildDirectly follow the same order.
const char *const kClasses[] = {"GtkLabel", "GtkButton", "GtkToggleButton", "GtkHSeparator",
                                "GtkVSeparator", "GtkFrame", "GtkViewport"};
const int kClassCount = sizeof kClasses / sizeof kClasses[0];

struct Geometry {
    int x, y, w, h;
};

Geometry Place(int i)
{
    // Ten columns 78 px apart and rows 22 px apart. Widget 23 lands at (5 + 3*78, 5 + 2*22) =
    // (239, 49). The last of 50 rows starts at y = 5 + 49*22 = 1083, inside the 1120 px height.
    return Geometry{5 + (i % 10) * 78, 5 + (i / 10) * 22, 70, 20};
}

std::string Definition()
{
    // One window holding one fixed container whose children are the widgets; the two closing
    // widget tags at the end close the container and then the window.
    std::string s = "<?xml version=\"1.0\"?>\n<GTK-Interface>\n<widget><class>GtkWindow</class>"
                    "<name>big</name><title>Big</title><width>800</width><height>1120</height>"
                    "<widget><class>GtkFixed</class><name>fixed1</name>\n";
    for (int i = 0; i < kWidgets; ++i) {
        const Geometry g = Place(i);
        s += "<widget><class>" + std::string(kClasses[i % kClassCount]) + "</class><name>w" +
             std::to_string(i) + "</name><x>" + std::to_string(g.x) + "</x><y>" + std::to_string(g.y) +
             "</y><width>" + std::to_string(g.w) + "</width><height>" + std::to_string(g.h) +
             "</height><label>Item " + std::to_string(i) + "</label></widget>\n";
    }
    return s + "</widget></widget>\n</GTK-Interface>\n";
}

wxString DefinitionPath()
{
    // The path is static, so the file is written once and main can remove it after all runs. An
    // empty path means the file has not been made yet.
    static wxString path;
    if (path.empty()) {
        path = wxFileName::CreateTempFileName("zv_bench_screen");
        wxFFile f(path, "wb");
        const std::string text = Definition();
        f.Write(text.data(), text.size());
    }
    return path;
}

void BM_BuildFromDefinition(benchmark::State &state)
{
    const wxString path = DefinitionPath();
    for (auto _ : state) {
        // Each iteration builds a fresh BaseWindow with its own Configuration, so no loaded screen
        // carries over between iterations.
        ZVCtrl::BaseWindow *bw = new ZVCtrl::BaseWindow();
        bw->SetConfiguration(new Configuration());
        bw->LoadScreenFile(path);
        // The check and the teardown are paused, so only loading and building the screen is timed.
        state.PauseTiming();
        if (!bw->GetScreen("big"))
            state.SkipWithError("screen not built");
        delete bw;
        state.ResumeTiming();
    }
    state.counters["widgets"] = kWidgets;
}

void BM_BuildDirectly(benchmark::State &state)
{
    Configuration config;
    // Font and colour are fetched from the default style once, so inside the loop only applying
    // them to each widget is timed.
    ZVCtrl::ControlStyle *style = config.GetStyle(wxEmptyString);
    const wxFont font = *style->GetFont();
    const wxColour colour = style->GetForeground();
    for (auto _ : state) {
        wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "Big");
        frame->SetClientSize(800, 1120);
        // A frame, a panel named like the window and a panel named fixed1 mirror the nesting of
        // the definition file.
        wxPanel *window = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(800, 1120), 0, "big");
        wxPanel *fixed = new wxPanel(window, wxID_ANY, wxPoint(0, 0), window->GetClientSize(), 0, "fixed1");
        for (int i = 0; i < kWidgets; ++i) {
            const Geometry g = Place(i);
            const wxPoint pos(g.x, g.y);
            const wxSize size(g.w, g.h);
            const wxString name = wxString::Format("w%d", i);
            const wxString label = wxString::Format("Item %d", i);
            wxWindow *w = nullptr;
            switch (i % kClassCount) {
            case 0: w = new wxStaticText(fixed, wxID_ANY, label, pos, size, 0, name); break;
            case 1: w = new wxButton(fixed, wxID_ANY, label, pos, size, 0, wxDefaultValidator, name); break;
            case 2: w = new wxToggleButton(fixed, wxID_ANY, label, pos, size, 0, wxDefaultValidator, name); break;
            // Separators are 2 px thick and centred in their 70x20 cell: the horizontal line sits
            // at y + 8 and the vertical one at x + 34.
            case 3: w = new wxStaticLine(fixed, wxID_ANY, wxPoint(g.x, g.y + g.h / 2 - 2), wxSize(g.w, 2), wxLI_HORIZONTAL, name); break;
            case 4: w = new wxStaticLine(fixed, wxID_ANY, wxPoint(g.x + g.w / 2 - 1, g.y), wxSize(2, g.h), wxLI_VERTICAL, name); break;
            case 5: w = new wxControl(fixed, wxID_ANY, pos, size, 0, wxDefaultValidator, name); break;
            default: w = new wxPanel(fixed, wxID_ANY, pos, size, 0, name); break;
            }
            // What applying the default style costs the wrappers.
            w->SetFont(font);
            w->SetForegroundColour(colour);
        }
        state.PauseTiming();
        // Deleting the frame also destroys its child panels and widgets. The teardown is not
        // timed.
        delete frame;
        state.ResumeTiming();
    }
    state.counters["widgets"] = kWidgets;
}

// A two-second minimum run gathers more iterations of these millisecond-scale builds.
BENCHMARK(BM_BuildFromDefinition)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BuildDirectly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char **argv)
{
    // The toolkit sees only the program name; the benchmark library parses the real arguments
    // afterwards.
    int wxargc = 1;
    char *wxargv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxargc, wxargv)) {
        fprintf(stderr, "needs an X display\n");
        return 1;
    }
    wxLog::SetLogLevel(wxLOG_Info); // no debug traces while measuring
    // CallOnInit runs BenchApp::OnInit, which only returns true.
    wxTheApp->CallOnInit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If a benchmark ran, this returns the cached path. If none ran, the call creates the file
    // just so it can be removed.
    if (!DefinitionPath().empty())
        wxRemoveFile(DefinitionPath());
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
