#include "PathNames.h"

std::string AfxFolderOfPath(std::string_view path) {
  const std::size_t lastNameEnd = path.find_last_not_of('/');
  // "", "/" and "//": nothing but the root (or nothing) to take a name from.
  if (lastNameEnd == std::string_view::npos) return std::string(path);
  // A path that ends with "/" ends with an empty name: dropping it leaves
  // the rest without its last slashes.
  if (lastNameEnd + 1 < path.size()) return std::string(path.substr(0, lastNameEnd + 1));
  // Otherwise the last name goes, with the slashes before it; the root stays.
  const std::size_t slash = path.rfind('/', lastNameEnd);
  if (slash == std::string_view::npos) return std::string();
  const std::size_t folderEnd = path.find_last_not_of('/', slash);
  if (folderEnd == std::string_view::npos) return "/";
  return std::string(path.substr(0, folderEnd + 1));
}

std::string AfxFileNameOfPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string AfxPathInFolder(std::string_view folder, std::string_view name) {
  if (folder.empty() || name.starts_with('/')) return std::string(name);
  std::string path(folder);
  if (!folder.ends_with('/')) path += '/';
  path += name;
  return path;
}
