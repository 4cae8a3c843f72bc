#pragma once
// What a harness holds true of every input: a broken promise stops the run
// with the input saved, as a crash does.
#include <cstdio>
#include <cstdlib>

#define KR_FUZZ_CHECK(cond)                                                               \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)
