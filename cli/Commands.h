// The subcommands of pellorin-cli. Each returns the process's exit status,
// from the one table of ExitStatus.h.
#pragma once

#include "ExitStatus.h"

int RunConvert(int argc, char** argv);  // Convert.cpp
int RunPreview(int argc, char** argv);  // Preview.cpp
int RunSplit(int argc, char** argv);    // Split.cpp
int RunInstall(int argc, char** argv);  // Install.cpp
int RunMerge(int argc, char** argv);    // Merge.cpp

// Each subcommand's usage lines, "usage: pellorin-cli COMMAND ...", which the
// top-level usage lists too.
extern const char ConvertUsage[];
extern const char PreviewUsage[];
extern const char SplitUsage[];
extern const char InstallUsage[];
extern const char MergeUsage[];
