// GSUB's vert feature, as far as vertical forms go: the feature list's vert
// records, their lookups in the lookup list, and each lookup's single
// substitution subtables, format 1 (a delta) or 2 (a substitute per covered
// glyph), directly or through an extension subtable.
#include "VerticalSubstitutions.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

constexpr std::uint16_t SingleSubstitution = 1;  // lookupType
constexpr std::uint16_t ExtensionSubstitution = 7;

// Big-endian fields of the table; nothing for a field past its end.
class TableBytes {
 public:
  explicit TableBytes(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  std::optional<std::uint16_t> U16(std::size_t at) const {
    if (at > m_bytes.size() || m_bytes.size() - at < 2) return std::nullopt;
    return static_cast<std::uint16_t>(m_bytes[at] << 8 | m_bytes[at + 1]);
  }
  std::optional<std::uint32_t> U32(std::size_t at) const {
    const std::optional<std::uint16_t> high = U16(at);
    const std::optional<std::uint16_t> low = U16(at + 2);
    if (!high || !low) return std::nullopt;
    return std::uint32_t{*high} << 16 | *low;
  }

 private:
  std::span<const std::uint8_t> m_bytes;
};

// The glyphs of a coverage table in coverage index order.
std::vector<std::uint16_t> CoveredGlyphs(const TableBytes& table, std::size_t at) {
  std::vector<std::uint16_t> glyphs;
  const std::optional<std::uint16_t> format = table.U16(at);
  const std::optional<std::uint16_t> count = table.U16(at + 2);
  if (!format || !count) return glyphs;
  if (*format == 1) {
    for (std::size_t index = 0; index < *count; ++index) {
      const std::optional<std::uint16_t> glyph = table.U16(at + 4 + 2 * index);
      if (!glyph) return {};
      glyphs.push_back(*glyph);
    }
  } else if (*format == 2) {
    for (std::size_t index = 0; index < *count; ++index) {
      const std::size_t range = at + 4 + 6 * index;
      const std::optional<std::uint16_t> start = table.U16(range);
      const std::optional<std::uint16_t> end = table.U16(range + 2);
      const std::optional<std::uint16_t> startIndex = table.U16(range + 4);
      // Ranges ascend, each numbered on from the one before; a table that
      // says otherwise is not read at all. So no coverage holds more than
      // the 65536 glyph ids.
      if (!start || !end || !startIndex || *end < *start || *startIndex != glyphs.size() ||
          (!glyphs.empty() && *start <= glyphs.back()))
        return {};
      for (std::uint32_t glyph = *start; glyph <= *end; ++glyph)
        glyphs.push_back(static_cast<std::uint16_t>(glyph));
    }
  }
  return glyphs;
}

// A single substitution subtable's pairs, added to `substitutes` where the
// glyph has none yet.
void ReadSingleSubstitution(const TableBytes& table, std::size_t at,
                            std::map<std::uint16_t, std::uint16_t>& substitutes) {
  const std::optional<std::uint16_t> format = table.U16(at);
  const std::optional<std::uint16_t> coverage = table.U16(at + 2);
  if (!format || !coverage) return;
  const std::vector<std::uint16_t> glyphs = CoveredGlyphs(table, at + *coverage);
  if (*format == 1) {
    const std::optional<std::uint16_t> delta = table.U16(at + 4);
    if (!delta) return;
    for (std::uint16_t glyph : glyphs) substitutes.emplace(glyph, static_cast<std::uint16_t>(glyph + *delta));
  } else if (*format == 2) {
    const std::optional<std::uint16_t> count = table.U16(at + 4);
    if (!count || *count != glyphs.size()) return;
    for (std::size_t index = 0; index < glyphs.size(); ++index) {
      const std::optional<std::uint16_t> substitute = table.U16(at + 6 + 2 * index);
      if (!substitute) return;
      substitutes.emplace(glyphs[index], *substitute);
    }
  }
}

void ReadLookup(const TableBytes& table, std::size_t at,
                std::map<std::uint16_t, std::uint16_t>& substitutes) {
  const std::optional<std::uint16_t> type = table.U16(at);
  const std::optional<std::uint16_t> subtableCount = table.U16(at + 4);
  if (!type || !subtableCount || (*type != SingleSubstitution && *type != ExtensionSubstitution)) return;
  for (std::size_t index = 0; index < *subtableCount; ++index) {
    const std::optional<std::uint16_t> offset = table.U16(at + 6 + 2 * index);
    if (!offset) return;
    std::size_t subtable = at + *offset;
    if (*type == ExtensionSubstitution) {
      const std::optional<std::uint16_t> format = table.U16(subtable);
      const std::optional<std::uint16_t> wrapped = table.U16(subtable + 2);
      const std::optional<std::uint32_t> extension = table.U32(subtable + 4);
      if (!format || *format != 1 || !wrapped || *wrapped != SingleSubstitution || !extension) continue;
      subtable += *extension;
    }
    ReadSingleSubstitution(table, subtable, substitutes);
  }
}

}  // namespace

std::vector<std::pair<std::uint16_t, std::uint16_t>> ReadVerticalSubstitutions(
    std::span<const std::uint8_t> gsub) {
  const TableBytes table(gsub);
  const std::optional<std::uint16_t> majorVersion = table.U16(0);
  const std::optional<std::uint16_t> featureList = table.U16(6);
  const std::optional<std::uint16_t> lookupList = table.U16(8);
  if (!majorVersion || *majorVersion != 1 || !featureList || !lookupList) return {};

  // The lookups of every vert record, each once, in lookup list order: the
  // order in which shapers apply them.
  std::set<std::uint16_t> lookups;
  const std::optional<std::uint16_t> featureCount = table.U16(*featureList);
  for (std::size_t index = 0; featureCount && index < *featureCount; ++index) {
    const std::size_t record = *featureList + 2 + 6 * index;
    const std::optional<std::uint32_t> tag = table.U32(record);
    const std::optional<std::uint16_t> offset = table.U16(record + 4);
    if (!tag || !offset) break;
    if (*tag != 0x76657274) continue;  // 'vert'
    const std::size_t feature = *featureList + std::size_t{*offset};
    const std::optional<std::uint16_t> lookupCount = table.U16(feature + 2);
    for (std::size_t lookup = 0; lookupCount && lookup < *lookupCount; ++lookup) {
      const std::optional<std::uint16_t> lookupIndex = table.U16(feature + 4 + 2 * lookup);
      if (!lookupIndex) break;
      lookups.insert(*lookupIndex);
    }
  }

  std::map<std::uint16_t, std::uint16_t> substitutes;
  const std::optional<std::uint16_t> lookupCount = table.U16(*lookupList);
  for (std::uint16_t lookup : lookups) {
    if (!lookupCount || lookup >= *lookupCount) break;
    const std::optional<std::uint16_t> offset = table.U16(*lookupList + 2 + 2 * std::size_t{lookup});
    if (!offset) break;
    ReadLookup(table, *lookupList + std::size_t{*offset}, substitutes);
  }
  return {substitutes.begin(), substitutes.end()};
}
