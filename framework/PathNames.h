// File names taken apart and put together as strings, the way
// std::filesystem::path does it on this system ("/" between names, no
// root name): the library's paths would bring the C++ locale and streams
// into every program that names a file, and their set-up into every start.
#pragma once

#include <string>
#include <string_view>

// The folder part: "a/b" gives "a", "a/b/" gives "a/b", "/a" gives "/", a
// bare name gives "" (the working folder), and "/" or "" stay as they are.
std::string AfxFolderOfPath(std::string_view path);

// The last name: "a/b" gives "b"; a path that ends with "/" gives "".
std::string AfxFileNameOfPath(std::string_view path);

// `name` inside `folder`, one "/" between them; an absolute `name` stands
// alone, and an empty folder leaves `name` as it is.
std::string AfxPathInFolder(std::string_view folder, std::string_view name);
