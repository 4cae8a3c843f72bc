/*
 * Checks that deleting a TComponent destroys the components it still owns, including those owned
 * in turn. A component deleted earlier leaves its owner's list, so it is destroyed only once.
 */
#include "Classes.h"

#include <gtest/gtest.h>

namespace {
// Counts each destruction through a counter shared by all probes.
struct Probe : TComponent {
    Probe(TComponent* Owner, int* Deaths) : TComponent(Owner), deaths(Deaths) {}
    ~Probe() override { ++*deaths; }
    int* deaths;
};
}  // namespace

TEST(Component, OwnerDestroysWhatItStillOwns)
{
    int deaths = 0;
    auto* owner = new TComponent(nullptr);
    new Probe(owner, &deaths);
    auto* early = new Probe(owner, &deaths);
    new Probe(owner, &deaths);
    EXPECT_EQ(owner->ComponentCount(), 3);
    delete early;  // destroyed first: leaves the owner's list
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(owner->ComponentCount(), 2);
    delete owner;
    EXPECT_EQ(deaths, 3);
}

TEST(Component, NestedOwnership)
{
    int deaths = 0;
    auto* root = new TComponent(nullptr);
    auto* mid = new Probe(root, &deaths);
    new Probe(mid, &deaths);
    EXPECT_EQ(mid->Owner(), root);
    delete root;
    // Both probes die: mid through root, and the inner one through mid.
    EXPECT_EQ(deaths, 2);
}
