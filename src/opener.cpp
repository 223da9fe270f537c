/*
 * Builds the full 22-character text in a local buffer, then copies as much as fits, so a small out
 * gets a shortened but terminated string.
 */
#include "opener.h"

void joint_to_input(const int *states, int left_grip, int right_grip, char *out, int size)
{
    if (!out || size < 1)
        return;
    char text[23];
    for (int j = 0; j < 20; j++) {
        switch (states[j]) {
        case 1:
            text[j] = 'f';
            break;
        case 2:
            text[j] = 'b';
            break;
        case 3:
            text[j] = 'h';
            break;
        default:
            text[j] = 'r';
            break;
        }
    }
    text[20] = left_grip == 1 ? '+' : '-';
    text[21] = right_grip == 1 ? '+' : '-';
    text[22] = 0;
    // One byte is kept for the NUL: size 10 gives 9 characters.
    int n = size - 1 < 22 ? size - 1 : 22;
    for (int i = 0; i < n; i++)
        out[i] = text[i];
    out[n] = 0;
}
