#pragma once
// The page of an install on a clean machine, step by step: the run's own
// tests and the page's tests expect the same lines, and the Wine tests read
// them from the same file (tests/support/install-transcript.txt).
#include <string>

namespace gw::testing {

// The file's transcript with its placeholders filled in: the search's
// result, the DLL lines or none, the un-installer line or none. The last
// line has no line end.
std::string InstallTranscript(const std::string& searchResult, bool withDlls = false,
                              const std::string& uninstallerLine = "");
// `count` lines of the file, each with its line end, from the one that starts
// with `first` (placeholders left as they are).
std::string InstallTranscriptLines(const std::string& first, int count);
// The search's line with that result, with its line end.
std::string InstallSearchLine(const std::string& searchResult);
// The file from the line that starts with `first` to its end, without the
// last line end.
std::string InstallTranscriptTail(const std::string& first);

inline const std::string kRights = InstallTranscriptLines("Checking user is Administrator", 2);
inline const std::string kStart = kRights + InstallTranscriptLines("Opening Service Control Manager", 1);
inline const std::string kNoneFound = InstallSearchLine("None Found - OK");
inline const std::string kExtracted = InstallTranscriptLines("Extracting GlntWchA service", 2);
// The path goes through "%-35s" inside the quotes.
inline const std::string kInstalledAt = InstallTranscriptLines("\tInstalled at ", 1);
inline const std::string kCreated = InstallTranscriptLines("Installing Glintwatch service", 1) + kInstalledAt;
inline const std::string kStarted = InstallTranscriptLines("serviceInstallFile does exist", 3);
inline const std::string kFirewall = InstallTranscriptLines("Adding firewall rule for GlntWchA", 2);
inline const std::string kFinished = InstallTranscriptTail("Installation Finished.");

}  // namespace gw::testing
