#pragma once
// Checks that an operation raises exactly the class library's exception of a
// given class and message.
#include "Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

template <class Fn>
void ExpectThrowsExactly(Fn&& F, const std::type_info& Type, const std::string& Message)
{
    try {
        F();
        ADD_FAILURE() << "nothing raised, expected \"" << Message << "\"";
    } catch (const Exception& e) {
        EXPECT_EQ(typeid(e), Type) << "raised " << typeid(e).name();
        EXPECT_EQ(e.Message, Message);
    }
}
