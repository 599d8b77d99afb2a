// CString's stamp: what a data exchange relies on to leave an unchanged
// member alone. Two strings with one stamp must hold one text, whatever was
// done to them in between.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/String.h"

namespace {

TEST(CString, EqualStampsHoldEqualTexts) {
  CString a("first");
  CString b;
  CString c(a);
  // The steps run in order on the same three strings, captured by reference, so each begins from
  // what the earlier ones left. "assign to the moved-from", for one, needs "move construct" to
  // have emptied a just before it.
  std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"copy", [&] { b = a; }},
      {"assign a text", [&] { a = "second"; }},
      {"assign the same text again", [&] { b = std::string("first"); }},
      {"assign a string view", [&] { c = std::string_view("third, a longer text than the others"); }},
      {"move", [&] { b = std::move(c); }},
      {"move back", [&] { c = std::move(b); }},
      {"move construct", [&] { CString moved(std::move(a)); }},
      {"assign to the moved-from", [&] { a = "fourth"; }},
      {"self copy", [&] { c = *&c; }},
  };
  std::vector<CString*> strings = {&a, &b, &c};
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    step();
    for (const CString* x : strings) {
      // Every pair is compared after every step, and in one direction only: equal stamps demand
      // equal texts, while equal texts under different stamps pass. After "assign the same text
      // again", b and c both hold "first", whatever their stamps are.
      for (const CString* y : strings) {
        if (x->Stamp() == y->Stamp()) {
          EXPECT_EQ(x->GetString(), y->GetString());
        }
      }
    }
  }
}

TEST(CString, ChangedTextHasANewStampAndACopyShares) {
  CString text("name.bdf");
  const auto before = text.Stamp();
  text = "name.bdf";
  EXPECT_NE(text.Stamp(), before) << "every assignment is a change";
  const CString copy = text;
  EXPECT_EQ(copy.Stamp(), text.Stamp());
  EXPECT_EQ(copy, text);
  EXPECT_TRUE(copy == "name.bdf");
  EXPECT_TRUE(copy == std::string("name.bdf"));
  EXPECT_FALSE(copy == "other.bdf");
  CString moved = std::move(text);
  // The stamp is checked against copy, which has shared it since before the move, because text has
  // given up its contents by now.
  EXPECT_EQ(moved.Stamp(), copy.Stamp());
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(text.Stamp(), CString().Stamp()) << "a moved-from string is the empty one";
}

}  // namespace
