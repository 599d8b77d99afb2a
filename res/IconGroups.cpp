/*
 * Looks up an icon id in a constant table, so the returned pointer stays valid for the whole run.
 */
#include "IconGroups.h"

#include <iterator>

#include "Resource.h"
#include "icons/pellorin-16.xpm"
#include "icons/pellorin-32.xpm"

namespace {

constexpr IconImage AppIconImages[] = {
    {32, 32, pellorin_32_xpm},
    {16, 16, pellorin_16_xpm},
};

constexpr IconGroup IconGroupTable[] = {
    {IDI_APP, AppIconImages, std::size(AppIconImages)},
};

}  // namespace

const IconGroup* ResFindIconGroup(unsigned id) {
  for (const IconGroup& group : IconGroupTable) {
    if (group.id == id) return &group;
  }
  // AfxLoadIcon turns this into an empty icon.
  return nullptr;
}
