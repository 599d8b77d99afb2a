#include "SjisVerticalForms.h"

#include <iterator>

namespace {

// Written by scripts/vertical-forms from Unicode's vertical orientation
// property and the readings.
constexpr VerticalForm Forms[] = {
#include "SjisVerticalForms.inc"
};
static_assert(std::size(Forms) == SjisX0213VerticalFormCount, "the table's size is the count of forms");

}  // namespace

std::span<const VerticalForm> SjisX0213VerticalForms() {
  return Forms;
}
