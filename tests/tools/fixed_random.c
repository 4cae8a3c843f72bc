/* A getrandom() that answers with bytes the test chose, for the real-process
 * tests of what a program does with random data it shows (the password
 * generator's password): loaded into a built program with LD_PRELOAD, it
 * fills every buffer asked for with the bytes of FIXED_RANDOM_BYTES (two hex
 * digits a byte), over and over, so that each call gives the same bytes
 * whoever asked before. Without the variable, or with no whole byte in it,
 * the call fails with ENOSYS, as on a kernel without the call. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/types.h>

static int Digit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

ssize_t getrandom(void* Buffer, size_t Length, unsigned int Flags)
{
    (void)Flags;
    const char* hex = getenv("FIXED_RANDOM_BYTES");
    size_t count = 0;
    while (hex && Digit(hex[2 * count]) >= 0 && Digit(hex[2 * count + 1]) >= 0)
        ++count;
    if (count == 0) {
        errno = ENOSYS;
        return -1;
    }
    unsigned char* out = Buffer;
    for (size_t i = 0; i < Length; ++i) {
        const size_t at = 2 * (i % count);
        out[i] = (unsigned char)(Digit(hex[at]) << 4 | Digit(hex[at + 1]));
    }
    return (ssize_t)Length;
}
