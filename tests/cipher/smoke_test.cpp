/*
 * Runs only the SHA-1 built-in known-answer self test.
 */
#include "Sha1.h"

#include <gtest/gtest.h>

TEST(Sha1, KnownAnswerTest) { EXPECT_TRUE(TKR_sha1::RunKnownAnswerTest()); }
