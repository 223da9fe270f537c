#include <cstdio>

int main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    fprintf(stderr, "kavoslam: the game shell is not built yet\n");
    return 0;
}
