/*
 * Wraps mainx: fills the two BoolFuncs slots before it runs, frees and nulls them afterwards, and
 * reports an escaping Guichan exception on standard error; a read-only disk only draws a warning.
 */
#include <cstdio>

#include <guichan/exception.hpp>

#include "BoolFuncDisable.h"
#include "BoolFuncEnable.h"
#include "sdl.h"
#include "util.h"

int main(int argc, char **argv)
{
    if (is_readonly("."))
        fprintf(stderr, "Error: Disk is read only.\n");

    BoolFuncs[0] = new BoolFuncDisable();
    BoolFuncs[1] = new BoolFuncEnable();

    try {
        mainx(argc, argv);
    } catch (gcn::Exception &e) {
        fprintf(stderr, "GuiChan has crashed: %s\n", e.getMessage().c_str());
    }

    delete BoolFuncs[0];
    delete BoolFuncs[1];
    BoolFuncs[0] = nullptr;
    BoolFuncs[1] = nullptr;
    fflush(stderr);
    return 0;
}
