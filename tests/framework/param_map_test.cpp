// The parameter map's composition, stable numeric ids and persisted-field prefixes.
#include <gtest/gtest.h>

#include "framework/params/param_map.h"

namespace {

using plug::ParamEntry;
using plug::ParamMap;

// Composition works from the inside out. An array element adds its number to the end of the id and
// a numbered name to the group; the outer group then puts its prefix in front: `amt` becomes
// `amt_1`, then `mod_amt_1`. Empty group names add no level and no slash, as the `p_` group shows.
TEST(ParamMap, NestedGroupsAndArraysComposeIdsAndGroupPaths) {
    plug::BoolParam a("A", false), b("B", false), c("C", false), d("D", false);
    // A slot group with a sub-group of its own, used as an array inside a "Mod matrix" group.
    const ParamMap slot = {{"amt", &a, ""}, {"via", &b, "Via"}};
    ParamMap matrix;
    plug::append_array_element(matrix, slot, 1, "Mod slot");
    // The jump from 1 to 3 shows that the given number goes into the id as it is, whatever the
    // element's position.
    plug::append_array_element(matrix, slot, 3, "Mod slot");
    matrix.push_back({"depth", &c, ""});

    ParamMap top = {{"preset", &d, ""}};
    plug::append_group(top, matrix, "mod_", "Mod matrix");
    plug::append_group(top, {{"x", &c, "Inner"}}, "p_", "");

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"preset", ""},
        {"mod_amt_1", "Mod matrix/Mod slot 1"},
        {"mod_via_1", "Mod matrix/Mod slot 1/Via"},
        {"mod_amt_3", "Mod matrix/Mod slot 3"},
        {"mod_via_3", "Mod matrix/Mod slot 3/Via"},
        {"mod_depth", "Mod matrix"},
        {"p_x", "Inner"},
    };
    ASSERT_EQ(top.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(top[i].id, expected[i].first);
        EXPECT_EQ(top[i].group, expected[i].second) << top[i].id;
    }
    // Composed entries refer to the original parameters; only ids and groups are built anew.
    EXPECT_EQ(top[1].param, &a);
    EXPECT_EQ(top[4].param, &b);
}

// Expected hashes are written out as numbers because any change to the function would give every
// parameter a different numeric id. Empty text leaves FNV-1a's starting value untouched.
TEST(ParamIds, StableFnv1aHashes) {
    EXPECT_EQ(plug::hash_param_id(""), 2166136261u);
    EXPECT_EQ(plug::hash_param_id("a"), 0xe40c292cu);
    EXPECT_EQ(plug::hash_param_id("foobar"), 0xbf9cf968u);
    // Compiles only while the hash can be evaluated at compile time.
    static_assert(plug::hash_param_id("gain") == plug::hash_param_id("gain"));
}

TEST(ParamIds, CheckFindsDuplicatesAndHashCollisions) {
    plug::BoolParam p("P", false);
    // An empty result means no problem. Sharing one parameter object between two ids is accepted,
    // since the check looks at ids.
    EXPECT_EQ(plug::check_param_ids({{"a", &p, ""}, {"b", &p, ""}}), "");
    EXPECT_NE(plug::check_param_ids({{"a", &p, ""}, {"a", &p, ""}}).find("a"), std::string::npos);
    // Two ids with the same 32-bit FNV-1a hash.
    ASSERT_EQ(plug::hash_param_id("p_dgxao"), plug::hash_param_id("p_d_jia"));
    // The harmless id in the middle makes sure that clashing entries are found when they are not
    // neighbours, and the message has to name both.
    const std::string clash = plug::check_param_ids({{"p_dgxao", &p, ""}, {"ok", &p, ""}, {"p_d_jia", &p, ""}});
    EXPECT_NE(clash.find("p_dgxao"), std::string::npos) << clash;
    EXPECT_NE(clash.find("p_d_jia"), std::string::npos) << clash;
}

// A key equal to the prefix is kept with an empty name, and an empty prefix matches every key, so
// the fields come back unchanged.
TEST(PersistedFields, StripKeyPrefixKeepsOnlyPrefixedKeys) {
    const plug::PersistedFields fields = {{"env1_x", "1"}, {"env1_", "2"}, {"env2_x", "3"}, {"ui-zoom", "1.0"}};
    EXPECT_EQ(plug::strip_key_prefix(fields, "env1_"), (plug::PersistedFields{{"x", "1"}, {"", "2"}}));
    EXPECT_TRUE(plug::strip_key_prefix(fields, "fx_").empty());
    EXPECT_EQ(plug::strip_key_prefix(fields, ""), fields);
}

}  // namespace
