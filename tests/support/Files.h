// Looking at files with plain calls of the C++ library, so that setting up a
// case or reading a result back is no call of the code under test (and no
// CFile call that its fault counters would see).
#pragma once

#include <filesystem>
#include <set>
#include <string>

// The names of everything in `folder`, hidden files included, in order.
std::set<std::string> FolderEntries(const std::filesystem::path& folder);
