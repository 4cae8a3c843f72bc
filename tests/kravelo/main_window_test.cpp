// The main window: start-up, navigation, About page, help and web pages.
#include "MainFormFixture.h"

#include <gtest/gtest.h>

namespace {

using testutil::MainFormFixture;

TEST_F(MainFormFixture, WithoutSettingsTheWindowOpensOnTheEncryptPageInEnglish)
{
    EXPECT_EQ(Main().Caption(), "   ::: Kravelo v0.5 beta 3 :::");
    EXPECT_EQ(Main().ClientWidth(), 600);
    EXPECT_EQ(Main().ClientHeight(), 410);
    EXPECT_EQ(Main().PageControl1->ActivePage(), Main().tabEncrypt);
    EXPECT_EQ(Main().lblTopCaption->Caption(), "Encrypt");
    EXPECT_EQ(Main().btnStart->Caption(), "Encrypt !");
    EXPECT_TRUE(Main().btnStart->Enabled());
    EXPECT_EQ(OptLanguage, 0);
    EXPECT_NE(formCRC, nullptr);
    EXPECT_FALSE(formCRC->Visible() && formCRC->Showing());
}

}  // namespace
