#pragma once
// Questions about the setup process and the machine it runs on.
#include <cstdint>
#include <string>

namespace gw {

int IsUserAdmin();
// The box for a user who is not an administrator, at start-up and in a run.
std::string NotAdministratorMessage();
// Enables the five privileges a driver and service install needs. errorText
// must hold errorTextSize + 1 characters, zero-filled.
int EnableSetupPrivileges(char* errorText, std::int32_t errorTextSize);
int IsWow64();
// False on Windows 2000, whose firewall the setup does not configure or check.
bool HasFirewallToConfigure();
// `name` matches every module name that begins with it, ignoring case.
int IsProcessRunning(const char* name);
void KillProcessByName(const char* name);

}  // namespace gw
