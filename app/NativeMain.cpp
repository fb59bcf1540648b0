// The native build of the program runs on the in-memory model; it exists for
// the user-interface tests, which start it as a process and look at its exit
// code. Its machine is a fresh, healthy one; the environment changes that:
//
//   GW_MODEL_SUITE=installed        GlntWchA is registered and running
//   GW_MODEL_MANAGER=unavailable    the service control manager cannot be opened
//   GW_MODEL_ADMIN=no               the user is not an administrator
//   GW_MODEL_ANSWERS=yes,no,ok,...  message boxes are not shown but answered in
//                                   this order (then OK, or Yes to a question);
//                                   each box is printed to stderr
//   GW_MODEL_AGREEMENT=agree|disagree|escape|close
//                                   the agreement dialog is answered from code
//                                   as soon as it is up
//   GW_MODEL_THROW_AT_PUMP=n        the n-th pump (1: the one before the wizard)
//                                   throws std::bad_alloc
//   GW_MODEL_LOCK=held|abandoned    another setup holds the setup lock for ever,
//                                   or ended without releasing it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/utils.h>

#include "app/ProgramPlatform.h"
#include "app/SetupLock.h"
#include "platform/WxUi.h"
#include "platform/model/ModelPlatform.h"
#include "tests/support/ScriptedAgreement.h"

namespace gw {

namespace {

bool EnvIs(const char* name, const char* value) {
  const char* found = std::getenv(name);
  return found != nullptr && std::strcmp(found, value) == 0;
}

int AnswerFromWord(const std::string& word) {
  if (word == "yes") return kAnswerYes;
  if (word == "no") return kAnswerNo;
  if (word == "cancel") return kAnswerCancel;
  return kAnswerOk;
}

void ScriptBoxes(model::ScriptedUi& ui, const char* script) {
  std::string words(script);
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(',', start);
    if (end == std::string::npos) end = words.size();
    if (end > start) ui.answers.push_back(AnswerFromWord(words.substr(start, end - start)));
    start = end + 1;
  }
  ui.onPump = [] {
    if (wxTheApp != nullptr) wxYield();
  };
  ui.onBox = [](const model::ShownBox& box) {
    std::fprintf(stderr, "box: [%s] %s\n", box.caption.c_str(), box.text.c_str());
  };
}

void ScriptAgreement(const char* answer) {
  AgreementAnswer chosen = AgreementAnswer::Agree;
  if (std::strcmp(answer, "disagree") == 0) chosen = AgreementAnswer::Disagree;
  if (std::strcmp(answer, "escape") == 0) chosen = AgreementAnswer::Escape;
  if (std::strcmp(answer, "close") == 0) chosen = AgreementAnswer::CloseBox;
  wxEvtHandler::AddFilter(new AgreementAnswerer(chosen));
}

// An assertion is a fault here: report it and end with a code no path of the
// program uses, instead of waiting for someone to answer the toolkit's box.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  std::fprintf(stderr, "assertion failed: %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
               static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
               static_cast<const char*>(msg.utf8_str()));
  std::fflush(nullptr);
  std::_Exit(99);
}

}  // namespace

Platform& ProgramPlatform() {
  static model::ModelPlatform* model = [] {
    auto* created = new model::ModelPlatform();
    created->system.exitForReal = true;
    wxSetAssertHandler(FailOnAssert);

    // What an install needs of the machine: the program's own file (copied
    // as the un-installer) and a good signature on the service it unpacks.
    created->files.AddDir(created->system.systemDirectory);
    created->files.AddDir(created->system.appDataDirectory);
    created->files.AddFile(created->system.executablePath, "gwsvc");
    created->trust.signatures[L"C:\\windows\\system32\\GlntWchA.exe"] = model::ModelSignature{};

    if (EnvIs("GW_MODEL_SUITE", "installed")) created->services.Add("GlntWchA", kServiceRunning);
    if (EnvIs("GW_MODEL_MANAGER", "unavailable")) created->services.managerAvailable = false;
    if (EnvIs("GW_MODEL_ADMIN", "no")) created->system.administrator = false;

    if (const char* answers = std::getenv("GW_MODEL_ANSWERS"))
      ScriptBoxes(created->ui, answers);
    else
      created->ui.passTo = new WxUi();
    if (const char* agreement = std::getenv("GW_MODEL_AGREEMENT")) ScriptAgreement(agreement);
    if (const char* at = std::getenv("GW_MODEL_THROW_AT_PUMP")) {
      const int throwAt = std::atoi(at);
      model::ScriptedUi* ui = &created->ui;
      ui->onPump = [ui, throwAt, before = ui->onPump] {
        if (ui->pumps == throwAt) throw std::bad_alloc();
        if (before) before();
      };
    }
    if (const char* lock = std::getenv("GW_MODEL_LOCK")) {
      model::ModelMutex& mutex = created->system.mutexes[kSetupLockName];
      mutex.heldByOther = true;
      mutex.abandoned = std::strcmp(lock, "abandoned") == 0;
      if (mutex.abandoned) mutex.releasedAt = 0;
    }
    return created;
  }();
  return model->platform;
}

}  // namespace gw
