// name of the Unicode edition: the default font's records and texts, and
// beside its Windows ShiftJIS records the same texts again for Windows
// Unicode (platform 3, encoding 1) in English and Japanese, since many
// programs read only those.
#pragma once

#include <cstdint>
#include <span>

#include "TableBytes.h"

// Takes the default font's whole naming table. The new records point at the
// texts of the ShiftJIS records, which are UTF-16BE already, so the storage
// stays as it is.
TableBuffer SerializeUnicodeNameTable(std::span<const std::uint8_t> defaultNameTable);
