// merge's files: each font read whole, and the merged font written through
// a replacing file, as every font of this program is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The largest file taken as a font: ours are a few megabytes at most, even
// with outlines at 32 pixels; past this it is not read on.
inline constexpr std::size_t MaxMergedInputBytes = std::size_t{64} << 20;

// The whole file. Throws CFileException, an input's naming `path`: it
// cannot be opened or read, or it is longer than MaxMergedInputBytes.
std::vector<std::uint8_t> ReadFontFile(const std::string& path);

// Puts the font whose file is `pieces`, one after another, in place under
// `path`, which stays as it was when that fails. Throws CFileException, an
// output's naming `path`: string 2 when the file cannot be created, string 1
// for a later failure.
void WriteFontFile(const std::string& path, std::span<const std::span<const std::uint8_t>> pieces);
