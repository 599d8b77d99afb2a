// The subcommands of pellorin-cli. Each returns the process's exit status.
#pragma once

// Exit statuses shared by the subcommands.
constexpr int ExitSuccess = 0;
constexpr int ExitInputFailed = 1;   // an input could not be opened or read
constexpr int ExitOutputFailed = 2;  // the font could not be written
constexpr int ExitUsage = 64;        // a bad command line

int RunConvert(int argc, char** argv);  // Convert.cpp
int RunPreview(int argc, char** argv);  // Preview.cpp
int RunSplit(int argc, char** argv);    // Split.cpp
int RunInstall(int argc, char** argv);  // Install.cpp

// Each subcommand's usage lines, "usage: pellorin-cli COMMAND ...", which the
// top-level usage lists too.
extern const char ConvertUsage[];
extern const char PreviewUsage[];
extern const char SplitUsage[];
extern const char InstallUsage[];
