#pragma once
// The page of an install on a clean machine, step by step: the run's own
// tests and the page's tests expect the same lines.
#include <string>

#include "tests/support/Transcript.h"

namespace gw::testing {

inline const std::string kRights =
    Pad("Checking user is Administrator") + "OK\n" + Pad("Checking Administrator privileges") + "OK\n";
inline const std::string kStart = kRights + Pad("Opening Service Control Manager") + "OK\n";
inline const std::string kNoneFound = Pad("Searching for GlntWchA") + "None Found - OK\n";
inline const std::string kExtracted =
    Pad("Extracting GlntWchA service") + "OK\n" + Pad("Verifying service authenticity") + "OK\n";
// The path goes through "%-35s" inside the quotes.
inline const std::string kInstalledAt = "\tInstalled at \"C:\\windows\\system32\\GlntWchA.exe   \"\n";
inline const std::string kCreated = Pad("Installing Glintwatch service") + "OK\n" + kInstalledAt;
inline const std::string kStarted = "serviceInstallFile does exist\n" + Pad("Checking Glintwatch service status") +
                                    "STOPPED\n" + Pad("Starting Glintwatch service") + "OK\n";
inline const std::string kFirewall =
    Pad("Adding firewall rule for GlntWchA") + "OK\n" + Pad("Adding firewall rule for GlntWchB") + "OK\n";
inline const std::string kFinished = "Installation Finished.\n\nPlease click \"Next\" to test the Glintwatch services.";

}  // namespace gw::testing
