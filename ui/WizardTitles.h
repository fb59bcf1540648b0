#pragma once
// The wizard's window titles. Every one carries the version and the edition;
// the run pages' titles also name what they do.
#include <string>

namespace gw {

// Choice page shown with install selected: "... Quillbarrow - Step 1 of 3".
std::string InstallChoiceTitle();
// The user picks install: the same without the blank before the dash.
std::string InstallPickedTitle();
// Uninstall selected: "... - Step 1 of 2".
std::string UninstallChoiceTitle();
// The install page: "Step 1 of 2" after -i, else "Step 2 of 3", with
// "Installing"; "Step 1 of 1" after -u, else "Step 2 of 2", with
// "Un-installing".
std::string RunPageTitle(bool install, bool fromCommandLine);
// The test page: "Step 2 of 2" after -i, else "Step 3 of 3", with
// "Installing" or "Un-installing".
std::string TestPageTitle(bool installSwitch, bool install);
// "Installing" / "Un-installing".
const char* ActionWord(bool install);

}  // namespace gw
