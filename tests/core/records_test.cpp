/*
 * Pins down how records are built from JSON, read by property name and written back. A record
 * starts from defaults, takes over the properties its kind knows and converts the list forms of
 * metadata and scripts while it is being constructed, so bad input fails in the constructor. The
 * encoders then turn a finished record into JSON again.
 */
#include <gtest/gtest.h>

#include "core/errors.hpp"
#include "core/records.hpp"

using namespace dorv::core;

// The order matters as well as the set of names: properties() and iteration must both give this
// same sequence.
TEST(Records, ContainerHasThirteenPropertiesInOrderWithFreshDefaults) {
  Container c;
  std::vector<std::string> expected = {"_id",   "created",  "type",   "name",     "description", "roles",  "tags",
                                       "notes", "metadata", "parent", "children", "assets",      "scripts"};
  EXPECT_EQ(c.properties(), expected);
  EXPECT_EQ(c.size(), 13u);
  // A new Container is stamped with a creation time that can be read back as a time, not just as
  // text.
  EXPECT_TRUE(c.created_time().has_value());
  EXPECT_EQ(c.at("tags"), Json::array());
  EXPECT_EQ(std::vector<std::string>(c.begin(), c.end()), expected);
}

TEST(Records, PropertyOrderOfEveryKind) {
  EXPECT_EQ(Asset().properties().back(), "creator_type");
  EXPECT_EQ(Asset().size(), 13u);
  Script s;
  EXPECT_EQ(s.size(), 12u);
  EXPECT_EQ(s.at("version"), 0);
  EXPECT_EQ(ScriptAssociation().properties(), (std::vector<std::string>{"script", "priority", "autorun"}));
  EXPECT_EQ(Role().properties(), (std::vector<std::string>{"_id", "user", "role"}));
}

// An unknown name given to the constructor raises no error and is left out. Asking for it later
// throws from at(), while get() returns the fallback.
TEST(Records, UnknownNamesAreDroppedAndLookupFailsWithKeyError) {
  Asset a(Json{{"name", "x"}, {"colour", "red"}});
  EXPECT_FALSE(a.contains("colour"));
  EXPECT_THROW(a.at("colour"), KeyError);
  EXPECT_EQ(a.get("colour", "none"), "none");
  EXPECT_EQ(a.at("name"), "x");
}

// Metadata may arrive as a list of name, value and type entries and is stored as one object keyed
// by name. The type decides how a text value is read: "3" becomes the integer 3 as a number but
// stays "3" as a string, and "2.5" becomes a float.
TEST(Records, MetadataListFormConverts) {
  Json list = Json::parse(R"([
    {"name": "n", "value": "3", "type": "number"},
    {"name": "f", "value": "2.5", "type": "number"},
    {"name": "j", "value": "[1, 2]", "type": "json"},
    {"name": "s", "value": "3", "type": "string"},
    {"name": "k", "value": 7.5, "type": "number"}])");
  Asset a(Json{{"metadata", list}});
  Json m = a.at("metadata");
  EXPECT_TRUE(m["n"].is_number_integer());
  EXPECT_EQ(m["n"], 3);
  EXPECT_TRUE(m["f"].is_number_float());
  EXPECT_EQ(m["f"], 2.5);
  EXPECT_EQ(m["j"], Json::parse("[1,2]"));
  EXPECT_EQ(m["s"], "3");
  EXPECT_EQ(m["k"], 7.5);  // a number stays the number it is
}

// The error tells what went wrong: text that is no number gives ValueError, broken JSON text gives
// the parser's own error, and an entry without a value gives KeyError.
TEST(Records, MetadataListFormErrors) {
  EXPECT_THROW(Asset(Json{{"metadata", Json::parse(R"([{"name":"n","value":"x","type":"number"}])")}}), ValueError);
  EXPECT_THROW(Asset(Json{{"metadata", Json::parse(R"([{"name":"n","value":"[","type":"json"}])")}}),
               Json::parse_error);
  EXPECT_THROW(Asset(Json{{"metadata", Json::parse(R"([{"name":"n","type":"json"}])")}}), KeyError);
}

TEST(Records, ContainerScriptsBecomeAssociationsSortedStably) {
  Container c(Json{{"scripts", Json::parse(R"([{"script":"a","priority":2},{"script":"b"},
      {"script":"c","priority":1},{"script":"d","priority":0}])")}});
  ASSERT_EQ(c.scripts().size(), 4u);
  // Script b names no priority, so it gets 0 and autorun is on.
  EXPECT_EQ(c.scripts()[1].priority(), 0);
  EXPECT_TRUE(c.scripts()[1].autorun());
  auto sorted = c.scripts();
  sort_associations(sorted);
  std::string order;
  for (const auto& s : sorted) order += s.script().get<std::string>();
  // Priorities are a 2, b 0, c 1 and d 0. Lowest comes first, and b stays ahead of d because equal
  // priorities keep their order.
  EXPECT_EQ(order, "bdca");
  EXPECT_THROW(Container(Json{{"scripts", Json::array({1})}}), TypeError);
}

// Number and text priorities have no common order, so the comparison throws instead of picking
// one.
TEST(Records, ComparingTextAndNumberPrioritiesFails) {
  ScriptAssociation a(Json{{"priority", 1}}), b(Json{{"priority", "x"}});
  EXPECT_THROW((void)(a < b), TypeError);
}

TEST(Records, JsonFormAndEncoders) {
  Container c(Json{{"scripts", Json::parse(R"([{"script":"a"}])")}});
  Json written = base_object_json(c);
  // The association is written with its defaults filled in, though only the script was given.
  EXPECT_EQ(written["scripts"], Json::parse(R"([{"script":"a","priority":0,"autorun":true}])"));
  // resource_json refuses this Container and a bare association, while the Assets below pass.
  EXPECT_THROW(resource_json(c), TypeError);
  EXPECT_THROW(resource_json(ScriptAssociation()), TypeError);
  Asset dated(Json{{"created", "2021-03-04 15:06:07"}});
  // A creation time given as text is written back untouched, with its space; only the generated
  // one below has the T form.
  EXPECT_EQ(resource_json(dated)["created"], "2021-03-04 15:06:07");
  std::string fresh = resource_json(Asset())["created"];
  // Nineteen characters is a date and time down to the second, with no fraction or zone.
  EXPECT_EQ(fresh.size(), 19u);
  EXPECT_EQ(fresh[10], 'T');
}

TEST(Records, EqualityComparesValues) {
  // The creation time is fixed on both sides so that a generated one can't decide the result.
  EXPECT_EQ(Asset(Json{{"name", "a"}, {"created", "t"}}), Asset(Json{{"name", "a"}, {"created", "t"}}));
  EXPECT_FALSE(Asset(Json{{"name", "a"}, {"created", "t"}}) == Asset(Json{{"name", "b"}, {"created", "t"}}));
}
