// EXPECT_THROW_MSG(statement, Type, message): statement throws Type whose
// Message() is exactly message.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Records in a local flag that the handler for Type was entered, so a statement that finishes
// without throwing fails the closing check. Both checks are EXPECT ones, so the test carries on
// after a failure, while an exception of another type passes straight through to the caller.
#define EXPECT_THROW_MSG(statement, Type, message)                                   \
  do {                                                                               \
    bool thrown_ = false;                                                            \
    try {                                                                            \
      statement;                                                                     \
    } catch (const Type& e_) {                                                       \
      thrown_ = true;                                                                \
      EXPECT_EQ(std::string(e_.Message()), std::string(message));                   \
    }                                                                                \
    EXPECT_TRUE(thrown_) << #statement " did not throw " #Type;                     \
  } while (0)
