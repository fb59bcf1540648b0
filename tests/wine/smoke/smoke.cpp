// Smallest wx program that proves the cross build and the Wine harness: it
// shows a message box that the test has to answer, then exits with a known
// code (wxApp::OnRun's result becomes the process exit code).
#include <wx/app.h>
#include <wx/msgdlg.h>

namespace {
constexpr int kExitCode = 42;
}

class SmokeApp : public wxApp {
public:
    bool OnInit() override
    {
        answer_ = wxMessageBox("hello", "Message", wxOK);
        return true;
    }

    int OnRun() override { return answer_ == wxOK ? kExitCode : 1; }

private:
    int answer_ = 0;
};

wxIMPLEMENT_APP(SmokeApp);
